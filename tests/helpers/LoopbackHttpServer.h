#pragma once
// A small HTTP/1.1 server on 127.0.0.1 (a port the system picks) for tests and benchmarks.
// It serves scripted responses by exact request target and files from folders, records
// every request, and can misbehave on purpose: cut a body short, stall, reset the
// connection, never answer, or answer a piece at a time. Every connection is closed after one response. Each
// connection runs on its own thread; the destructor wakes and joins them all, so a
// stalled connection never outlives the server.
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_helpers {

struct RecordedRequest {
    std::string method;
    std::string target;
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first header of that name (case-blind), or nothing.
    std::optional<std::string> Header(const std::string& name) const;
};

class LoopbackHttpServer {
public:
    enum class Framing { ContentLength, Chunked, CloseDelimited };
    enum class Fault {
        None,
        CutShort,  // send the head and faultAfter body bytes, then close
        Stall,     // send the head and faultAfter body bytes, then wait until the server ends
        Reset,     // send the head and faultAfter body bytes, then reset the connection
        NoAnswer,  // read the request, answer nothing, wait until the server ends
        Trickle,   // send the head, then the body one byte every trickleMs
        TrickleHead,  // send the status line, then faultAfter filler header lines one every
                      // trickleMs, then the rest of the response
    };

    struct Response {
        int status = 200;
        std::string reason = "OK";
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        Framing framing = Framing::ContentLength;
        // Sent as Content-Length instead of the body's real length (framing ContentLength).
        std::optional<std::string> contentLength;
        Fault fault = Fault::None;
        size_t faultAfter = 0;
        int trickleMs = 0;  // the pause between the pieces of Trickle and TrickleHead
        // When set, the body is this file's content, sent with sendfile().
        QString file;
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string base() const;

    // The response for one exact request target (path with query).
    void Route(const std::string& target, Response response);
    // Targets prefix + name are answered from folder/name (name must be a plain file name);
    // a missing file gets a 404 page.
    void ServeFolder(const std::string& prefix, const QString& folder);

    // On: connections are accepted and then left without a word (nothing read, nothing
    // sent) until the server ends, as a TLS server that never answers the handshake.
    void AcceptSilently(bool on);

    // Every request received so far, in arrival order.
    std::vector<RecordedRequest> Requests() const;
    // Waits (at most timeoutMs) until count requests have arrived.
    bool WaitForRequests(size_t count, int timeoutMs) const;

    // The body of the 404 page.
    static constexpr const char* kNotFoundBody = "<html><body>404 Not Found</body></html>";

private:
    void AcceptLoop();
    void Serve(int fd);
    bool WaitReadable(int fd, int timeoutMs) const;
    void Hold() const;
    Response Lookup(const std::string& target) const;

    int listen_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    uint16_t port_ = 0;
    std::thread acceptor_;

    mutable std::mutex m_;
    mutable std::condition_variable cv_;
    bool stopping_ = false;
    bool silent_ = false;
    std::map<std::string, Response> routes_;
    std::vector<std::pair<std::string, QString>> folders_;
    std::vector<RecordedRequest> requests_;
    std::vector<std::thread> workers_;
};

} // namespace testing_helpers
