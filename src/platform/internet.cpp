/*
 * Implements the Internet interface, a WinInet-style set of handles and calls, on libcurl's multi
 * interface, with libcurl itself loaded at run time. Handles form a tree of sessions, connections
 * and requests kept in a table; a request finds its host, proxy and unset options through its
 * parents. Sending sets up a fresh transfer and runs it on the calling thread until the final
 * headers are in; later reads run it further as they need body bytes, so it makes no progress
 * between calls. libcurl's callbacks record what happens in the request, and the status
 * notifications they queue go out after libcurl has returned. Errors are kept per thread, so ask
 * for them on the thread whose call failed.
 */
#include "platform/internet.h"

#include "platform/sharedlibrary.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

namespace {

using namespace inet;
using Clock = std::chrono::steady_clock;

// Past this many unread body bytes the transfer pauses until the reader catches up.
constexpr size_t kHighWater = 512 * 1024;
// curl's receive buffer; larger than curl's default so a fast loopback transfer needs
// fewer system calls.
constexpr long kCurlBufferSize = 128 * 1024;
// The longest single wait inside a blocking call, so cancellations are seen promptly.
constexpr int kPollSliceMs = 100;
// Shared by FailureText and FailTransfer, so a cancellation reads the same whether libcurl's
// progress callback or the loop in Drive noticed it.
constexpr const char* kCancelledText = "The operation was cancelled";

// A call that succeeds does not reset this: it is meaningful only right after a failed call on the
// same thread.
thread_local uint32_t t_lastError = 0;
thread_local std::string t_lastResponse;
// Borrowed from the innermost InternetAbortScope of this thread; null means that the thread's
// calls cannot be cancelled.
thread_local const std::atomic<bool>* t_abort = nullptr;

// Returns false so that a failing method can record the error and leave in one statement. The text
// is replaced too, by nothing when none is given, so it cannot belong to an older error.
bool Fail(uint32_t code, std::string text = {}) {
    t_lastError = code;
    t_lastResponse = std::move(text);
    return false;
}

// Zero marks failure because the table numbers its handles from 0x1001.
HINTERNET FailHandle(uint32_t code, std::string text = {}) {
    Fail(code, std::move(text));
    return 0;
}

// Polled from Drive between steps and from OnProgress inside libcurl, so the flag has to be an
// atomic that another thread may set.
bool Aborted() { return t_abort && t_abort->load(); }

// Must be asked before DefaultOption with a number from outside, since that function answers an
// unknown one with the read buffer size.
bool KnownOption(uint32_t option) {
    return option == INTERNET_OPTION_CONNECT_TIMEOUT || option == INTERNET_OPTION_CONNECT_RETRIES ||
           option == INTERNET_OPTION_RECEIVE_TIMEOUT || option == INTERNET_OPTION_READ_BUFFER_SIZE ||
           option == INTERNET_OPTION_TRANSFER_TIMEOUT;
}

// Process defaults of the options; handles inherit them unless they set their own.
std::atomic<uint32_t> g_connectTimeout{60000};
// Used as the number of sockets one connect may open, that is, how many addresses it may try.
std::atomic<uint32_t> g_connectRetries{5};
// Milliseconds of silence that Drive accepts once a connection stands.
std::atomic<uint32_t> g_receiveTimeout{30000};
std::atomic<uint32_t> g_readBufferSize{4096};
// A trickle of a byte now and then never stalls; this ends it.
std::atomic<uint32_t> g_transferTimeout{15 * 60 * 1000};

// Gives a reference so that SetOption can store through it and QueryOption can load; the atomics
// let both happen on several threads without a lock.
std::atomic<uint32_t>& DefaultOption(uint32_t option) {
    switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT: return g_connectTimeout;
    case INTERNET_OPTION_CONNECT_RETRIES: return g_connectRetries;
    case INTERNET_OPTION_RECEIVE_TIMEOUT: return g_receiveTimeout;
    case INTERNET_OPTION_TRANSFER_TIMEOUT: return g_transferTimeout;
    default: return g_readBufferSize;
    }
}

// Folds ASCII letters alone, whatever the locale; bytes above 0x7F must be identical.
bool IEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Also strips the line end libcurl leaves on a header line: "Date: x\r\n" becomes "Date: x", and
// the blank line that closes a header block becomes empty, which OnHeader relies on.
std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return std::string(s.substr(b, e - b));
}

