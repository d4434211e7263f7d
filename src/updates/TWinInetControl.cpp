#include "updates/TWinInetControl.h"

#include "platform/application.h"
#include "platform/debug.h"
#include "platform/text.h"

#include <QStatusBar>
#include <cstdio>

using namespace platform::inet;

namespace {


// Fills in the first "%s" only, and the inserted host is not scanned again, so a host text
// containing "%s" stays as it is.
std::string Replace(std::string_view pattern, std::string_view host) {
    std::string out(pattern);
    size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, host);
    return out;
}

std::string LinesText(const std::vector<std::string>& lines) {
    std::string text;
    for (auto& l : lines) text += l + "\r\n";
    return text;
}

} // namespace

std::string WinInetStateText(int state, std::string_view host) {
    switch (state) {
    case wsDisconnecting: return Replace("Disconnecting from %s", host);
    case wsNoConnection: return "No connection";
    case wsConnecting: return Replace("Connecting to %s", host);
    case wsConnected: return Replace("Connected to %s", host);
    case wsResolving: return Replace("Resolving name %s", host);
    case wsResolved: return Replace("Resolved name %s", host);
    default: return "Unknown state!  Contact support ...";
    }
}

void DebuggerOutput(std::string_view line) {
    if (platform::DebugOutput()) std::fprintf(stderr, "korrix: %.*s\n", int(line.size()), line.data());
}

std::string ConnectErrorMessage(uint32_t code, std::string_view host, std::string_view user) {
    switch (code) {
    case ERROR_INTERNET_TIMEOUT: return Replace("Connection to %s timed out", host);
    case ERROR_INTERNET_INTERNAL_ERROR: return "Internal WININET error";
    case ERROR_INTERNET_NAME_NOT_RESOLVED: return Replace("Unable to resolve host name '%s'", host);
    case ERROR_INTERNET_INCORRECT_USER_NAME:
        return "Bad user name: '" + std::string(user) + "' connecting to " + std::string(host);
    case ERROR_INTERNET_LOGIN_FAILURE:
    case ERROR_INTERNET_CANNOT_CONNECT: return Replace("Unable to connect to %s", host);
    default: return Replace("General Connection Error to %s", host);
    }
}

void WinInetStatusProc(platform::HINTERNET, std::uintptr_t context, uint32_t status, const void* info,
                       uint32_t infoLength) {
    // The context must be the address of the TWinInetControl subobject itself, as reinterpret_cast
    // adjusts no pointer. The object must outlive the handles opened with it.
    if (context) reinterpret_cast<TWinInetControl*>(context)->StatusCallback(status, info, infoLength);
}

TWinInetControl::TWinInetControl(QObject* owner, platform::Internet* net)
    : QObject(owner), net_(net ? net : &platform::LibcurlInternet()) {}

TWinInetControl::~TWinInetControl() {
    destroying_ = true;
    // When a derived destructor has already disconnected, the handle is 0 and this closes nothing.
    TWinInetControl::Disconnect();
}

// With an open handle the platform's value is returned, not the stored one, and 3 stands in when
// the query fails.
int TWinInetControl::ConnectRetries() const {
    if (!internet_) return connectRetries_;
    uint32_t v = 0;
    if (!Net().QueryOption(internet_, INTERNET_OPTION_CONNECT_RETRIES, v)) return 3;
    return int(v);
}

void TWinInetControl::SetConnectRetries(int value) {
    connectRetries_ = value;
    if (internet_) Net().SetOption(internet_, INTERNET_OPTION_CONNECT_RETRIES, uint32_t(value));
}

int TWinInetControl::ConnectTimeout() const {
    if (!internet_) return connectTimeout_;
    uint32_t v = 0;
    if (!Net().QueryOption(internet_, INTERNET_OPTION_CONNECT_TIMEOUT, v)) return 300000;
    return int(v);
}

void TWinInetControl::SetConnectTimeout(int value) {
    // Zero selects the default of 300000 milliseconds (five minutes), so the stored timeout is
    // never 0 after this call.
    connectTimeout_ = value == 0 ? 300000 : value;
    if (internet_) Net().SetOption(internet_, INTERNET_OPTION_CONNECT_TIMEOUT, uint32_t(connectTimeout_));
}

