#include "TBSandboxServer.h"

#include "TBSandboxReply.h"
#include "TBSandboxRequest.h"
#include "TBSandboxRouter.h"

#include <QFile>
#include <QMetaObject>

#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <sys/socket.h>

namespace {

constexpr size_t kWorkerThreads = 64;
constexpr qint64 kChunk = 64 * 1024;

// Body bytes of one reply, read on the worker thread that sends them.
struct BodySource {
    QByteArray body;
    QString filePath;
    qint64 fileOffset = 0;
    qint64 length = 0;
    qint64 dropAfter = -1;
    qint64 dripBytesPerSecond = 0;
    QFile file;

    // Sends the next piece from offset; false aborts the connection.
    bool sendFrom(qint64 offset, httplib::DataSink &sink) {
        if (dropAfter >= 0 && offset >= dropAfter)
            return false;
        qint64 chunk = std::min(kChunk, length - offset);
        if (dropAfter >= 0)
            chunk = std::min(chunk, dropAfter - offset);
        if (dripBytesPerSecond > 0) {
            chunk = std::min(chunk, std::max<qint64>(1, dripBytesPerSecond / 10));
            std::this_thread::sleep_for(std::chrono::milliseconds(chunk * 1000 / dripBytesPerSecond));
        }
        QByteArray data;
        if (filePath.isEmpty()) {
            data = body.mid(offset, chunk);
        } else {
            if (!file.isOpen()) {
                file.setFileName(filePath);
                if (!file.open(QIODevice::ReadOnly))
                    return false;
            }
            if (!file.seek(fileOffset + offset))
                return false;
            data = file.read(chunk);
            if (data.size() != chunk)
                return false;
        }
        return sink.write(data.constData(), static_cast<size_t>(data.size()));
    }
};

} // namespace

TBSandboxServer::TBSandboxServer(TBSandboxRouter *router)
    : m_router(router), m_server(std::make_unique<httplib::Server>()) {
    m_server->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
    m_server->set_keep_alive_max_count(10000);
    // cpp-httplib sets SO_REUSEPORT too, which lets a second server listen on
    // a port that another one (with the same option) already listens on, each
    // getting some of the connections. Only SO_REUSEADDR: a port in use is
    // refused, and a port just left by a finished run can be taken at once.
    m_server->set_socket_options([](socket_t socket) {
        const int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // Headers and a small body go out in two writes: without this, Nagle's algorithm holds the body
    // until the client's delayed ACK (some 40 ms), as no real web server does.
    m_server->set_tcp_nodelay(true);
    const auto handler = [this](const httplib::Request &req, httplib::Response &res) { handle(req, res); };
    m_server->Get(".*", handler);
    m_server->Post(".*", handler);
    m_server->Put(".*", handler);
    m_server->Patch(".*", handler);
    m_server->Delete(".*", handler);
    m_server->Options(".*", handler);
}

TBSandboxServer::~TBSandboxServer() = default;

int TBSandboxServer::bind(int port, QString *error) {
    errno = 0;
    const int bound = port == 0 ? m_server->bind_to_any_port("127.0.0.1")
                                : (m_server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound > 0)
        return bound;
    const int cause = errno;
    if (cause == EADDRINUSE)
        *error =
            QStringLiteral("port %1 is in use by another program; choose another port or 0 for a free one")
                .arg(port);
    else
        *error = cause != 0 ? QString::fromLocal8Bit(std::strerror(cause)) : QStringLiteral("bind failed");
    return -1;
}

void TBSandboxServer::start() {
    httplib::Server *server = m_server.get();
    // The process ends by a signal; the serving thread is never joined.
    std::thread([server] { server->listen_after_bind(); }).detach();
}

void TBSandboxServer::handle(const httplib::Request &req, httplib::Response &res) {
    TBSandboxRequest::Headers headers;
    for (const auto &h : req.headers)
        headers.append({QByteArray::fromStdString(h.first), QByteArray::fromStdString(h.second)});
    const TBSandboxRequest request = TBSandboxRequest::fromParts(
        QString::fromStdString(req.method), QByteArray::fromStdString(req.target), headers,
        QByteArray::fromStdString(req.body), QString::fromStdString(req.remote_addr));
    // Range and If-Range are answered by the router; keep cpp-httplib from slicing bodies on its own.
    // The request object handed to us is a mutable local of the library, so this is well-defined.
    const_cast<httplib::Request &>(req).ranges.clear();

    TBSandboxReply reply;
    QMetaObject::invokeMethod(
        m_router, [&] { reply = m_router->handle(request); }, Qt::BlockingQueuedConnection);

    if (reply.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));

    res.status = reply.status;
    for (const auto &h : reply.headers)
        res.set_header(h.first.toStdString(), h.second.toStdString());
    const std::string contentType = reply.contentType.toStdString();

    auto source = std::make_shared<BodySource>();
    source->body = reply.body;
    source->filePath = reply.filePath;
    source->fileOffset = reply.fileOffset;
    source->length = reply.bodyLength();
    source->dropAfter = reply.dropAfter;
    source->dripBytesPerSecond = reply.dripBytesPerSecond;

    if (reply.omitContentLength) {
        // Chunked: no Content-Length, and the body still ends cleanly on a kept-alive connection.
        res.set_chunked_content_provider(contentType, [source](size_t offset, httplib::DataSink &sink) {
            if (static_cast<qint64>(offset) >= source->length) {
                sink.done();
                return true;
            }
            return source->sendFrom(static_cast<qint64>(offset), sink);
        });
    } else if (source->length == 0) {
        res.set_content(std::string(), contentType);
        res.set_header("Content-Length", "0");
    } else {
        res.set_content_provider(static_cast<size_t>(source->length), contentType,
                                 [source](size_t offset, size_t, httplib::DataSink &sink) {
                                     return source->sendFrom(static_cast<qint64>(offset), sink);
                                 });
    }
}