// The WinInet number for a failed libcurl transfer.
uint32_t MapCurlError(CURLcode code) {
    switch (code) {
    case CURLE_OK: return 0;
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    // Covers both limits given to libcurl in Start, the connect time-out and the transfer
    // time-out. A stall found by Drive gives the same number without passing through here.
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_LOGIN_DENIED: return ERROR_INTERNET_LOGIN_FAILURE;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    case CURLE_FILESIZE_EXCEEDED: return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_TOO_MANY_REDIRECTS: return ERROR_HTTP_REDIRECT_FAILED;
    // Follows from OnProgress returning 1.
    case CURLE_ABORTED_BY_CALLBACK: return ERROR_INTERNET_OPERATION_CANCELLED;
    case CURLE_OUT_OF_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
    case CURLE_PEER_FAILED_VERIFICATION: return ERROR_INTERNET_INVALID_CA;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_BAD_CONTENT_ENCODING: return ERROR_INTERNET_DECODING_FAILED;
    // CURLE_WRITE_ERROR ends here too, which is what libcurl reports when OnBody refuses the
    // oversized body of a redirect.
    default: return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

// ---- the library ------------------------------------------------------------------

// The libcurl functions this seam calls, named without their "curl_".
#define KORRIX_CURL_FUNCTIONS(F)                                                                                   \
    F(global_init) F(easy_init) F(easy_cleanup) F(easy_setopt) F(easy_pause) F(easy_strerror) F(multi_init)        \
    F(multi_cleanup) F(multi_add_handle) F(multi_remove_handle) F(multi_perform) F(multi_poll) F(multi_info_read)  \
    F(slist_append) F(slist_free_all) F(url) F(url_cleanup) F(url_set) F(url_get) F(url_strerror) F(free)

// One pointer per libcurl function, each of the type of its declaration in <curl/curl.h>,
// so every call through the table is checked as a direct call would be.
struct CurlApi {
// The same list declares the pointers here and resolves them in CurlLibrary, so adding a function
// to the list is enough to have it both declared and looked up.
#define KORRIX_CURL_POINTER(name) decltype(&::curl_##name) name = nullptr;
    KORRIX_CURL_FUNCTIONS(KORRIX_CURL_POINTER)
#undef KORRIX_CURL_POINTER
};

// libcurl loaded from a file, its functions resolved and its global state set up; made
// once and only read afterwards.
struct CurlLibrary {
    // Does not throw for a failed curl_global_init or a library that reports itself not loaded: it
    // leaves ok false and the reason in error, which Curl() passes on. Loaded() is asked after the
    // resolving, and the call through api.global_init right after it relies on that answer.
    explicit CurlLibrary(const std::string& file) : library(file) {
#define KORRIX_CURL_RESOLVE(name) library.Resolve("curl_" #name, api.name);
        KORRIX_CURL_FUNCTIONS(KORRIX_CURL_RESOLVE)
#undef KORRIX_CURL_RESOLVE
        if (!library.Loaded()) {
            error = library.Error();
            return;
        }
        // Once per library, before its first handle, as a program linked with it does.
        const CURLcode init = api.global_init(CURL_GLOBAL_DEFAULT);
        if (init != CURLE_OK) {
            error = file + ": curl_global_init failed (" + api.easy_strerror(init) + ")";
            return;
        }
        ok = true;
    }

    SharedLibrary library;
    CurlApi api;
    // Stays false on both early returns of the constructor; the function table may be used only
    // when this is true.
    bool ok = false;
    std::string error;
};

#undef KORRIX_CURL_FUNCTIONS

// Common part of the three handle kinds. A node holds its parent by shared pointer, so a request
// can still reach its connection and session after those were closed, while children are held by
// number; owning pointers both ways would form a cycle that is never freed.
struct Node {
    enum class Kind { Session, Connection, Request };
    explicit Node(Kind k) : kind(k) {}
    virtual ~Node() = default;

    // Checked before a node is cast to its real type or accepted as a parent; the static casts
    // below depend on it.
    Kind kind;
    HINTERNET id = 0;
    std::shared_ptr<Node> parent;
    // Changed under the table's lock, by Add, Remove and Collect.
    std::vector<HINTERNET> children;
    std::uintptr_t context = 0;
    // Copied from the parent when a child is made, so setting it later on a session does not reach
    // connections that exist already.
    StatusCallback callback = nullptr;
    std::unordered_map<uint32_t, uint32_t> options;

    // The nearest setting wins: with a receive time-out of 5000 on the session and none on the
    // connection or request, the request gets 5000; with none anywhere, the process default,
    // initially 30000. It is looked up at the moment of use, so a change on a parent reaches open
    // requests.
    uint32_t Option(uint32_t option) const {
        for (const Node* n = this; n; n = n->parent.get()) {
            auto it = n->options.find(option);
            if (it != n->options.end()) return it->second;
        }
        return DefaultOption(option).load();
    }
};

// Settings that Start reads at each send. A session has no parent, so the option search goes from
// here to the process defaults.
struct Session : Node {
    Session() : Node(Kind::Session) {}
    std::string agent;
    uint32_t access = INTERNET_OPEN_TYPE_DIRECT;
    std::string proxy;
    std::string bypass;  // in libcurl's form: comma-separated
};

// Names a server without opening anything to it; the network is first touched when a request is
// sent. With an empty user, Start sets up no authentication.
struct Connection : Node {
    Connection() : Node(Kind::Connection) {}
    std::string host;
    // Zero leaves the port out of the URL, so the scheme's own port applies.
    uint16_t port = 0;
    std::string user;
    std::string password;

    // The cast holds because Connect accepts nothing but a session as parent.
    Session& session() const { return static_cast<Session&>(*parent); }
};

// One request and the state of its latest transfer. libcurl is given raw pointers to this object,
// its error buffer and its body, so it must stay at one address while a transfer exists. No lock
// guards the fields: calls on one request must not overlap on different threads.
struct Request : Node {
    Request() : Node(Kind::Request) { errbuf[0] = 0; }
    // Runs while the members still exist, which matters because libcurl may call OnCloseSocket
    // during the clean-up and that callback edits openSockets.
    ~Request() override { Stop(); }

    // The cast holds because OpenRequest accepts nothing but a connection as parent.
    Connection& connection() const { return static_cast<Connection&>(*parent); }

    std::string verb, object, version, referrer;
    uint32_t flags = 0;
    std::vector<std::string> addedHeaders;

    // The library of the last send; set whenever a transfer exists.
    const CurlApi* api = nullptr;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    // Filled by libcurl with the details of a failure. Start empties it, so an empty buffer means
    // libcurl had nothing to add to the error code.
    char errbuf[CURL_ERROR_SIZE];
    // A copy, because libcurl does not copy the data given as CURLOPT_POSTFIELDS and the transfer
    // may go on after SendRequest has returned and the caller's bytes are gone.
    std::string body;

    // Transfer state of the last send.
    bool sent = false;
    // Set by Drive when libcurl reports the end, good or bad; result has a meaning only from then
    // on.
    bool done = false;
    CURLcode result = CURLE_OK;
    bool follow = true;
    // Once true, body bytes belong to the reader, and further header lines are trailers.
    bool headersFinal = false;
    // Set by OnBody when it refuses a chunk, cleared by Drive when the reader has emptied the
    // buffer.
    bool paused = false;
    bool sawResponse = false;
    // Not reset by a new send: CloseHandle uses it to decide whether the closing notifications are
    // due.
    bool everConnected = false;
    bool reportedResolved = false;
    // OnPrerequest compares the two counters to tell a new connection from a reused one.
    int socketsOpened = 0;
    int socketsReported = 0;
    // Sockets opened since the last connection was made: the budget of one connect. Every
    // hop of a redirect to a server that closes its connections connects anew.
    int socketsThisConnect = 0;
    uint32_t maxSockets = 1;
    // False while the name is resolved and the connection is made, when libcurl's connect time-out
    // is the limit instead.
    bool stallClock = false;
    std::vector<curl_socket_t> openSockets;  // the transfer's sockets libcurl has not closed
    Clock::time_point lastActivity;
    curl_off_t lastUpload = 0;
    // Set by FailTransfer and cleared by the next send; until then reads fail with it at once.
    uint32_t stickyError = 0;
    std::string stickyText;

    // The header block being received and the final one.
    int blockStatus = 0;
    bool blockHasLocation = false;
    std::vector<std::string> blockLines;
    std::vector<std::string> finalLines;

    // The unread bytes are those from head to the end. Reading only moves head on; OnBody removes
    // the used front later, so small reads do not shift the whole buffer.
    std::vector<char> buffer;
    size_t head = 0;

    // Status notifications gathered inside libcurl's callbacks, delivered once libcurl has
    // returned, so a callback that calls back into the seam finds it in a steady state.
    std::vector<std::pair<uint32_t, std::string>> pending;

    size_t Available() const { return buffer.size() - head; }

    // Frees the transfer in the order libcurl asks for: the easy handle leaves the multi handle
    // before either is destroyed, and the header list goes last because the transfer refers to it.
    // Each pointer is nulled, so calling this again does nothing, and Drive can tell from the null
    // easy handle that a callback closed the request. Buffered bytes, done and result stay as they
    // were.
    void Stop() {
        if (easy) {
            if (multi) api->multi_remove_handle(multi, easy);
            api->easy_cleanup(easy);
            easy = nullptr;
        }
        if (multi) {
            api->multi_cleanup(multi);
            multi = nullptr;
        }
        if (headerList) {
            api->slist_free_all(headerList);
            headerList = nullptr;
        }
    }

    // Must not be called from inside a libcurl callback. Without a status callback the queued
    // events are dropped, not kept for one set later.
    void Deliver() {
        if (pending.empty()) return;
        // Taken out of the member first, because the callback may close this request, which queues
        // more events and calls Deliver again while this loop runs.
        auto events = std::move(pending);
        pending.clear();
        if (!callback) return;
        for (auto& [code, info] : events)
            callback(id, context, code, info.empty() ? nullptr : info.data(), uint32_t(info.size()));
    }

    std::string FailureText() const {
        // Only our progress callback aborts, and only when the thread's abort flag is set.
        if (result == CURLE_ABORTED_BY_CALLBACK) return kCancelledText;
        // The buffer's text is more specific than the fixed sentence easy_strerror has for a code.
        if (errbuf[0]) return errbuf;
        return api ? api->easy_strerror(result) : "";
    }
};

// Owns the open nodes by number. The lock covers the map and the child lists, not the other fields
// of a node.
class HandleTable {
public:
    // Numbers count upwards and are not given back when a handle closes, so a stale handle is not
    // found instead of naming a newer object.
    HINTERNET Add(const std::shared_ptr<Node>& node) {
        std::lock_guard lock(m_);
        node->id = next_++;
        map_[node->id] = node;
        if (node->parent) node->parent->children.push_back(node->id);
        return node->id;
    }

    // The shared pointer keeps the node alive for the rest of the caller's work, even if the
    // handle is closed meanwhile, for instance by a status callback.
    std::shared_ptr<Node> Find(HINTERNET h) {
        std::lock_guard lock(m_);
        auto it = map_.find(h);
        return it == map_.end() ? nullptr : it->second;
    }

    // Takes h and everything under it out of the table, children before their parents.
    std::vector<std::shared_ptr<Node>> Remove(HINTERNET h) {
        // The nodes are handed out rather than cleaned up here, so that stopping transfers and
        // calling status callbacks happens without the lock. A callback that used the table under
        // this non-recursive mutex would deadlock.
        std::lock_guard lock(m_);
        std::vector<std::shared_ptr<Node>> out;
        auto it = map_.find(h);
        if (it == map_.end()) return out;
        auto node = it->second;
        if (node->parent) {
            auto& siblings = node->parent->children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), h), siblings.end());
        }
        Collect(node, out);
        return out;
    }

