/*
 * Runs a small HTTP server on the loopback interface: one thread accepts connections and gives
 * each its own worker, which reads one request, records it, looks up the scripted response and
 * sends it, with any scripted fault, before closing. The mutex m_ guards the routes, folders,
 * recorded requests, worker list and the silent and stopping flags. Shutdown has to reach two
 * kinds of waits: cv_ wakes threads waiting on the condition, and a byte in the wake pipe ends
 * those blocked in poll.
 */
#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace testing_helpers {

namespace {

// How long one connection waits for a slow client before giving up on it.
constexpr int kClientTimeoutMs = 20000;

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Strips spaces and tabs from both ends and a carriage return from the end; a blank value becomes
// empty.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Turns "a%20b" into "a b". A percent sign without two hex digits after it is copied as it stands,
// and a plus sign is not turned into a space.
std::string PercentDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && isxdigit((unsigned char)s[i + 1]) && isxdigit((unsigned char)s[i + 2])) {
            out.push_back(char(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

} // namespace

// Names compare without regard to case, and the first match wins when a header is repeated.
std::optional<std::string> RecordedRequest::Header(const std::string& name) const {
    for (auto& [k, v] : headers)
        if (Lower(k) == Lower(name)) return v;
    return std::nullopt;
}

LoopbackHttpServer::LoopbackHttpServer() {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_ < 0) throw std::runtime_error("socket");
    int one = 1;
    setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, so several servers can run at once; getsockname
    // below reads back which one it chose.
    addr.sin_port = 0;
    if (bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listen_, 64) != 0)
        throw std::runtime_error("bind/listen on loopback");
    socklen_t len = sizeof addr;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
    // Started last, because the loop uses the listening socket and the wake pipe at once. Clients
    // connecting earlier wait in the listen queue.
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    {
        std::lock_guard lock(m_);
        // Set under the lock so that a thread between testing the condition and going to sleep
        // cannot miss the notification.
        stopping_ = true;
    }
    cv_.notify_all();
    // No thread reads this byte, so the pipe stays readable and ends every present and later poll
    // on it, not just one.
    char b = 1;
    (void)!write(wakeWrite_, &b, 1);
    // The acceptor goes first: once it has ended, no new worker can be added to the list taken
    // below.
    acceptor_.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(m_);
        // The list is moved out so the joins happen without the lock, which workers may still need
        // in order to finish.
        workers.swap(workers_);
    }
    for (auto& t : workers) t.join();
    // Closed only after the threads that poll these descriptors have ended.
    close(listen_);
    close(wakeRead_);
    close(wakeWrite_);
}

std::string LoopbackHttpServer::base() const { return "http://127.0.0.1:" + std::to_string(port_); }

void LoopbackHttpServer::Route(const std::string& target, Response response) {
    std::lock_guard lock(m_);
    // Replaces an earlier response for the same target. Answers under way are unaffected, since
    // Lookup returns copies.
    routes_[target] = std::move(response);
}

void LoopbackHttpServer::ServeFolder(const std::string& prefix, const QString& folder) {
    std::lock_guard lock(m_);
    // Folders are tried in the order they were added, so a more specific prefix must be added
    // before a general one.
    folders_.emplace_back(prefix, folder);
}

void LoopbackHttpServer::AcceptSilently(bool on) {
    std::lock_guard lock(m_);
    // Each worker reads the flag once as it starts, so connections already past that point keep
    // their behaviour.
    silent_ = on;
}

std::vector<RecordedRequest> LoopbackHttpServer::Requests() const {
    std::lock_guard lock(m_);
    return requests_;
}

bool LoopbackHttpServer::WaitForRequests(size_t count, int timeoutMs) const {
    std::unique_lock lock(m_);
    // Counts requests since the server started, not since this call. Returns false if the time
    // runs out first.
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return requests_.size() >= count; });
}

