#include "updates/TSimpleHTTP.h"

#include "platform/text.h"

#include <QIODevice>
#include <QProgressBar>
#include <algorithm>

using namespace platform::inet;

namespace {

std::string LinesText(const std::vector<std::string>& lines) {
    std::string text;
    for (auto& l : lines) text += l + "\r\n";
    return text;
}

std::string ErrorText(uint32_t code, const std::string& description) {
    return "Error " + std::to_string(code) + " (" + description + ")";
}

} // namespace

// Half to even means 1 of 8 bytes (12.5) gives 12, because the remainder is exactly half and 12 is
// even, while 3 of 8 (37.5) gives 38. An unknown length arrives as 0 and shows 0.
int QuickProgressPercent(int64_t bytes, int64_t contentLength) {
    if (contentLength < 1) return 0;
    if (bytes <= 0) return 0;
    if (bytes >= contentLength) return 100;
    const int64_t scaled = bytes * 100;
    int64_t q = scaled / contentLength;
    const int64_t r = scaled % contentLength;
    if (2 * r > contentLength || (2 * r == contentLength && (q & 1))) ++q;
    return int(q);
}

uint32_t THTTPHeaderInfo::QueryNumber(uint32_t index) {
    if (!owner_.request_) return 0;
    uint32_t number = 0;
    uint32_t length = 4;
    uint32_t headerIndex = 0;
    if (owner_.Net().QueryInfo(owner_.request_, index | HTTP_QUERY_FLAG_NUMBER, &number, length, headerIndex))
        return number;
    if (owner_.SilentExceptions) return 0;
    const uint32_t code = owner_.Net().LastError();
    throw ESimpleHTTPError(ErrorText(code, owner_.LastResponseText()) + " querying HTTP response header");
}

std::string THTTPHeaderInfo::QueryText(uint32_t index, uint32_t maxLength) {
    if (!owner_.request_) return std::string();
    std::string text(size_t(maxLength) + 1, '\0');
    uint32_t length = maxLength + 1;
    uint32_t headerIndex = 0;
    if (!owner_.Net().QueryInfo(owner_.request_, index, text.data(), length, headerIndex)) return std::string();
    text.resize(std::min<size_t>(length, maxLength));
    return text;
}

TSimpleHTTP::TSimpleHTTP(QObject* owner, platform::Internet* net)
    : TWinInetControl(owner, net), headerInfo_(std::make_unique<THTTPHeaderInfo>(*this)) {
    SilentExceptions = false;
    Port = 80;
}

TSimpleHTTP::~TSimpleHTTP() {
    // Set before disconnecting so that the base's Disconnect neither changes the state nor fires
    // OnDisconnected on a half-destroyed object. The request and connection must be closed here,
    // as the base destructor knows only the internet handle.
    destroying_ = true;
    TSimpleHTTP::Disconnect();
}

void TSimpleHTTP::SetBlockSize(int value) {
    blockSize_ = value;
    Net().SetOption(internet_, INTERNET_OPTION_READ_BUFFER_SIZE, uint32_t(value));
}

void TSimpleHTTP::SetEnableSSL(bool value) {
    if (value) requestFlags_ |= INTERNET_FLAG_SECURE;
    else requestFlags_ &= ~INTERNET_FLAG_SECURE;
}

bool TSimpleHTTP::CrackURL(std::string& url) {
    if (url.find("://") == std::string::npos) return false;
    platform::UrlComponents parts;
    if (!Net().CrackUrl(url, parts)) {
        if (SilentExceptions) return false;
        const uint32_t code = Net().LastError();
        throw ESimpleHTTPError(ErrorText(code, LastResponseText()) + " cracking URL " + url);
    }
    Port = parts.port;
    if (parts.scheme == INTERNET_SCHEME_HTTP) SetEnableSSL(false);
    else if (parts.scheme == INTERNET_SCHEME_HTTPS) SetEnableSSL(true);
    if (!parts.host.empty()) HostName = parts.host;
    if (!parts.user.empty()) UserName = parts.user;
    if (!parts.password.empty()) Password = parts.password;
    if (!parts.path.empty()) url = parts.path + parts.extra;
    return true;
}

bool TSimpleHTTP::Connect() {
    const bool wasConnected = TWinInetControl::Connect();
    CloseInternetHandle(connection_);
    if (internet_)
        connection_ = Net().Connect(internet_, HostName, uint16_t(Port), UserName, Password, INTERNET_SERVICE_HTTP, 0,
                                    Context());
    // Read straight after the attempt, because closing the internet handle below may replace the
    // last error.
    const uint32_t code = Net().LastError();
    if (connection_) return true;
    // Dropping the internet handle too makes the next Connect open a fresh one with the access
    // type and proxy then set.
    CloseInternetHandle(internet_);
    RaiseConnectError(code);
    return wasConnected;
}

