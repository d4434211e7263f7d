#pragma once
// The internet seam: a synchronous HTTP client shaped like the WinInet functions the HTTP
// component was designed against (open, connect, open/send request, numeric header query,
// data available, read, URL cracking, last response text, handle closing, a status
// callback), with WinInet's numbers for options, flags, status codes and errors.
//
// The real implementation runs libcurl's multi interface on the calling thread: every
// call blocks until it is done, and status callbacks run on that same thread inside the
// call. libcurl is loaded by the first call that needs it (a request sent, a URL cracked),
// not with the program. A body comes decoded: the request offers every content coding libcurl undoes
// (gzip, deflate, br, zstd), and one the server sends all the same is undone too; an
// unknown or broken coding fails the read with ERROR_INTERNET_DECODING_FAILED.
// Content-Length stays the header as sent (the coded length). A response body is held in
// a bounded buffer (about half a megabyte) and read incrementally, so a large file is
// never held whole in memory. A transfer fails with ERROR_INTERNET_TIMEOUT when it
// receives no byte for the receive time-out (30 s unless changed) once connected (a TLS
// handshake waits no longer for the server than that), or when it has not ended within
// the transfer time-out (15 minutes unless changed; 0: none), however slowly bytes keep
// coming.
//
// Texts are byte strings (Windows-1252 for names, ASCII for addresses). Last error and
// last response text are kept per thread. A handle and its children are used by one
// thread at a time; closing a handle closes its children first.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// An open handle: 0 means none. Values are never reused within one run.
using HINTERNET = std::uintptr_t;

