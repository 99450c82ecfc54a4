/*
 * Sets up one application object per process and gives fuzz targets the helpers they use around an
 * input: splitting and parsing it, pumping the event loop and aborting on a failed check. A target
 * calls initialize() or initializeGui() first, since the event helpers rely on that application
 * object. The settings store and scratchDir() share a single scratch folder, made on first use.
 */
#include "FuzzSupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// In memory where the system has such a folder: the settings store alone
// locks, writes and syncs its file a few hundred times per input.
QTemporaryDir *scratch() {
    // Held by pointer, so the folder goes when the exit handler of makeApplication() deletes it.
    // An abort skips exit handlers and leaves the folder behind.
    static QTemporaryDir *dir = [] {
        const QString shm = QStringLiteral("/dev/shm");
        const QFileInfo info(shm);
        const QString base = info.isDir() && info.isWritable() ? shm : QDir::tempPath();
        return new QTemporaryDir(base + QStringLiteral("/tunebox-fuzz-XXXXXX"));
    }();
    return dir;
}

void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "qFatal: %s\n", qPrintable(message));
        std::abort();
    }
}

void makeApplication(int *argc, char ***argv, bool gui) {
    // The first call decides: a later initializeGui() does not turn an existing QCoreApplication
    // into a QApplication.
    if (QCoreApplication::instance())
        return;
    qInstallMessageHandler(quietMessages);
    // File times are local times: a fixed zone spares reading the zone file
    // for every one of them.
    qputenv("TZ", "UTC");
    // The arguments must outlive the application object.
    static int appArgc = 1;
    static char *appArgv[] = {(argc && *argc > 0) ? (*argv)[0] : const_cast<char *>("fuzz"), nullptr};
    if (gui) {
        // Must be set before the QApplication is constructed, which is when Qt picks its platform
        // plugin.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(appArgc, appArgv);
    } else {
        new QCoreApplication(appArgc, appArgv);
    }
    QCoreApplication::setOrganizationName(QStringLiteral("tunebox"));
    QCoreApplication::setApplicationName(QStringLiteral("tunebox"));
    const QString settings = scratch()->path() + QStringLiteral("/settings");
    QDir().mkpath(settings);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
    std::atexit([] { delete scratch(); });
}

} // namespace

namespace FuzzSupport {

void initialize(int *argc, char ***argv) {
    makeApplication(argc, argv, false);
}

void initializeGui(int *argc, char ***argv) {
    makeApplication(argc, argv, true);
}

QString scratchDir() {
    return scratch()->path();
}

// The result has at least one part, so at(0) is valid even for empty input. A separator takes both
// of its newlines with it: "\n%%\n%%\nb" gives {"", "%%\nb"}, because the second "%%" no longer
// has a newline before it.
QList<QByteArray> splitParts(const QByteArray &input) {
    QList<QByteArray> parts;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = input.indexOf("\n%%\n", from);
        if (at < 0) {
            parts.append(input.mid(from));
            return parts;
        }
        parts.append(input.mid(from, at - from));
        from = at + 4;
    }
}

// Removes only the first match; a repeated header keeps its later copies in the list.
QByteArray Message::take(const QByteArray &name) {
    for (qsizetype i = 0; i < headers.size(); ++i) {
        if (headers.at(i).first.compare(name, Qt::CaseInsensitive) == 0)
            return headers.takeAt(i).second;
    }
    return {};
}

Message parseMessage(const QByteArray &text) {
    Message message;
    const qsizetype end = text.indexOf("\n\n");
    const QByteArray head = end < 0 ? text : text.left(end);
    message.body = end < 0 ? QByteArray() : text.mid(end + 2);
    const QList<QByteArray> lines = head.split('\n');
    message.firstLine = lines.at(0).trimmed();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        // Splits at the first colon, so "Host: a:80" gives "Host" and "a:80". A line starting with
        // a colon has no name and is dropped.
        if (colon > 0)
            message.headers.append({lines.at(i).left(colon).trimmed(), lines.at(i).mid(colon + 1).trimmed()});
    }
    return message;
}

bool runUntil(const std::function<bool()> &done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    // Wakes the wait below at the deadline when nothing else happens.
    QTimer wakeUp;
    wakeUp.setSingleShot(true);
    wakeUp.start(timeoutMs);
    QEventLoop loop;
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // timeout of 0.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void flushDeletes() {
    // The null receiver covers all objects of the calling thread.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void broken(const char *what, const QString &detail) {
    std::fprintf(stderr, "fuzz: broken promise: %s %s\n", what, qPrintable(detail));
    std::abort();
}

} // namespace FuzzSupport