void LoopbackHttpServer::AcceptLoop() {
    for (;;) {
        pollfd p[2] = {{listen_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (p[1].revents) return;
        int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) continue;
        std::lock_guard lock(m_);
        // Checked under the same lock as the insertion, so no worker starts once the stop is seen
        // here.
        if (stopping_) {
            close(fd);
            return;
        }
        workers_.emplace_back([this, fd] { Serve(fd); });
    }
}

bool LoopbackHttpServer::WaitReadable(int fd, int timeoutMs) const {
    pollfd p[2] = {{fd, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    int n = poll(p, 2, timeoutMs);
    // False on a time-out, a poll error or shutdown alike. A hang-up counts as readable, so the
    // following recv is what discovers it.
    return n > 0 && !p[1].revents && p[0].revents;
}

void LoopbackHttpServer::Hold() const {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return stopping_; });
}

LoopbackHttpServer::Response LoopbackHttpServer::Lookup(const std::string& target) const {
    std::lock_guard lock(m_);
    // An exact match on the full target, query included, comes before any folder.
    auto it = routes_.find(target);
    if (it != routes_.end()) return it->second;
    std::string path = target.substr(0, target.find('?'));
    for (auto& [prefix, folder] : folders_) {
        if (path.compare(0, prefix.size(), prefix) != 0) continue;
        // For prefix "/files/" the target "/files/a%20b.txt?x=1" gives the name "a b.txt".
        std::string name = PercentDecode(path.substr(prefix.size()));
        // Tested after decoding, so "%2F" counts as a slash too. Only direct children of the
        // folder are served; anything else leaves the loop for the 404, without trying later
        // folders.
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) break;
        QString file = folder + "/" + QString::fromUtf8(name.data(), int(name.size()));
        if (!QFile::exists(file)) break;
        Response r;
        r.file = file;
        return r;
    }
    Response r;
    r.status = 404;
    r.reason = "Not Found";
    r.body = kNotFoundBody;
    return r;
}

