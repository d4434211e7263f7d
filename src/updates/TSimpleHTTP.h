#pragma once
// TSimpleHTTP: the HTTP client of the update download, built on TWinInetControl. Splits
// full URLs, sends one request at a time and copies the response body into a stream
// block by block with progress. The status code is not examined: an error page is a body
// like any other. Not thread-safe: one thread at a time.
#include "updates/TWinInetControl.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QIODevice;
class TSimpleHTTP;

// A failure of a request step (URL splitting, headers, sending, a header query).
class ESimpleHTTPError : public platform::KorrixError {
public:
    using platform::KorrixError::KorrixError;
};

// The progress of the body being copied.
struct THTTPProgressInfo {
    // Body bytes copied into the stream so far in the current transfer.
    int64_t BytesReceived = 0;
    // The length the Content-Length header announced; 0 when it is missing or unreadable.
    int64_t ContentLength = 0;
};

// Answers numeric response-header queries for one TSimpleHTTP.
class THTTPHeaderInfo {
public:
    explicit THTTPHeaderInfo(TSimpleHTTP& owner) : owner_(owner) {}
    // Header index (HTTP_QUERY_*) of the current response as a number; 0 without a request.
    // A failed query raises ESimpleHTTPError unless the owner's SilentExceptions is on
    // (then it gives 0).
    uint32_t QueryNumber(uint32_t index);
    // Header index of the current response as text, at most maxLength bytes; empty when
    // there is no request, no such header, or a longer one. Never raises.
    std::string QueryText(uint32_t index, uint32_t maxLength = 1024);

private:
    TSimpleHTTP& owner_;
};

// The percentage QuickProgressMinor shows: 0 when contentLength < 1, else
// bytes * 100 / contentLength rounded half to even, kept within 0..100.
int QuickProgressPercent(int64_t bytes, int64_t contentLength);

class TSimpleHTTP : public TWinInetControl {
    Q_OBJECT
public:
    using TProgressEvent = std::function<void(QObject* sender, THTTPProgressInfo& progress)>;

    // The base's defaults, with SilentExceptions false and Port 80; calls go to net as the
    // base's do.
    explicit TSimpleHTTP(QObject* owner = nullptr, platform::Internet* net = nullptr);
    // Disconnects (request, connection, internet handle).
    ~TSimpleHTTP() override;

    // The largest number of bytes asked for in one read; also handed to the platform as the
    // read buffer size (its result ignored).
    int BlockSize() const { return blockSize_; }
    void SetBlockSize(int value);
    // True adds the secure flag (https) to the request flags; false removes it.
    bool EnableSSL() const { return (requestFlags_ & platform::inet::INTERNET_FLAG_SECURE) != 0; }
    void SetEnableSSL(bool value);
    // Extra request headers and the POST/PUT body, one line each.
    const std::vector<std::string>& OptionalHeaders() const { return optionalHeaders_; }
    void SetOptionalHeaders(const std::vector<std::string>& lines) { optionalHeaders_ = lines; }
    const std::vector<std::string>& PostData() const { return postData_; }
    void SetPostData(const std::vector<std::string>& lines) { postData_ = lines; }

    bool UseSSL = false;  // stored only
    std::string Referrer;
    TProgressEvent OnTransferProgress;

    // Downloads URL (a full address, or a path on HostName:Port) into stream. The state is
    // wsNoConnection afterwards whatever happens; errors pass to the caller. With
    // SilentExceptions, false when the request could not be sent.
    bool Get(const std::string& url, QIODevice& stream);
    // Replaces the request: splits Object when it is a full URL, connects, opens the request
    // (empty verb = GET), adds OptionalHeaders and sends.
    bool OpenRequest(std::string object, const std::string& verb);
    // Sends the open request; POST and PUT carry PostData's lines joined with CR LF.
    bool SendRequest(const std::string& verb);
    // Copies the response body into stream from its start, BlockSize bytes at most per read,
    // firing OnTransferProgress after every block. A failed read raises EWinInetError.
    bool ReadToStream(QIODevice& stream);
    // When url contains "://": sets Port, EnableSSL (http/https), HostName, UserName,
    // Password from it and leaves the path and extra part in url. False otherwise.
    bool CrackURL(std::string& url);

    // Opens a new connection under the base's internet handle; false when it fails silently.
    bool Connect() override;
    // Closes request, connection and internet handle; false when something raised.
    bool Disconnect() override;
    void UpdateQuickProgress() override;

    const THTTPProgressInfo& ProgressInfo() const { return progress_; }
    THTTPHeaderInfo& HeaderInfo() { return *headerInfo_; }
    platform::HINTERNET ConnectionHandle() const { return connection_; }
    platform::HINTERNET RequestHandle() const { return request_; }

    // The size of the read buffer of one transfer; no read asks for more.
    static constexpr int kReadBufferSize = 262145;

private:
    friend class THTTPHeaderInfo;

    int blockSize_ = 8192;
    std::vector<std::string> optionalHeaders_;
    std::vector<std::string> postData_;
    platform::HINTERNET connection_ = 0;
    platform::HINTERNET request_ = 0;
    std::unique_ptr<THTTPHeaderInfo> headerInfo_;
    THTTPProgressInfo progress_;
    std::string lastUrl_;
};
