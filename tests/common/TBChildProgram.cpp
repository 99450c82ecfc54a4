/*
 * Runs a program in a child process on the test's own home and session bus, and collects its
 * output through read handlers while the parent's event loop runs. A test first builds the
 * environment, may store a session cookie under the same home, and then constructs the object,
 * which starts the program at once.
 */
#include "TBChildProgram.h"

#include "account/TBCookieJar.h"

#include <QFile>
#include <QNetworkCookie>
#include <QTextStream>

QProcessEnvironment TBChildProgram::environment(const QString &home, const QString &bus) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    // The copied system environment may already name the desktop session's bus, so an empty `bus`
    // has to remove the entry.
    if (bus.isEmpty())
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    else
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
    env.insert(QStringLiteral("TUNEBOX_NETWORK"), QStringLiteral("online"));
    env.insert(QStringLiteral("TUNEBOX_AUDIO_OUTPUT"), QStringLiteral("null"));
    return env;
}

bool TBChildProgram::rememberSession(const QString &home, const QByteArray &sessionCookie, const QUrl &site) {
    // Where the program keeps its cookies: TBCookieJar::defaultFilePath() under its names.
    TBCookieJar jar(home + QStringLiteral("/data/tunebox/tunebox/cookies"));
    return jar.setCookiesFromUrl(QNetworkCookie::parseCookies(sessionCookie), site);
}

void TBChildProgram::say(const QString &line) {
    QTextStream out(stdout);
    // Qt::endl also flushes, so the waiting parent gets the line now and not when the child's
    // buffer fills.
    out << line << Qt::endl;
}

TBChildProgram::TBChildProgram(const QString &program, const QStringList &arguments,
                               const QProcessEnvironment &environment) {
    m_process.setProcessEnvironment(environment);
    connect(&m_process, &QProcess::readyReadStandardOutput, this,
            [this] { m_out += m_process.readAllStandardOutput(); });
    connect(&m_process, &QProcess::readyReadStandardError, this,
            [this] { m_err += m_process.readAllStandardError(); });
    m_process.start(program, arguments);
}

TBChildProgram::~TBChildProgram() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // A program that ignores the request for 30 seconds is killed; the second wait lets it end
    // before m_process is destroyed.
    if (!m_process.waitForFinished(30000)) {
        m_process.kill();
        m_process.waitForFinished(30000);
    }
}

QSet<QString> TBChildProgram::mappedFiles() const {
    QSet<QString> files;
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid()));
    if (!maps.open(QIODevice::ReadOnly))
        return files;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // The path comes last: "7f00-7f01 r-xp 0 08:01 42 /lib/a.so" gives "/lib/a.so". Anonymous
        // memory and "[stack]" have no " /" and are skipped.
        const qsizetype slash = line.indexOf(" /");
        if (slash >= 0)
            files.insert(QString::fromLocal8Bit(line.mid(slash + 1)));
    }
    return files;
}
