#pragma once

#include <QString>

#include <memory>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

class TBSandboxRouter;

// The HTTP side of the sandbox: cpp-httplib on 127.0.0.1 with its pool of worker threads.
// A worker copies each request into a TBSandboxRequest, has the router (which lives on the main
// thread, so all sandbox state stays single-threaded) decide the answer, then sends it, acting out
// delays, slow drips, dropped connections and missing lengths itself.
class TBSandboxServer {
public:
    explicit TBSandboxServer(TBSandboxRouter *router);
    ~TBSandboxServer();
    TBSandboxServer(const TBSandboxServer &) = delete;
    TBSandboxServer &operator=(const TBSandboxServer &) = delete;

    // Binds 127.0.0.1:port (0: any free port) for this process alone: a port
    // that another process listens on is refused, never shared. Returns the
    // bound port, or -1 with *error saying why.
    int bind(int port, QString *error);
    // Serves on a background thread until the process ends.
    void start();

private:
    void handle(const httplib::Request &request, httplib::Response &response);

    TBSandboxRouter *m_router;
    std::unique_ptr<httplib::Server> m_server;
};
