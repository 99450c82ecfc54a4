#pragma once

#include <QSettings>
#include <QString>

// Paths the test executables need, fixed when the tests are built.
namespace TestEnv {
inline constexpr const char *sandboxBinary = TB_SANDBOX_BIN;
inline constexpr const char *tuneboxBinary = TB_TUNEBOX_BIN;
inline constexpr const char *sourceDir = TB_SOURCE_DIR;
inline constexpr const char *binaryDir = TB_BINARY_DIR;

// Keeps the settings that the code under test reads and writes in the folder,
// away from the user's own.
inline void keepSettingsIn(const QString &folder) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}
} // namespace TestEnv
