#pragma once

#include <QLibrary>
#include <QString>

#include <type_traits>

// A library loaded by name when it is first needed rather than linked
// (QLibrary: "lib<name>.so.<major>"), and its functions resolved into typed
// pointers. It stays loaded for the program's run.
class TBSharedLibrary {
public:
    TBSharedLibrary(const QString &name, int majorVersion);

    // Sets function to the library's symbol, or to nullptr when the library
    // did not load or lacks it; the first such failure is what error() says.
    template <typename Function> void resolve(Function &function, const char *symbol) {
        function = m_error.isEmpty() ? reinterpret_cast<Function>(m_file.resolve(symbol)) : nullptr;
        static_assert(std::is_pointer_v<Function>);
        if (!function && m_error.isEmpty())
            m_error = QStringLiteral("%1 has no %2").arg(m_file.fileName(), QString::fromLatin1(symbol));
    }
    // Empty while the library is loaded and has every function asked for.
    QString error() const { return m_error; }

private:
    QLibrary m_file;
    QString m_error;
};
