/*
 * Plays a script of raw answers over real TCP connections, driven by socket signals. accept()
 * takes in each connection and readFrom() collects its bytes, using up one answer per complete
 * header block. The script is shared by the connections, so answers go out in the order requests
 * are read, whichever socket they came on.
 */
#include "LoopbackServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
// Bytes of a request kept while waiting for its empty line; beyond that the
// connection is dropped.
constexpr qsizetype kMaxRequestSize = 64 * 1024;
} // namespace

LoopbackServer::LoopbackServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this)) {
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qFatal("loopback server: cannot listen: %s", qPrintable(m_server->errorString()));
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackServer::accept);
}

LoopbackServer::~LoopbackServer() {
    // Sockets have no parent, so they are deleted here, while m_server still exists for the port()
    // call inside.
    setAnswers({});
}

quint16 LoopbackServer::port() const {
    return m_server->serverPort();
}

QUrl LoopbackServer::url(const QString &path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void LoopbackServer::setAnswers(const QList<QByteArray> &answers) {
    const QList<QTcpSocket *> sockets = m_sockets;
    // The list is emptied and the signals are cut before abort(); otherwise the disconnected
    // handler could schedule a second delete of a socket deleted here.
    m_sockets.clear();
    for (QTcpSocket *socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
    m_answers = answers;
    const QByteArray port = QByteArray::number(this->port());
    for (QByteArray &answer : m_answers)
        answer.replace("$PORT", port);
    m_requests = 0;
}

void LoopbackServer::accept() {
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(nullptr);
        m_sockets.append(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (m_sockets.removeOne(socket))
                socket->deleteLater();
        });
        // Bytes may have arrived before readyRead was connected, and no further signal would
        // announce them.
        readFrom(socket);
    }
}

void LoopbackServer::readFrom(QTcpSocket *socket) {
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    for (;;) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            break;
        // HEAD and GET requests of the client have no body.
        buffer.remove(0, end + 4);
        ++m_requests;
        if (m_answers.isEmpty()) {
            socket->disconnectFromHost();
            return;
        }
        const QByteArray answer = m_answers.takeFirst();
        socket->write(answer);
        if (!answer.endsWith("\r\n\r\n") || m_answers.isEmpty()) {
            socket->disconnectFromHost();
            return;
        }
    }
    // Checked after complete requests are removed, so only an unfinished one counts towards the
    // limit.
    if (buffer.size() > kMaxRequestSize) {
        socket->disconnectFromHost();
        return;
    }
    socket->setProperty("buffer", buffer);
}