private:
    // Needs the lock held. Depth first: a session S with connection C and its requests R1 and R2
    // comes out as R1, R2, C, S, so transfers end before what they depend on.
    void Collect(const std::shared_ptr<Node>& node, std::vector<std::shared_ptr<Node>>& out) {
        for (HINTERNET c : node->children) {
            auto it = map_.find(c);
            if (it != map_.end()) Collect(it->second, out);
        }
        // The loop above is over, so clearing is fine here; Collect must not change the list while
        // it walks it.
        node->children.clear();
        // A copy first: node may be the table's own entry, which the erase destroys.
        out.push_back(node);
        map_.erase(out.back()->id);
    }

    std::mutex m_;
    std::unordered_map<HINTERNET, std::shared_ptr<Node>> map_;
    HINTERNET next_ = 0x1001;
};

// ---- libcurl callbacks ------------------------------------------------------------

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    // libcurl calls this once per header line, including the status line and the blank line that
    // ends a block. Returning n accepts the line; another count would make libcurl fail the
    // transfer.
    auto& r = *static_cast<Request*>(user);
    const size_t n = size * count;
    std::string_view line(data, n);
    r.lastActivity = Clock::now();
    if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
        // A new response (a redirect or an interim 1xx came before): forget the last one.
        r.blockLines.assign(1, Trim(line));
        r.blockHasLocation = false;
        r.blockStatus = 0;
        size_t sp = line.find(' ');
        if (sp != std::string_view::npos) {
            // "HTTP/1.1 404 Not Found" gives 404. With fewer than three digits the status stays 0,
            // which is neither interim nor a redirect, so that block counts as final.
            int status = 0, digits = 0;
            for (size_t i = sp + 1; i < line.size() && digits < 3 && line[i] >= '0' && line[i] <= '9'; ++i, ++digits)
                status = status * 10 + (line[i] - '0');
            if (digits == 3) r.blockStatus = status;
        }
        // Throws away what OnBody gathered from the previous response, such as the page that came
        // with a followed redirect.
        r.buffer.clear();
        r.head = 0;
        // Reported once per send, although each redirect brings another status line.
        if (!r.sawResponse) {
            r.sawResponse = true;
            r.pending.emplace_back(INTERNET_STATUS_REQUEST_SENT, std::string());
            r.pending.emplace_back(INTERNET_STATUS_RECEIVING_RESPONSE, std::string());
        }
        return n;
    }
    if (r.headersFinal) return n;  // trailers of a chunked body
    std::string trimmed = Trim(line);
    if (trimmed.empty()) {
        // Decides whether another response will follow, matching what libcurl does: a 3xx without
        // a Location, or with following switched off, is the answer the caller sees. 304 means
        // "not modified" and leads nowhere.
        const bool redirect = r.follow && r.blockStatus >= 300 && r.blockStatus < 400 && r.blockStatus != 304 &&
                              r.blockHasLocation;
        // An answer such as 100 Continue announces the real one, so its block must not end the
        // wait in SendRequest.
        const bool interim = r.blockStatus >= 100 && r.blockStatus < 200;
        if (!redirect && !interim) {
            // This is the point SendRequest waits for.
            r.finalLines = r.blockLines;
            r.headersFinal = true;
            r.pending.emplace_back(INTERNET_STATUS_RESPONSE_RECEIVED, std::string());
        }
        return n;
    }
    // The prefix is 9 characters long, so a longer line has something after the colon; a value of
    // blanks alone does not count as a target.
    if (trimmed.size() > 9 && IEquals(std::string_view(trimmed).substr(0, 9), "location:") &&
        !Trim(std::string_view(trimmed).substr(9)).empty())
        r.blockHasLocation = true;
    r.blockLines.push_back(std::move(trimmed));
    return n;
}

// Takes a chunk whole or not at all. Since the mark is tested before the chunk is added, the final
// response's buffer can pass kHighWater by up to one chunk.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& r = *static_cast<Request*>(user);
    const size_t n = size * count;
    if (!r.headersFinal) {
        // The body of a response that is not the final one (a followed redirect): it is
        // dropped at the next status line. Pausing here would stall the wait for the final
        // headers, so a body that large fails the transfer instead.
        if (r.Available() + n > kHighWater) return 0;
    } else if (r.Available() >= kHighWater) {
        // Nothing is stored here and nothing is lost: libcurl keeps the refused chunk and offers
        // it again after Drive has lifted the pause.
        r.paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // With everything read, emptying the buffer moves no bytes, so this cheap case is tried first.
    if (r.head == r.buffer.size()) {
        r.buffer.clear();
        r.head = 0;
    } else if (r.head >= kHighWater / 2) {
        // Shifts the unread bytes down once at least 262144 used ones lie before them. Without
        // this a reader that never quite catches up would let the buffer grow with the length of
        // the body.
        r.buffer.erase(r.buffer.begin(), r.buffer.begin() + std::ptrdiff_t(r.head));
        r.head = 0;
    }
    r.buffer.insert(r.buffer.end(), data, data + n);
    r.lastActivity = Clock::now();
    return n;
}

// The text for status notifications. 64 bytes are enough for the longest IPv6 form; another
// address family gives an empty string.
std::string AddressText(const sockaddr* sa) {
    char text[64] = {};
    if (sa->sa_family == AF_INET) {
        auto* in = reinterpret_cast<const sockaddr_in*>(sa);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    } else if (sa->sa_family == AF_INET6) {
        auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
        inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
    }
    return text;
}

// Replaces libcurl's own socket creation, so that the attempts can be counted and reported and the
// open sockets are known to Connected.
curl_socket_t OnOpenSocket(void* user, curlsocktype purpose, curl_sockaddr* address) {
    auto& r = *static_cast<Request*>(user);
    // With a limit of 5, the sixth attempt of one connect is refused with CURL_SOCKET_BAD. The
    // count starts again in OnPrerequest, when a connection stands.
    if (purpose == CURLSOCKTYPE_IPCXN) {
        // The connect-retries option caps how many addresses one connect tries.
        if (++r.socketsThisConnect > int(r.maxSockets)) return CURL_SOCKET_BAD;
        ++r.socketsOpened;
        std::string text = AddressText(&address->addr);
        // Sent once per send, with the first address tried; later addresses and redirect hops
        // bring just the "connecting" event.
        if (!r.reportedResolved) {
            r.reportedResolved = true;
            r.pending.emplace_back(INTERNET_STATUS_NAME_RESOLVED, text);
        }
        r.pending.emplace_back(INTERNET_STATUS_CONNECTING_TO_SERVER, text);
    }
    // SOCK_CLOEXEC keeps the socket from being inherited by programs that this process starts.
    const curl_socket_t fd = socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (fd != CURL_SOCKET_BAD) r.openSockets.push_back(fd);
    return fd;
}