// The numbers of the platform API.
namespace inet {
// Access types of Open.
constexpr uint32_t INTERNET_OPEN_TYPE_PRECONFIG = 0;
constexpr uint32_t INTERNET_OPEN_TYPE_DIRECT = 1;
constexpr uint32_t INTERNET_OPEN_TYPE_PROXY = 3;

// Services of Connect.
constexpr uint32_t INTERNET_SERVICE_HTTP = 3;

// Request flags of OpenRequest.
constexpr uint32_t INTERNET_FLAG_RELOAD = 0x80000000u;          // fetch from the origin; sends no-cache
constexpr uint32_t INTERNET_FLAG_SECURE = 0x00800000u;          // https
constexpr uint32_t INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000u; // do not follow 3xx
constexpr uint32_t INTERNET_FLAG_PRAGMA_NOCACHE = 0x00000100u;  // sends "Pragma: no-cache"

// Options of SetOption / QueryOption (4-byte values, milliseconds for times).
constexpr uint32_t INTERNET_OPTION_CONNECT_TIMEOUT = 2;
constexpr uint32_t INTERNET_OPTION_CONNECT_RETRIES = 3;  // addresses tried per connect
constexpr uint32_t INTERNET_OPTION_RECEIVE_TIMEOUT = 6;  // longest wait for the next byte
constexpr uint32_t INTERNET_OPTION_READ_BUFFER_SIZE = 12;
// This seam's own: the longest one transfer may take as a whole, from the send to the
// end of its body (connect, handshake, headers, redirects and body together).
constexpr uint32_t INTERNET_OPTION_TRANSFER_TIMEOUT = 0x4B01;

// Status codes handed to the status callback.
constexpr uint32_t INTERNET_STATUS_RESOLVING_NAME = 10;
constexpr uint32_t INTERNET_STATUS_NAME_RESOLVED = 11;
constexpr uint32_t INTERNET_STATUS_CONNECTING_TO_SERVER = 20;
constexpr uint32_t INTERNET_STATUS_CONNECTED_TO_SERVER = 21;
constexpr uint32_t INTERNET_STATUS_SENDING_REQUEST = 30;
constexpr uint32_t INTERNET_STATUS_REQUEST_SENT = 31;
constexpr uint32_t INTERNET_STATUS_RECEIVING_RESPONSE = 40;
constexpr uint32_t INTERNET_STATUS_RESPONSE_RECEIVED = 41;
constexpr uint32_t INTERNET_STATUS_CLOSING_CONNECTION = 50;
constexpr uint32_t INTERNET_STATUS_CONNECTION_CLOSED = 51;

// Header queries of QueryInfo.
constexpr uint32_t HTTP_QUERY_CONTENT_TYPE = 1;
constexpr uint32_t HTTP_QUERY_CONTENT_LENGTH = 5;
constexpr uint32_t HTTP_QUERY_DATE = 9;
constexpr uint32_t HTTP_QUERY_LAST_MODIFIED = 11;
constexpr uint32_t HTTP_QUERY_STATUS_CODE = 19;
constexpr uint32_t HTTP_QUERY_STATUS_TEXT = 20;
constexpr uint32_t HTTP_QUERY_RAW_HEADERS_CRLF = 22;
constexpr uint32_t HTTP_QUERY_ETAG = 54;
constexpr uint32_t HTTP_QUERY_FLAG_NUMBER = 0x20000000u;

// URL schemes of CrackUrl.
constexpr int INTERNET_SCHEME_UNKNOWN = -1;
constexpr int INTERNET_SCHEME_FTP = 1;
constexpr int INTERNET_SCHEME_GOPHER = 2;
constexpr int INTERNET_SCHEME_HTTP = 3;
constexpr int INTERNET_SCHEME_HTTPS = 4;
constexpr int INTERNET_SCHEME_FILE = 5;

// Error numbers of LastError.
constexpr uint32_t ERROR_INVALID_HANDLE = 6;
constexpr uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
constexpr uint32_t ERROR_INTERNET_TIMEOUT = 12002;
constexpr uint32_t ERROR_INTERNET_INTERNAL_ERROR = 12004;
constexpr uint32_t ERROR_INTERNET_INVALID_URL = 12005;
constexpr uint32_t ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006;
constexpr uint32_t ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
constexpr uint32_t ERROR_INTERNET_INVALID_OPTION = 12009;
constexpr uint32_t ERROR_INTERNET_INCORRECT_USER_NAME = 12013;
constexpr uint32_t ERROR_INTERNET_LOGIN_FAILURE = 12015;
constexpr uint32_t ERROR_INTERNET_OPERATION_CANCELLED = 12017;
constexpr uint32_t ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
constexpr uint32_t ERROR_INTERNET_INCORRECT_HANDLE_STATE = 12019;
constexpr uint32_t ERROR_INTERNET_CANNOT_CONNECT = 12029;
constexpr uint32_t ERROR_INTERNET_CONNECTION_ABORTED = 12030;
constexpr uint32_t ERROR_INTERNET_CONNECTION_RESET = 12031;
constexpr uint32_t ERROR_INTERNET_INVALID_CA = 12045;
constexpr uint32_t ERROR_HTTP_HEADER_NOT_FOUND = 12150;
constexpr uint32_t ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
constexpr uint32_t ERROR_HTTP_INVALID_HEADER = 12153;
constexpr uint32_t ERROR_HTTP_INVALID_QUERY_REQUEST = 12154;
constexpr uint32_t ERROR_HTTP_REDIRECT_FAILED = 12156;
constexpr uint32_t ERROR_INTERNET_SECURITY_CHANNEL_ERROR = 12157;
constexpr uint32_t ERROR_INTERNET_DECODING_FAILED = 12175;
} // namespace inet

// The status callback: handle, the context given when it was opened, the status code and
// its information (a host or address text for 10, 11, 20, 21; none otherwise).
using StatusCallback = void (*)(HINTERNET handle, std::uintptr_t context, uint32_t status,
                                const void* info, uint32_t infoLength);

// The parts of a URL; a part that is absent is empty (port 0 when the scheme has none).
struct UrlComponents {
    int scheme = inet::INTERNET_SCHEME_UNKNOWN;
    std::string schemeName;
    std::string host;
    uint16_t port = 0;  // the named port, else the scheme's default
    std::string user;
    std::string password;
    std::string path;   // from the first '/' after the host, without query and fragment
    std::string extra;  // "?query" and/or "#fragment"
};

class Internet {
public:
    virtual ~Internet() = default;

    // The root handle; 0 on failure. proxy is used with INTERNET_OPEN_TYPE_PROXY only;
    // bypass lists hosts (separated by ';', ',', spaces or line breaks) that skip it.
    virtual HINTERNET Open(std::string_view agent, uint32_t accessType, std::string_view proxy,
                           std::string_view bypass, uint32_t flags) = 0;