void TWinInetControl::SetEnableCache(bool value) {
    // The flag is the inverse of the setting: caching is on when the reload flag is absent. A
    // request already open keeps the flags it was opened with.
    if (value) requestFlags_ &= ~INTERNET_FLAG_RELOAD;
    else requestFlags_ |= INTERNET_FLAG_RELOAD;
}

// The access type is read only when Connect opens the internet handle, so a change made while one
// is open waits until that handle has been closed.
void TWinInetControl::SetResolveNames(TResolveNames value) {
    resolveNames_ = value;
    switch (value) {
    case rnLocal: accessType_ = INTERNET_OPEN_TYPE_DIRECT; break;
    case rnPreConfig: accessType_ = INTERNET_OPEN_TYPE_PRECONFIG; break;
    case rnProxy: accessType_ = INTERNET_OPEN_TYPE_PROXY; break;
    }
}

bool TWinInetControl::SetState(TWinInetState newState) {
    if (state_ == newState) return false;
    // Stored before the handler runs, so the handler sees the new state and a nested call with the
    // same state returns false instead of recursing.
    state_ = newState;
    if (OnStateChange) OnStateChange(this, newState);
    if (QuickProgress && QuickStatus) QuickStatus->showMessage(platform::FromAnsi(StateText()));
    return true;
}

std::string TWinInetControl::StateText() const { return WinInetStateText(state_, HostName); }

std::string TWinInetControl::LastResponseText() const {
    std::string text = Net().LastResponseInfo();
    if (text.size() > 1023) text.resize(1023);  // what fits the design's 1024-byte buffer
    return text.empty() ? "No error description available" : text;
}

void TWinInetControl::StatusCallback(uint32_t status, const void*, uint32_t) {
    switch (status) {
    case INTERNET_STATUS_RESOLVING_NAME: SetState(wsResolving); break;
    case INTERNET_STATUS_NAME_RESOLVED: SetState(wsResolved); break;
    case INTERNET_STATUS_CONNECTING_TO_SERVER: SetState(wsConnecting); break;
    case INTERNET_STATUS_CONNECTED_TO_SERVER: SetState(wsConnected); break;
    case INTERNET_STATUS_CLOSING_CONNECTION: SetState(wsDisconnecting); break;
    case INTERNET_STATUS_CONNECTION_CLOSED: SetState(wsNoConnection); break;
    default: {
        const std::string line = "Unhandled status " + std::to_string(status);
        if (OnDebuggerOutput) OnDebuggerOutput(line);
        else DebuggerOutput(line);
        break;
    }
    }
}

void TWinInetControl::RaiseConnectError(uint32_t code) {
    // The state changes even in silent mode, where this function returns normally; the caller must
    // then report the failure through its own result.
    SetState(wsNoConnection);
    if (SilentExceptions) return;
    throw EWinInetError(ConnectErrorMessage(code, HostName, UserName));
}

bool TWinInetControl::Connect() {
    // True means the state was already wsConnected and nothing was touched. False means the handle
    // was prepared, or could not be opened, so callers check internet_ rather than the result.
    if (state_ == wsConnected) return true;
    if (!internet_) {
        const std::string agent = platform::ToAnsi(platform::ApplicationTitle());
        const std::string proxy = resolveNames_ == rnProxy ? ProxyName : std::string();
        internet_ = Net().Open(agent, accessType_, proxy, LinesText(proxyBypassList_), 0);
    }
    if (internet_) Net().SetStatusCallback(internet_, &WinInetStatusProc);
    // Passing the stored values back through the setters pushes them to the handle; without a
    // handle they are merely stored again.
    SetConnectRetries(connectRetries_);
    SetConnectTimeout(connectTimeout_);
    return false;
}

bool TWinInetControl::Disconnect() {
    CloseInternetHandle(internet_);
    if (!destroying_) {
        // SetState returns true only on a change, so disconnecting twice in a row fires
        // OnDisconnected no more than once.
        if (SetState(wsNoConnection) && OnDisconnected) OnDisconnected(this);
    }
    return true;
}

void TWinInetControl::CloseInternetHandle(platform::HINTERNET& handle) {
    if (!handle) return;
    // Cleared first: the close may report status changes that lead back here.
    platform::HINTERNET h = handle;
    handle = 0;
    Net().CloseHandle(h);
}