// With this callback set, libcurl leaves the closing to it. The descriptor leaves the list first,
// because the system may give its number to another file as soon as it is closed.
int OnCloseSocket(void* user, curl_socket_t fd) {
    auto& r = *static_cast<Request*>(user);
    r.openSockets.erase(std::remove(r.openSockets.begin(), r.openSockets.end(), fd), r.openSockets.end());
    return close(fd);
}

// Called by libcurl when the connection is ready, TLS included, just before a request goes out; a
// redirect brings it here again.
int OnPrerequest(void* user, char* primaryIp, char*, int, int) {
    auto& r = *static_cast<Request*>(user);
    // On a reused connection no socket was opened and the counters agree, so no "connected" event
    // is sent. If two addresses were tried, the difference is 2 and still gives one event.
    if (r.socketsReported != r.socketsOpened) {
        r.socketsReported = r.socketsOpened;
        r.pending.emplace_back(INTERNET_STATUS_CONNECTED_TO_SERVER, std::string(primaryIp ? primaryIp : ""));
    }
    r.pending.emplace_back(INTERNET_STATUS_SENDING_REQUEST, std::string());
    // A connection stands: the next connect (a redirect's) has its own budget.
    r.socketsThisConnect = 0;
    r.everConnected = true;
    // From here on silence counts as a stall; before, the connect time-out rules.
    r.stallClock = true;
    r.lastActivity = Clock::now();
    return CURL_PREREQFUNC_OK;
}

// Does two jobs: it notices a cancellation while libcurl is working, and it counts upload progress
// as activity. During a long upload no header or body arrives, so without this Drive would take it
// for a stall.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    auto& r = *static_cast<Request*>(user);
    if (uploaded != r.lastUpload) {
        r.lastUpload = uploaded;
        r.lastActivity = Clock::now();
    }
    // A value other than 0 makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK.
    return Aborted() ? 1 : 0;
}

// ---- request building -----------------------------------------------------------

bool ValidToken(std::string_view s) {
    // An empty string passes, so callers test for it: OpenRequest reads an empty verb as GET, and
    // ParseHeaderLines refuses an empty name itself. The range test must come before strchr, which
    // would find a zero byte at the end of its string.
    for (unsigned char c : s) {
        if (c <= 0x20 || c >= 0x7F) return false;
        if (std::strchr("()<>@,;:\\\"/[]?={}", c)) return false;
    }
    return true;
}

// The host is pasted into a URL, so the characters that would end or shift the host part there are
// refused: "a/b" would turn into a host and a path, "a@b" into a user and a host. A colon passes,
// for IPv6 literals.
bool ValidHost(std::string_view host) {
    if (host.empty()) return false;
    for (unsigned char c : host)
        if (c <= 0x20 || c >= 0x7F || std::strchr("/?#@\\", c)) return false;
    return true;
}

// The object as it goes on the request line: bytes that cannot stand in a URL are
// percent-encoded, and a path that lacks its leading '/' gets one.
std::string EncodeObject(std::string_view object) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // '%' and '?' pass unchanged, so a part that is already encoded is not encoded twice and a
    // query stays a query: "a b%20c?d" becomes "/a%20b%20c?d". The byte 0xE9 becomes "%E9".
    if (object.empty() || object[0] != '/') out.push_back('/');
    for (unsigned char c : object) {
        if (c <= 0x20 || c >= 0x7F) {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        } else {
            out.push_back(char(c));
        }
    }
    return out;
}

// Header lines "Name: value" separated by CR LF (or LF); empty lines are skipped. Fails on
// a line that is not a header, so nothing can smuggle a second request in.
bool ParseHeaderLines(std::string_view text, std::vector<std::string>& out) {
    // Gathered apart and appended at the very end, so a bad line leaves out untouched.
    std::vector<std::string> lines;
    size_t pos = 0;
    // The test is <= so that empty text, or text ending in a line feed, gets a last pass with an
    // empty line, which is skipped and ends the loop.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) {
            size_t colon = line.find(':');
            if (colon == std::string_view::npos || colon == 0 || !ValidToken(line.substr(0, colon))) return false;
            // A carriage return inside the line is refused here, as just the one before the line
            // feed was removed. Tabs may stand in a value.
            for (unsigned char c : line)
                if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
            // "X-A:  1 " becomes "X-A: 1", and "X-A:" becomes "X-A;".
            std::string value = Trim(line.substr(colon + 1));
            // libcurl reads "Name:" as "drop this header"; "Name;" sends it empty.
            lines.push_back(value.empty() ? std::string(line.substr(0, colon)) + ";"
                                          : std::string(line.substr(0, colon)) + ": " + value);
        }
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
    out.insert(out.end(), lines.begin(), lines.end());
    return true;
}

// Looks for ';' as well as ':' because ParseHeaderLines writes an empty header as "Name;". The
// length test comes first and keeps l[name.size()] within the line.
bool HasHeader(const std::vector<std::string>& lines, std::string_view name) {
    for (auto& l : lines)
        if (l.size() > name.size() && IEquals(std::string_view(l).substr(0, name.size()), name) &&
            (l[name.size()] == ':' || l[name.size()] == ';'))
            return true;
    return false;
}