    // Sets the callback of handle and of the handles opened under it later; returns the
    // previous one. Fails (nullptr, last error ERROR_INVALID_HANDLE) for an unknown handle.
    virtual StatusCallback SetStatusCallback(HINTERNET handle, StatusCallback callback) = 0;

    // A 4-byte option of a handle (handle 0 = the process default); children inherit it.
    virtual bool SetOption(HINTERNET handle, uint32_t option, uint32_t value) = 0;
    virtual bool QueryOption(HINTERNET handle, uint32_t option, uint32_t& value) = 0;

    // A connection to host:port (0 = the scheme's default) under an internet handle. Only
    // records the server: the network is first reached by SendRequest.
    virtual HINTERNET Connect(HINTERNET internet, std::string_view host, uint16_t port,
                              std::string_view user, std::string_view password, uint32_t service,
                              uint32_t flags, std::uintptr_t context) = 0;

    // A request for object (a path with an optional query) on a connection. An empty verb
    // means GET; an empty version means HTTP/1.1.
    virtual HINTERNET OpenRequest(HINTERNET connection, std::string_view verb, std::string_view object,
                                  std::string_view version, std::string_view referrer, uint32_t flags,
                                  std::uintptr_t context) = 0;

    // Adds "Name: value" lines (separated by CR LF) to the request's headers.
    virtual bool AddRequestHeaders(HINTERNET request, std::string_view headers, uint32_t modifiers) = 0;

    // Sends the request with further header lines and a body, and waits for the response
    // headers (following redirects unless the request says otherwise).
    virtual bool SendRequest(HINTERNET request, std::string_view headers, std::string_view body) = 0;

    // One response header. With HTTP_QUERY_FLAG_NUMBER the value is a decimal number written
    // as 4 bytes (bufferLength must be at least 4); without it, text into buffer with
    // bufferLength set to its length (on ERROR_INSUFFICIENT_BUFFER, to the length needed).
    virtual bool QueryInfo(HINTERNET request, uint32_t infoLevel, void* buffer, uint32_t& bufferLength,
                           uint32_t& index) = 0;

    // Waits until body bytes can be read or the body has ended; available is 0 at the end.
    virtual bool QueryDataAvailable(HINTERNET request, uint32_t& available) = 0;

    // Reads up to toRead body bytes, waiting for at least one; read = 0 at the end of the body.
    // A body cut short, a reset, a stall or a cancellation fails (the next calls fail too).
    virtual bool ReadFile(HINTERNET request, char* buffer, uint32_t toRead, uint32_t& read) = 0;

    // Splits an absolute URL; fails with ERROR_INTERNET_INVALID_URL when it cannot.
    virtual bool CrackUrl(std::string_view url, UrlComponents& parts) = 0;

    // The text that describes the calling thread's last failure (the library's message or
    // the server's), empty when there is none.
    virtual std::string LastResponseInfo() = 0;

    // The error number of the calling thread's last failed call.
    virtual uint32_t LastError() = 0;

    // Closes a handle and everything opened under it; a transfer in progress ends.
    virtual bool CloseHandle(HINTERNET handle) = 0;
};

// The libcurl implementation, shared by the whole program (safe from any thread, one
// handle at a time). Components take an Internet to use, this one by default.
Internet& LibcurlInternet();

// A libcurl implementation of its own, loading the library from libraryFile (a name the
// dynamic loader looks up, or a path) when a call first needs it. When the library cannot
// be loaded or lacks a function, SendRequest and CrackUrl fail with
// ERROR_INTERNET_INTERNAL_ERROR and the loader's message as the last response text; the
// calls that only keep handles and options work. LibcurlInternet is this for "libcurl.so.4".
std::unique_ptr<Internet> MakeLibcurlInternet(const std::string& libraryFile);

// While an InternetAbortScope is alive on a thread, the libcurl implementation's blocking
// calls on that thread watch *flag and fail with ERROR_INTERNET_OPERATION_CANCELLED within
// a tenth of a second of it becoming true. Scopes nest; the innermost one counts.
class InternetAbortScope {
public:
    explicit InternetAbortScope(const std::atomic<bool>* flag);
    ~InternetAbortScope();
    InternetAbortScope(const InternetAbortScope&) = delete;
    InternetAbortScope& operator=(const InternetAbortScope&) = delete;

private:
    const std::atomic<bool>* previous_;
};

} // namespace platform
