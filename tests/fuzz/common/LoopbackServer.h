#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

// A server on 127.0.0.1 that answers each request it reads (everything up to
// an empty line) with the next of its scripted answers, sent as they stand,
// whatever they hold. "$PORT" in an answer becomes the server's port, so an
// answer can redirect back to it.
//
// A connection stays open for the next request only while the answer sent
// ends its header block ("\r\n\r\n") and more answers are left; otherwise it
// is closed once the answer is written, so a cut or endless answer ends at
// once. Runs on the event loop of its thread.
class LoopbackServer : public QObject {
    Q_OBJECT
public:
    explicit LoopbackServer(QObject *parent = nullptr);
    ~LoopbackServer() override;

    quint16 port() const;
    QUrl url(const QString &path = QStringLiteral("/")) const;

    // Replaces the script and closes every open connection.
    void setAnswers(const QList<QByteArray> &answers);
    int answersLeft() const { return int(m_answers.size()); }
    int requestsSeen() const { return m_requests; }

private:
    void accept();
    void readFrom(QTcpSocket *socket);

    QTcpServer *m_server = nullptr;
    QList<QByteArray> m_answers;
    QList<QTcpSocket *> m_sockets;
    int m_requests = 0;
};
