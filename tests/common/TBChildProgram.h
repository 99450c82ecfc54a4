#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

// A program run in a child process, its output gathered as it comes; ended (terminated, then killed)
// when the object goes away.
//
//     TBChildProgram app(path, {"--config", config}, TBChildProgram::environment(home, bus.address()));
//     QTRY_VERIFY_WITH_TIMEOUT(app.said("probed: "), 60000);
class TBChildProgram : public QObject {
    Q_OBJECT
public:
    // The test's environment with HOME and the XDG folders in `home`, the session bus at `bus` (none
    // when empty), the network taken as online and the sound going nowhere.
    static QProcessEnvironment environment(const QString &home, const QString &bus);

    // Keeps a VK session cookie (Set-Cookie text) in the home's cookie jar, where the program finds
    // it as a session an earlier run remembered.
    static bool rememberSession(const QString &home, const QByteArray &sessionCookie, const QUrl &site);
    // In the child: one line on standard output, for the test to wait for (said()).
    static void say(const QString &line);

    TBChildProgram(const QString &program, const QStringList &arguments,
                   const QProcessEnvironment &environment);
    ~TBChildProgram() override;

    bool said(const QByteArray &text) const { return m_out.contains(text); }
    QByteArray out() const { return m_out; }
    // The last lines the program wrote to its error stream, for a failure's message.
    QByteArray errTail() const { return m_err.right(3000); }
    qint64 pid() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    QProcess &process() { return m_process; }

    // The paths of the files mapped into the process.
    QSet<QString> mappedFiles() const;

private:
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};