// Accepts semicolons, commas and white space as separators: "<local>;a b" becomes "a,b". "<local>"
// is WinInet's word for host names without a dot, which libcurl's list does not know.
std::string ProxyBypass(std::string_view bypass) {
    std::string out, item;
    auto flush = [&] {
        if (!item.empty() && item != "<local>") {
            if (!out.empty()) out.push_back(',');
            out += item;
        }
        item.clear();
    };
    for (char c : bypass) {
        if (c == ';' || c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n') flush();
        else item.push_back(c);
    }
    flush();
    return out;
}

// ---- the implementation -----------------------------------------------------------

class CurlInternet final : public Internet {
public:
    // Loads nothing: the library is loaded by the first call that needs it.
    explicit CurlInternet(std::string libraryFile) : libraryFile_(std::move(libraryFile)) {}

    // Touches neither the network nor libcurl, so it succeeds even where the library cannot be
    // loaded; that shows at the first send.
    HINTERNET Open(std::string_view agent, uint32_t accessType, std::string_view proxy, std::string_view bypass,
                   uint32_t) override {
        if (accessType == 4) accessType = INTERNET_OPEN_TYPE_PRECONFIG;  // "no autoproxy" variant
        if (accessType != INTERNET_OPEN_TYPE_PRECONFIG && accessType != INTERNET_OPEN_TYPE_DIRECT &&
            accessType != INTERNET_OPEN_TYPE_PROXY)
            return FailHandle(ERROR_INVALID_PARAMETER);
        if (accessType == INTERNET_OPEN_TYPE_PROXY && proxy.empty()) return FailHandle(ERROR_INVALID_PARAMETER);
        auto s = std::make_shared<Session>();
        s->agent = agent;
        s->access = accessType;
        s->proxy = proxy;
        s->bypass = ProxyBypass(bypass);
        return table_.Add(s);
    }

    // Affects this handle and the children made from it later. A null result can also mean that no
    // callback was set before.
    StatusCallback SetStatusCallback(HINTERNET handle, StatusCallback callback) override {
        auto n = table_.Find(handle);
        if (!n) {
            Fail(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        StatusCallback old = n->callback;
        n->callback = callback;
        return old;
    }

    // When a value takes effect depends on who reads it: the connect and transfer time-outs and
    // the retry limit are read at the next send, the receive time-out at the start of each wait.
    // Handle 0 changes the default for the whole process.
    bool SetOption(HINTERNET handle, uint32_t option, uint32_t value) override {
        if (!KnownOption(option)) return Fail(ERROR_INTERNET_INVALID_OPTION);
        if (handle == 0) {
            DefaultOption(option) = value;
            return true;
        }
        auto n = table_.Find(handle);
        if (!n) return Fail(ERROR_INVALID_HANDLE);
        n->options[option] = value;
        return true;
    }

    // Reports the value in force, inherited ones included, not just one set on this handle.
    bool QueryOption(HINTERNET handle, uint32_t option, uint32_t& value) override {
        if (!KnownOption(option)) return Fail(ERROR_INTERNET_INVALID_OPTION);
        if (handle == 0) {
            value = DefaultOption(option).load();
            return true;
        }
        auto n = table_.Find(handle);
        if (!n) return Fail(ERROR_INVALID_HANDLE);
        value = n->Option(option);
        return true;
    }

    // Records the server only; a host name that cannot be used is reported by the send. The
    // callback comes from the session, but the context must be given anew.
    HINTERNET Connect(HINTERNET internet, std::string_view host, uint16_t port, std::string_view user,
                      std::string_view password, uint32_t service, uint32_t, std::uintptr_t context) override {
        auto parent = table_.Find(internet);
        if (!parent) return FailHandle(ERROR_INVALID_HANDLE);
        if (parent->kind != Node::Kind::Session) return FailHandle(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        if (service != INTERNET_SERVICE_HTTP) return FailHandle(ERROR_INVALID_PARAMETER);
        auto c = std::make_shared<Connection>();
        c->parent = parent;
        c->callback = parent->callback;
        c->context = context;
        c->host = host;
        c->port = port;
        c->user = user;
        c->password = password;
        return table_.Add(c);
    }

    // Builds the request without sending it. The checks on verb and referrer keep control
    // characters out of the header, where a line break would begin a new line.
    HINTERNET OpenRequest(HINTERNET connection, std::string_view verb, std::string_view object,
                          std::string_view version, std::string_view referrer, uint32_t flags,
                          std::uintptr_t context) override {
        auto parent = table_.Find(connection);
        if (!parent) return FailHandle(ERROR_INVALID_HANDLE);
        if (parent->kind != Node::Kind::Connection) return FailHandle(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        if (!ValidToken(verb)) return FailHandle(ERROR_INVALID_PARAMETER);
        if (!version.empty() && version != "HTTP/1.0" && version != "HTTP/1.1") return FailHandle(ERROR_INVALID_PARAMETER);
        for (unsigned char c : referrer)
            if (c < 0x20 || c == 0x7F) return FailHandle(ERROR_INVALID_PARAMETER);
        auto r = std::make_shared<Request>();
        r->parent = parent;
        r->callback = parent->callback;
        r->context = context;
        r->verb = verb.empty() ? "GET" : std::string(verb);
        r->object = object;
        r->version = version;
        r->referrer = referrer;
        r->flags = flags;
        return table_.Add(r);
    }

    // The lines are kept for later sends of this request too, unlike those given to SendRequest.
    // If one is malformed, none is added.
    bool AddRequestHeaders(HINTERNET request, std::string_view headers, uint32_t) override {
        auto r = FindRequest(request);
        if (!r) return false;
        std::vector<std::string> lines;
        if (!ParseHeaderLines(headers, lines)) return Fail(ERROR_HTTP_INVALID_HEADER);
        r->addedHeaders.insert(r->addedHeaders.end(), lines.begin(), lines.end());
        return true;
    }

    // Returns true as soon as the final headers are in; the body is fetched by the reads. An HTTP
    // error such as 404 is a success here and is learned through QueryInfo, and a transfer that
    // breaks after the headers is reported by a later read.
    bool SendRequest(HINTERNET request, std::string_view headers, std::string_view body) override {
        auto r = FindRequest(request);
        if (!r) return false;
        std::vector<std::string> extra;
        // Checked before Start, so a bad header leaves the previous transfer and its unread body
        // alone.
        if (!ParseHeaderLines(headers, extra)) return Fail(ERROR_HTTP_INVALID_HEADER);
        t_lastResponse.clear();
        if (!Start(*r, extra, body)) return false;

        // Delivered before Drive so that the caller hears of the name lookup before it begins. If
        // the callback closes the request, Drive finds no easy handle and returns an error.
        r->pending.emplace_back(INTERNET_STATUS_RESOLVING_NAME, r->connection().host);
        r->Deliver();
        uint32_t err = Drive(*r, [&] { return r->headersFinal; });
        if (err) return FailTransfer(*r, err);
        if (!r->headersFinal) {
            // done and result keep their values, so a later read fails as well once no buffered
            // bytes are left.
            if (r->result != CURLE_OK) {
                uint32_t code = MapCurlError(r->result);
                std::string text = r->FailureText();
                r->Stop();
                return Fail(code, text);
            }
            // Ended without a final header block we recognised: the last one is it.
            r->finalLines = r->blockLines;
            r->headersFinal = true;
        }
        return true;
    }

    // The low 16 bits of infoLevel choose the item, and a flag above them asks for a number
    // instead of text. index picks among repeated headers, counting from 0, and goes up by one on
    // success, so calling again with the same variable walks through them until
    // ERROR_HTTP_HEADER_NOT_FOUND.
    bool QueryInfo(HINTERNET request, uint32_t infoLevel, void* buffer, uint32_t& bufferLength,
                   uint32_t& index) override {
        auto r = FindRequest(request);
        if (!r) return false;
        if (!r->sent || !r->headersFinal) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
        const uint32_t level = infoLevel & 0xFFFF;
        const bool number = (infoLevel & HTTP_QUERY_FLAG_NUMBER) != 0;
        std::string value;
        // OnHeader puts the status line first, so the header fields start at position 1.
        const std::string statusLine = r->finalLines.empty() ? std::string() : r->finalLines[0];
        switch (level) {
        case HTTP_QUERY_STATUS_CODE: {
            size_t sp = statusLine.find(' ');
            if (sp == std::string::npos) return Fail(ERROR_HTTP_HEADER_NOT_FOUND);
            value = statusLine.substr(sp + 1, 3);
            break;
        }
        case HTTP_QUERY_STATUS_TEXT: {
            // "HTTP/1.1 404 Not Found" gives "Not Found"; a line that ends after the code gives
            // empty text, not an error.
            size_t sp = statusLine.find(' ');
            size_t sp2 = sp == std::string::npos ? sp : statusLine.find(' ', sp + 1);
            value = sp2 == std::string::npos ? std::string() : statusLine.substr(sp2 + 1);
            break;
        }
        case HTTP_QUERY_RAW_HEADERS_CRLF:
            // Rebuilt from the trimmed lines, so the spacing at the line ends may differ from what
            // the server sent.
            for (auto& l : r->finalLines) value += l + "\r\n";
            value += "\r\n";
            break;
        default: {
            std::string_view name;
            switch (level) {
            case HTTP_QUERY_CONTENT_TYPE: name = "Content-Type"; break;
            case HTTP_QUERY_CONTENT_LENGTH: name = "Content-Length"; break;
            case HTTP_QUERY_DATE: name = "Date"; break;
            case HTTP_QUERY_LAST_MODIFIED: name = "Last-Modified"; break;
            case HTTP_QUERY_ETAG: name = "ETag"; break;
            default: return Fail(ERROR_HTTP_INVALID_QUERY_REQUEST);
            }
            uint32_t seen = 0;
            bool found = false;
            for (size_t i = 1; i < r->finalLines.size() && !found; ++i) {
                std::string_view l = r->finalLines[i];
                if (l.size() > name.size() && l[name.size()] == ':' && IEquals(l.substr(0, name.size()), name)) {
                    // With index 1 and two matching lines, the first compares 0 with 1 and is
                    // passed over, and the second is taken.
                    if (seen++ == index) {
                        value = Trim(l.substr(name.size() + 1));
                        found = true;
                    }
                }
            }
            if (!found) return Fail(ERROR_HTTP_HEADER_NOT_FOUND);
            break;
        }
        }
        if (number) {
            if (bufferLength < 4 || !buffer) {
                bufferLength = 4;
                return Fail(ERROR_INSUFFICIENT_BUFFER);
            }
            // The test after each digit keeps v small enough not to overflow 64 bits: "4294967295"
            // is accepted, "4294967296" refused. A longer Content-Length has to be asked for as
            // text.
            uint64_t v = 0;
            if (value.empty()) return Fail(ERROR_HTTP_INVALID_HEADER);
            for (char c : value) {
                if (c < '0' || c > '9') return Fail(ERROR_HTTP_INVALID_HEADER);
                v = v * 10 + uint64_t(c - '0');
                if (v > 0xFFFFFFFFull) return Fail(ERROR_HTTP_INVALID_HEADER);
            }
            const uint32_t n = uint32_t(v);
            // Copied bytewise, since the caller's buffer need not be aligned for a 32-bit integer.
            std::memcpy(buffer, &n, 4);
            bufferLength = 4;
        } else {
            // The two lengths differ on purpose: for "abc" a short buffer is told 4, the
            // terminator included, while success reports 3 without it.
            if (!buffer || bufferLength < value.size() + 1) {
                bufferLength = uint32_t(value.size() + 1);
                return Fail(ERROR_INSUFFICIENT_BUFFER);
            }
            std::memcpy(buffer, value.data(), value.size());
            static_cast<char*>(buffer)[value.size()] = 0;
            bufferLength = uint32_t(value.size());
        }
        ++index;
        return true;
    }

    // Waits for at least one byte. Success with 0 available means that the body has ended.
    bool QueryDataAvailable(HINTERNET request, uint32_t& available) override {
        auto r = FindRequest(request);
        if (!r) return false;
        if (!WaitForBody(*r)) return false;
        available = uint32_t(std::min<size_t>(r->Available(), 0xFFFFFFFFu));
        return true;
    }

    // Waits for the first bytes only, so it may give fewer than asked; the body has ended when it
    // succeeds with read at 0 for a toRead above 0.
    bool ReadFile(HINTERNET request, char* buffer, uint32_t toRead, uint32_t& read) override {
        read = 0;
        auto r = FindRequest(request);
        if (!r) return false;
        // Tested before toRead, so even a read of zero bytes reports a transfer that has failed.
        if (r->stickyError) return Fail(r->stickyError, r->stickyText);
        if (toRead == 0) return true;
        if (!buffer) return Fail(ERROR_INVALID_PARAMETER);
        if (!WaitForBody(*r)) return false;
        const size_t n = std::min<size_t>(toRead, r->Available());
        std::memcpy(buffer, r->buffer.data() + r->head, n);
        // When this empties the buffer, the next wait can lift a pause.
        r->head += n;
        read = uint32_t(n);
        return true;
    }

    // The parsing is libcurl's, so this fails when the library cannot be loaded. parts is reset
    // first and may be partly empty after a failure.
    bool CrackUrl(std::string_view url, UrlComponents& parts) override {
        parts = UrlComponents();
        const CurlApi* api = Curl();
        if (!api) return false;
        CURLU* u = api->url();
        if (!u) return Fail(ERROR_NOT_ENOUGH_MEMORY);
        std::unique_ptr<CURLU, void (*)(CURLU*)> guard(u, api->url_cleanup);
        std::string text(url);
        // c_str() would end at the zero byte, and a shorter URL than the one given would be
        // parsed.
        if (text.find('\0') != std::string::npos) return Fail(ERROR_INTERNET_INVALID_URL, "Bad URL");
        CURLUcode rc = api->url_set(u, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE);
        if (rc != CURLUE_OK) return Fail(ERROR_INTERNET_INVALID_URL, api->url_strerror(rc));
        // A part the URL lacks makes url_get fail and yields an empty string. The text belongs to
        // libcurl and must be released by its own free function, which accepts null.
        auto get = [&](CURLUPart part, unsigned flags = 0) {
            char* p = nullptr;
            std::string s;
            if (api->url_get(u, part, &p, flags) == CURLUE_OK && p) s = p;
            api->free(p);
            return s;
        };
        parts.schemeName = get(CURLUPART_SCHEME);
        static const std::pair<const char*, int> schemes[] = {
            {"ftp", INTERNET_SCHEME_FTP}, {"gopher", INTERNET_SCHEME_GOPHER}, {"http", INTERNET_SCHEME_HTTP},
            {"https", INTERNET_SCHEME_HTTPS}, {"file", INTERNET_SCHEME_FILE}};
        for (auto& [name, number] : schemes)
            if (IEquals(parts.schemeName, name)) parts.scheme = number;
        parts.host = get(CURLUPART_HOST);
        parts.user = get(CURLUPART_USER);
        parts.password = get(CURLUPART_PASSWORD);
        // Without a port in the URL this gives the scheme's usual one, such as 80 for http. A
        // scheme whose port libcurl does not know yields nothing, and parts.port keeps its initial
        // value.
        std::string port = get(CURLUPART_PORT, CURLU_DEFAULT_PORT);
        if (!port.empty()) {
            unsigned long p = std::strtoul(port.c_str(), nullptr, 10);
            parts.port = p <= 0xFFFF ? uint16_t(p) : 0;
        }
        parts.path = get(CURLUPART_PATH);
        std::string query = get(CURLUPART_QUERY);
        std::string fragment = get(CURLUPART_FRAGMENT);
        // The marks are put back, since libcurl returns both parts without them: query "a=1" and
        // fragment "top" give "?a=1#top".
        if (!query.empty()) parts.extra += "?" + query;
        if (!fragment.empty()) parts.extra += "#" + fragment;
        return true;
    }

    std::string LastResponseInfo() override { return t_lastResponse; }

    uint32_t LastError() override { return t_lastError; }

    // Closes the handle and everything below it, requests first. The nodes are out of the table
    // before any callback runs, so the callback gets a number that can no longer be used in a
    // call.
    bool CloseHandle(HINTERNET handle) override {
        auto nodes = table_.Remove(handle);
        if (nodes.empty()) return Fail(ERROR_INVALID_HANDLE);
        for (auto& n : nodes) {
            if (n->kind != Node::Kind::Request) continue;
            auto& r = static_cast<Request&>(*n);
            // This can run inside a Deliver called by Drive, when a status callback closes its own
            // request. Drive holds the object alive and checks the easy handle afterwards.
            r.Stop();
            if (r.everConnected) {
                r.pending.emplace_back(INTERNET_STATUS_CLOSING_CONNECTION, std::string());
                r.pending.emplace_back(INTERNET_STATUS_CONNECTION_CLOSED, std::string());
                r.everConnected = false;
            }
            r.Deliver();
        }
        return true;
    }

private:
    // libcurl's functions, loaded by the first call that needs them; nullptr, with the
    // thread's last error set, when the library or one of its functions could not be had.
    const CurlApi* Curl() {
        // Loads once even if several threads get here together. A failed load is also kept: this
        // instance does not try again.
        std::call_once(loaded_, [this] { library_ = std::make_unique<const CurlLibrary>(libraryFile_); });
        if (library_->ok) return &library_->api;
        // Set on each call, because the last error is per thread and another thread may have made
        // the loading attempt.
        Fail(ERROR_INTERNET_INTERNAL_ERROR, library_->error);
        return nullptr;
    }

    // The common entry check of the request methods: it tells an unknown handle from one of the
    // wrong kind, and the cast is valid only after that test.
    std::shared_ptr<Request> FindRequest(HINTERNET h) {
        auto n = table_.Find(h);
        if (!n) {
            Fail(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        if (n->kind != Node::Kind::Request) {
            Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
            return nullptr;
        }
        return std::static_pointer_cast<Request>(n);
    }

    // Sets up a fresh transfer of r (a request may be sent again).
    bool Start(Request& r, const std::vector<std::string>& extraHeaders, std::string_view body) {
        // Ends the old transfer before its state is overwritten, as that transfer still points at
        // this object and its body.
        r.Stop();
        // No library, no transfer: the send fails as one that could not reach the network.
        const CurlApi* api = Curl();
        if (!api) return false;
        r.api = api;
        const Connection& c = r.connection();
        const Session& s = c.session();
        if (!ValidHost(c.host)) return Fail(ERROR_INTERNET_INVALID_URL, "Bad host name");

        const bool secure = (r.flags & INTERNET_FLAG_SECURE) != 0;
        std::string host = c.host;
        // An IPv6 literal needs brackets in a URL, or its colons would read as the start of a
        // port.
        if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
        std::string url = (secure ? "https://" : "http://") + host;
        // Host "h", port 8080 and object "a b" give "h:8080/a%20b" after the scheme.
        if (c.port) url += ":" + std::to_string(c.port);
        url += EncodeObject(r.object);

        // Everything the callbacks, Drive and the reads look at must be reset here, or a second
        // send would see leftovers of the first. everConnected is left alone, so an earlier
        // connection still gets its closing events.
        r.sent = true;
        r.done = false;
        r.result = CURLE_OK;
        r.follow = (r.flags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0;
        r.headersFinal = r.paused = r.sawResponse = r.reportedResolved = r.stallClock = false;
        r.socketsOpened = r.socketsReported = r.socketsThisConnect = 0;
        // At least 1, as 0 would refuse even the first socket.
        r.maxSockets = std::max<uint32_t>(1, r.Option(INTERNET_OPTION_CONNECT_RETRIES));
        r.lastUpload = 0;
        r.stickyError = 0;
        r.stickyText.clear();
        r.blockStatus = 0;
        r.blockHasLocation = false;
        r.blockLines.clear();
        r.finalLines.clear();
        r.buffer.clear();
        r.head = 0;
        r.errbuf[0] = 0;
        r.body.assign(body);

        r.multi = api->multi_init();
        r.easy = api->easy_init();
        // Stop frees whichever of the two was made.
        if (!r.multi || !r.easy) {
            r.Stop();
            return Fail(ERROR_NOT_ENOUGH_MEMORY);
        }
        CURL* e = r.easy;
        api->easy_setopt(e, CURLOPT_URL, url.c_str());
        api->easy_setopt(e, CURLOPT_ERRORBUFFER, r.errbuf);
        // Keeps libcurl from using signals for its time-outs, which does not go with transfers on
        // several threads.
        api->easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        api->easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // A redirect may not lead to another kind of URL, such as a local file.
        api->easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        api->easy_setopt(e, CURLOPT_FOLLOWLOCATION, r.follow ? 1L : 0L);
        // The eleventh redirect ends the transfer with CURLE_TOO_MANY_REDIRECTS.
        api->easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
        // Sends "/../" and "/./" in the object as given instead of letting libcurl shorten the
        // path.
        api->easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
        api->easy_setopt(e, CURLOPT_BUFFERSIZE, kCurlBufferSize);
        // Every content coding libcurl can undo is asked for and undone, so a body that a
        // server sends compressed (asked or not) is read as the file it is; one it cannot
        // undo fails the transfer instead of passing for the file.
        api->easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        api->easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
        api->easy_setopt(e, CURLOPT_HEADERDATA, &r);
        api->easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
        api->easy_setopt(e, CURLOPT_WRITEDATA, &r);
        api->easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, OnOpenSocket);
        api->easy_setopt(e, CURLOPT_OPENSOCKETDATA, &r);
        api->easy_setopt(e, CURLOPT_CLOSESOCKETFUNCTION, OnCloseSocket);
        api->easy_setopt(e, CURLOPT_CLOSESOCKETDATA, &r);
        api->easy_setopt(e, CURLOPT_PREREQFUNCTION, OnPrerequest);
        api->easy_setopt(e, CURLOPT_PREREQDATA, &r);
        api->easy_setopt(e, CURLOPT_XFERINFOFUNCTION, OnProgress);
        api->easy_setopt(e, CURLOPT_XFERINFODATA, &r);
        // libcurl does not call the progress function unless this is 0, and without it a
        // cancellation would be seen only between the steps of Drive.
        api->easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        api->easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(r.Option(INTERNET_OPTION_CONNECT_TIMEOUT)));
        // Counts from the start to the end of the transfer, so the time a caller takes between its
        // reads uses it up too.
        api->easy_setopt(e, CURLOPT_TIMEOUT_MS, long(r.Option(INTERNET_OPTION_TRANSFER_TIMEOUT)));
        if (!s.agent.empty()) api->easy_setopt(e, CURLOPT_USERAGENT, s.agent.c_str());
        // The third kind, INTERNET_OPEN_TYPE_PRECONFIG, sets nothing here and so leaves libcurl to
        // the proxy variables of the environment.
        if (s.access == INTERNET_OPEN_TYPE_DIRECT) {
            api->easy_setopt(e, CURLOPT_PROXY, "");  // ignore proxies named in the environment
        } else if (s.access == INTERNET_OPEN_TYPE_PROXY) {
            api->easy_setopt(e, CURLOPT_PROXY, s.proxy.c_str());
            if (!s.bypass.empty()) api->easy_setopt(e, CURLOPT_NOPROXY, s.bypass.c_str());
        }
        if (!c.user.empty()) {
            api->easy_setopt(e, CURLOPT_USERNAME, c.user.c_str());
            api->easy_setopt(e, CURLOPT_PASSWORD, c.password.c_str());
            // Lets libcurl choose among the methods the server offers, which it learns from a
            // first answer without credentials.
            api->easy_setopt(e, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
        }
        if (!r.referrer.empty()) api->easy_setopt(e, CURLOPT_REFERER, r.referrer.c_str());
        // Both "HTTP/1.1" and an empty version ask for 1.1.
        api->easy_setopt(e, CURLOPT_HTTP_VERSION,
                         r.version == "HTTP/1.0" ? long(CURL_HTTP_VERSION_1_0) : long(CURL_HTTP_VERSION_1_1));

        // A copy, so that the headers of this send and the defaults added below do not stay with
        // the request.
        std::vector<std::string> headers = r.addedHeaders;
        headers.insert(headers.end(), extraHeaders.begin(), extraHeaders.end());
        // POST and PUT count as having a body even when it is empty, so that a length of 0 is
        // sent. Verbs are compared with their case: "get" goes out as a custom verb.
        const bool withBody = !body.empty() || r.verb == "POST" || r.verb == "PUT";
        if (r.verb == "GET" && !withBody) {
            api->easy_setopt(e, CURLOPT_HTTPGET, 1L);
        } else if (r.verb == "HEAD" && !withBody) {
            // Tells libcurl that no body will follow. Were HEAD sent as a mere custom verb,
            // libcurl would wait for the bytes that Content-Length announces.
            api->easy_setopt(e, CURLOPT_NOBODY, 1L);
        } else {
            // Changes just the word on the request line; the POST option below is what makes
            // libcurl send the data.
            if (r.verb != "POST") api->easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.verb.c_str());
            if (withBody) {
                api->easy_setopt(e, CURLOPT_POST, 1L);
                api->easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r.body.size()));
                api->easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
                // The body goes as given: no content type of libcurl's choosing, no 100-continue.
                if (!HasHeader(headers, "Content-Type")) headers.push_back("Content-Type:");
                if (!HasHeader(headers, "Expect")) headers.push_back("Expect:");
            }
        }
        if (r.flags & INTERNET_FLAG_PRAGMA_NOCACHE) {
            // A header the caller gave wins over these.
            if (!HasHeader(headers, "Pragma")) headers.push_back("Pragma: no-cache");
            if (!HasHeader(headers, "Cache-Control")) headers.push_back("Cache-Control: no-cache");
        }
        for (auto& h : headers) {
            // On failure slist_append returns null and leaves the old list as it was, so the
            // result is held apart until checked and Stop can still free the list. The strings are
            // copied, so the local vector may go.
            curl_slist* next = api->slist_append(r.headerList, h.c_str());
            if (!next) {
                r.Stop();
                return Fail(ERROR_NOT_ENOUGH_MEMORY);
            }
            r.headerList = next;
        }
        // libcurl keeps the pointer and does not copy the list, which is why it lives in the
        // request until Stop.
        if (r.headerList) api->easy_setopt(e, CURLOPT_HTTPHEADER, r.headerList);

        if (api->multi_add_handle(r.multi, e) != CURLM_OK) {
            r.Stop();
            return Fail(ERROR_INTERNET_INTERNAL_ERROR);
        }
        r.lastActivity = Clock::now();
        return true;
    }

    // Runs r's transfer on this thread until ready() holds or the transfer has ended.
    // Returns 0, or the error number of a stall, a cancellation or a libcurl failure.
    uint32_t Drive(Request& r, const std::function<bool()>& ready) {
        // Read once per call, so a change made by a status callback applies from the next wait.
        const auto stallLimit = std::chrono::milliseconds(r.Option(INTERNET_OPTION_RECEIVE_TIMEOUT));
        for (;;) {
            // Asked before anything else, so buffered bytes are served without touching libcurl,
            // even when a cancellation is already requested.
            if (ready() || r.done) return 0;
            if (!r.easy) return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
            if (Aborted()) return ERROR_INTERNET_OPERATION_CANCELLED;
            if (r.paused && r.Available() == 0) {
                // The reader has caught up: let libcurl hand over what it held back.
                r.paused = false;
                r.lastActivity = Clock::now();
                r.api->easy_pause(r.easy, CURLPAUSE_CONT);
                r.Deliver();
                continue;
            }
            int running = 0;
            if (r.api->multi_perform(r.multi, &running) != CURLM_OK) return ERROR_INTERNET_INTERNAL_ERROR;
            int queued = 0;
            // The message is libcurl's and does not outlast the transfer's removal, so the result
            // is copied out at once.
            while (CURLMsg* m = r.api->multi_info_read(r.multi, &queued)) {
                if (m->msg == CURLMSG_DONE && m->easy_handle == r.easy) {
                    r.done = true;
                    r.result = m->data.result;
                }
            }
            r.Deliver();
            if (!r.easy) return ERROR_INTERNET_INCORRECT_HANDLE_STATE;  // closed by a callback
            if (ready() || r.done) return 0;
            if (r.paused) continue;
            if (!r.stallClock && Connected(r)) {
                // Connected, the request not yet sent: a TLS handshake. A server that accepts
                // and then says nothing is a stall, not a slow connect.
                r.stallClock = true;
                r.lastActivity = Clock::now();
            }
            int waitMs = kPollSliceMs;
            if (r.stallClock) {
                auto idle = Clock::now() - r.lastActivity;
                if (idle >= stallLimit) return ERROR_INTERNET_TIMEOUT;
                // With a limit of 30000 ms and 29950 ms of silence this gives 51, and the wait is
                // 51 ms instead of 100. The cast rounds down, and the added 1 keeps the last
                // fraction of a millisecond from becoming a run of zero waits.
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(stallLimit - idle).count() + 1;
                waitMs = int(std::min<long long>(waitMs, left));
            }
            // Returns early when a socket has something to do; otherwise the slice ends, and the
            // loop looks at the abort flag and the stall clock again.
            r.api->multi_poll(r.multi, nullptr, 0, waitMs, nullptr);
        }
    }

    // True once one of the transfer's sockets stands connected at the TCP level (libcurl
    // tells the connect apart from the handshake only when both are done).
    static bool Connected(Request& r) {
        for (curl_socket_t fd : r.openSockets) {
            sockaddr_storage peer{};
            socklen_t length = sizeof peer;
            // While a connect is still under way the socket has no peer and the call fails.
            if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0) return true;
        }
        return false;
    }

    // A stall, a cancellation or a broken transfer: the request is finished and every later
    // read reports the same error.
    bool FailTransfer(Request& r, uint32_t code) {
        std::string text;
        if (code == ERROR_INTERNET_TIMEOUT)
            text = "No data received for " + std::to_string(r.Option(INTERNET_OPTION_RECEIVE_TIMEOUT)) + " ms";
        else if (code == ERROR_INTERNET_OPERATION_CANCELLED)
            text = kCancelledText;
        else if (r.done && r.result != CURLE_OK)
            text = r.FailureText();
        // Frees the transfer at once rather than at closing. Bytes still in the buffer are out of
        // reach from now on, because the reads test stickyError first.
        r.Stop();
        r.stickyError = code;
        r.stickyText = text;
        return Fail(code, text);
    }

    // Waits until r has body bytes or its body has ended; false (with the error) when the
    // transfer failed.
    bool WaitForBody(Request& r) {
        // The order of the tests matters: a recorded failure comes first, then bytes already here,
        // and libcurl is driven only when there are none. True with nothing available is how the
        // callers learn that the body has ended.
        if (r.stickyError) return Fail(r.stickyError, r.stickyText);
        if (!r.sent) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
        if (r.Available() > 0) return true;
        if (r.easy) {
            uint32_t err = Drive(r, [&] { return r.Available() > 0; });
            if (err) return FailTransfer(r, err);
        }
        if (r.Available() > 0) return true;
        // Bytes that came before libcurl reported the failure are handed out first; the error
        // shows when they are used up.
        if (r.done && r.result != CURLE_OK) return FailTransfer(r, MapCurlError(r.result));
        return true;  // the end of the body
    }

    const std::string libraryFile_;
    // Belongs to the instance, so instances made for different files load independently.
    std::once_flag loaded_;
    // Declared before the table: requests still open when an instance ends free their
    // transfers through it.
    std::unique_ptr<const CurlLibrary> library_;
    HandleTable table_;
};

} // namespace

// One shared instance, whose creation is safe when several threads call first; libcurl itself is
// loaded later, on first need.
Internet& LibcurlInternet() {
    // Never destroyed: a worker thread may still be inside a transfer while the program ends.
    static CurlInternet* real = new CurlInternet("libcurl.so.4");
    return *real;
}

// Gives an instance with its own library and handle table, so its handles mean nothing to another
// one. The option defaults and the per-thread error are still shared with the others.
std::unique_ptr<Internet> MakeLibcurlInternet(const std::string& libraryFile) {
    return std::make_unique<CurlInternet>(libraryFile);
}

// Scopes nest: the former flag is put back at the end, so an inner one replaces the outer one for
// its duration. It acts on the thread that makes it, must be destroyed on that thread in reverse
// order, and the flag must outlive it.
InternetAbortScope::InternetAbortScope(const std::atomic<bool>* flag) : previous_(t_abort) { t_abort = flag; }

InternetAbortScope::~InternetAbortScope() { t_abort = previous_; }

} // namespace platform