bool TSimpleHTTP::Disconnect() {
    try {
        // Closed from the innermost handle outwards. The catch below also keeps a handler's
        // std::exception from escaping the destructor.
        CloseInternetHandle(request_);
        CloseInternetHandle(connection_);
        return TWinInetControl::Disconnect();
    } catch (const std::exception&) {
        // A state-change handler that raised while the handles closed: reported as false.
        return false;
    }
}

bool TSimpleHTTP::OpenRequest(std::string object, const std::string& verb) {
    // Kept before CrackURL shortens object, so that a read error names the address as the caller
    // gave it.
    lastUrl_ = object;
    CloseInternetHandle(request_);
    // The result is not needed: a plain path returns false and is requested from the current
    // HostName and Port.
    CrackURL(object);
    Connect();
    // Not examined here: a request that could not be opened fails at the send.
    request_ = Net().OpenRequest(connection_, verb, object, "", Referrer, requestFlags_, Context());
    const std::string headers = LinesText(optionalHeaders_);
    if (!headers.empty() && !Net().AddRequestHeaders(request_, headers, 0) && !SilentExceptions) {
        const uint32_t code = Net().LastError();
        throw ESimpleHTTPError(ErrorText(code, LastResponseText()) + " adding post headers");
    }
    return SendRequest(verb);
}

bool TSimpleHTTP::SendRequest(const std::string& verb) {
    std::string body;
    if (verb == "POST" || verb == "PUT") {
        body = LinesText(postData_);
        // LinesText ends each line with CR LF, but the body only separates them: "a=1" and "b=2"
        // are sent as "a=1\r\nb=2".
        if (body.size() >= 2) body.resize(body.size() - 2);
    }
    const bool sent = Net().SendRequest(request_, "", body);
    // Taken before any handler runs, so the message describes this send.
    const std::string description = sent ? std::string() : LastResponseText();
    if (sent && OnConnected) OnConnected(this);
    SetState(wsConnected);
    if (sent) return true;
    if (SilentExceptions) return false;
    throw ESimpleHTTPError("Unable to send request to " + HostName + " (" + description + ")");
}

bool TSimpleHTTP::ReadToStream(QIODevice& stream) {
    std::unique_ptr<char[]> buffer(new char[kReadBufferSize]);
    progress_ = THTTPProgressInfo();
    try {
        progress_.ContentLength = headerInfo_->QueryNumber(HTTP_QUERY_CONTENT_LENGTH);
    } catch (const ESimpleHTTPError&) {
        // A missing or unreadable Content-Length means "unknown": the body is copied anyway.
        progress_.ContentLength = 0;
    }
    // The copy overwrites from the start and does not truncate, so the caller supplies an empty
    // stream when it needs exactly the body.
    stream.seek(0);
    // A block size below 1 would read nothing and end the copy early; above the buffer it
    // would overrun it.
    const uint32_t block = uint32_t(std::clamp(blockSize_, 1, kReadBufferSize));
    uint32_t available = 0;
    for (;;) {
        uint32_t now = 0;
        // The smaller of this count and the block size is requested: 20000 available with a block
        // of 8192 asks for 8192. A count of 0 asks for nothing, and the empty read ends the loop.
        if (Net().QueryDataAvailable(request_, now)) available = now;
        const uint32_t want = std::min(block, available);
        uint32_t got = 0;
        if (!Net().ReadFile(request_, buffer.get(), want, got)) {
            const uint32_t code = Net().LastError();
            throw EWinInetError(ErrorText(code, LastResponseText()) + " reading URL " + lastUrl_);
        }
        got = std::min(got, want);
        if (got > 0 && stream.write(buffer.get(), got) != qint64(got)) throw platform::FileError("Stream write error");
        progress_.BytesReceived += got;
        // Runs after the block is in the stream, and once more for the final empty read. An
        // exception thrown by the handler stops the transfer and reaches Get's caller, which is
        // how TDownload enforces its size limit.
        if (OnTransferProgress) OnTransferProgress(this, progress_);
        if (QuickProgress) UpdateQuickProgress();
        if (got == 0) break;
    }
    return true;
}

bool TSimpleHTTP::Get(const std::string& url, QIODevice& stream) {
    bool ok = false;
    try {
        // A request that failed silently has no body to read.
        ok = OpenRequest(url, "") && ReadToStream(stream);
    } catch (...) {
        // Leaving wsConnected matters for reuse: the base's Connect returns early in that state
        // and would skip preparing the handle.
        SetState(wsNoConnection);
        throw;
    }
    SetState(wsNoConnection);
    return ok;
}

void TSimpleHTTP::UpdateQuickProgress() {
    if (!QuickProgressMinor) return;
    QuickProgressMinor->setMaximum(100);
    QuickProgressMinor->setValue(QuickProgressPercent(progress_.BytesReceived, progress_.ContentLength));
}