// Owns fd and closes it on each way out. The socket is non-blocking, so EAGAIN leads to a poll
// that also watches the wake pipe; that keeps a stalled client from holding up the destructor.
void LoopbackHttpServer::Serve(int fd) {
    bool silent = false;
    {
        std::lock_guard lock(m_);
        silent = silent_;
    }
    if (silent) {
        // The client's connection succeeds but nothing is read, recorded or answered until the
        // server stops.
        Hold();
        close(fd);
        return;
    }
    // Writes all of data, waiting for the client while the server runs.
    auto sendAll = [&](const char* data, size_t size) {
        while (size > 0) {
            ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
            if (n > 0) {
                data += n;
                size -= size_t(n);
                continue;
            }
            // A full send buffer is no failure: the code falls through to wait until the socket is
            // writable, then sends the rest.
            if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
            pollfd p[2] = {{fd, POLLOUT, 0}, {wakeRead_, POLLIN, 0}};
            if (poll(p, 2, kClientTimeoutMs) <= 0 || p[1].revents) return false;
        }
        return true;
    };

    std::string in;
    size_t headEnd = std::string::npos;
    char buf[16384];
    // Searches all the bytes so far each time, so a blank line split between two reads is still
    // found. A head with no end after 64 KiB is dropped unanswered.
    while ((headEnd = in.find("\r\n\r\n")) == std::string::npos && in.size() < 65536) {
        if (!WaitReadable(fd, kClientTimeoutMs)) {
            close(fd);
            return;
        }
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            close(fd);
            return;
        }
        in.append(buf, size_t(n));
    }
    if (headEnd == std::string::npos) {
        close(fd);
        return;
    }
    RecordedRequest req;
    {
        std::string head = in.substr(0, headEnd);
        size_t lineEnd = head.find("\r\n");
        std::string first = head.substr(0, lineEnd);
        // Splits at the first and last space, so "GET /a b HTTP/1.1" gives the target "/a b".
        // Without two spaces the three fields stay empty, yet the request is still recorded.
        size_t a = first.find(' '), b = first.rfind(' ');
        if (a != std::string::npos && b > a) {
            req.method = first.substr(0, a);
            req.target = first.substr(a + 1, b - a - 1);
            req.version = first.substr(b + 1);
        }
        size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (pos < head.size()) {
            size_t e = head.find("\r\n", pos);
            if (e == std::string::npos) e = head.size();
            std::string line = head.substr(pos, e - pos);
            size_t colon = line.find(':');
            if (colon != std::string::npos) req.headers.emplace_back(line.substr(0, colon), Trim(line.substr(colon + 1)));
            pos = e + 2;
        }
    }
    size_t bodyLength = 0;
    // At most 16 MiB of body is waited for, whatever length the client declares.
    if (auto cl = req.Header("Content-Length")) bodyLength = std::min<size_t>(std::stoul(*cl), 16u << 20);
    // Part of the body may have arrived in the same read as the head.
    req.body = in.substr(headEnd + 4);
    while (req.body.size() < bodyLength) {
        if (!WaitReadable(fd, kClientTimeoutMs)) {
            close(fd);
            return;
        }
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            // A client that stops sending early still gets its request recorded, with the shorter
            // body.
            break;
        }
        req.body.append(buf, size_t(n));
    }
    // Copied because req is moved into the list next.
    const std::string target = req.target;
    {
        std::lock_guard lock(m_);
        // Recorded before any of the answer is sent, so a client holding its response can count on
        // finding its request in Requests().
        requests_.push_back(std::move(req));
    }
    cv_.notify_all();

    Response r = Lookup(target);
    if (r.fault == Fault::NoAnswer) {
        Hold();
        close(fd);
        return;
    }

    int fileFd = -1;
    off_t fileSize = 0;
    if (!r.file.isEmpty()) {
        fileFd = open(QFile::encodeName(r.file).constData(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fileFd >= 0 && fstat(fileFd, &st) == 0) fileSize = st.st_size;
    }

    std::string payload;
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + r.reason + "\r\n";
    for (auto& [k, v] : r.headers) head += k + ": " + v + "\r\n";
    switch (r.framing) {
    case Framing::ContentLength:
        // A scripted contentLength replaces the true size, which lets a test announce more or
        // fewer bytes than are sent.
        head += "Content-Length: " +
                (r.contentLength ? *r.contentLength
                                 : std::to_string(fileFd >= 0 ? size_t(fileSize) : r.body.size())) +
                "\r\n";
        payload = r.body;
        break;
    case Framing::Chunked: {
        head += "Transfer-Encoding: chunked\r\n";
        // A body of 5000 bytes becomes chunks of 4096 and 904 bytes, headed "1000" and "388" in
        // hex, before the closing zero chunk.
        for (size_t pos = 0; pos < r.body.size(); pos += 4096) {
            std::string chunk = r.body.substr(pos, 4096);
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
            payload += size + chunk + "\r\n";
        }
        payload += "0\r\n\r\n";
        break;
    }
    case Framing::CloseDelimited: payload = r.body; break;
    }
    head += "Connection: close\r\n\r\n";

    // Waits between two pieces of a trickle; false when the server ends meanwhile.
    auto pause = [&] {
        std::unique_lock lock(m_);
        // The wait gives true when the server is stopping, hence the negation: true here means the
        // delay passed undisturbed.
        return !cv_.wait_for(lock, std::chrono::milliseconds(r.trickleMs), [&] { return stopping_; });
    };
    bool ok = true;
    // Sends the status line, then faultAfter filler headers with a pause before each, and then the
    // real headers. Clearing the fault lets the body follow normally.
    if (r.fault == Fault::TrickleHead) {
        const size_t statusEnd = head.find("\r\n") + 2;
        ok = sendAll(head.data(), statusEnd);
        for (size_t i = 0; ok && i < r.faultAfter; ++i) {
            const std::string line = "X-Relleno-" + std::to_string(i) + ": x\r\n";
            ok = pause() && sendAll(line.data(), line.size());
        }
        head.erase(0, statusEnd);
        r.fault = Fault::None;
    }
    if (ok && r.fault == Fault::Trickle) {
        ok = sendAll(head.data(), head.size());
        for (size_t i = 0; ok && i < payload.size(); ++i) ok = pause() && sendAll(payload.data() + i, 1);
        // Everything has been sent by now, so emptying payload and head keeps the common code
        // below from sending them twice.
        payload.clear();
        r.fault = Fault::None;
        head.clear();
    }
    ok = ok && sendAll(head.data(), head.size());
    if (ok && fileFd >= 0 && r.fault == Fault::None) {
        off_t offset = 0;
        while (ok && offset < fileSize) {
            // The call advances offset itself, so after a partial send the loop simply continues
            // from there.
            ssize_t n = sendfile(fd, fileFd, &offset, size_t(fileSize - offset));
            if (n > 0) continue;
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                ok = false;
                break;
            }
            pollfd p[2] = {{fd, POLLOUT, 0}, {wakeRead_, POLLIN, 0}};
            if (poll(p, 2, kClientTimeoutMs) <= 0 || p[1].revents) ok = false;
        }
    } else if (ok) {
        // A remaining fault cuts the payload: with faultAfter 10 and a 100-byte body, the head
        // announces 100 bytes and only 10 follow.
        size_t count = r.fault == Fault::None ? payload.size() : std::min(r.faultAfter, payload.size());
        ok = sendAll(payload.data(), count);
    }
    if (fileFd >= 0) close(fileFd);

    switch (r.fault) {
    // Leaves the connection open and quiet, so the client runs into its own time-out instead of an
    // end of stream.
    case Fault::Stall: Hold(); break;
    case Fault::Reset: {
        // Lingering for zero seconds makes the close below send a reset rather than an orderly
        // end.
        linger l{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        break;
    }
    default:
        // Let the client read everything before the close.
        shutdown(fd, SHUT_WR);
        if (ok) {
            // Closing with unread input can make the system send a reset, which may cost the
            // client the end of the answer. So input is discarded until the client closes or is
            // quiet for two seconds.
            while (WaitReadable(fd, 2000) && recv(fd, buf, sizeof buf, 0) > 0) {
            }
        }
        break;
    }
    close(fd);
}

} // namespace testing_helpers
