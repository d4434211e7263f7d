#pragma once
// TWinInetControl: the base of the HTTP component. Owns the root handle of the internet
// seam (platform/internet.h), keeps a connection state fed by the seam's status
// notifications, and turns the seam's error numbers into EWinInetError with English
// messages. Texts are Windows-1252 byte strings. Not thread-safe: one thread at a time.
#include "platform/errors.h"
#include "platform/internet.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QStatusBar;
class QProgressBar;

// A failure of the internet platform (a connect, a body read).
class EWinInetError : public platform::KorrixError {
public:
    using platform::KorrixError::KorrixError;
};

enum TWinInetState : int {
    wsDisconnecting = 0,
    wsNoConnection = 1,
    wsConnecting = 2,
    wsConnected = 3,
    wsResolving = 4,
    wsResolved = 5,
};

enum TResolveNames { rnLocal, rnPreConfig, rnProxy };

// The text of a connection state with "%s" replaced by host.
std::string WinInetStateText(int state, std::string_view host);

// The default "debugger output": stderr when KORRIX_DEBUG=1, else nowhere.
void DebuggerOutput(std::string_view line);

class TWinInetControl : public QObject {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* sender)>;
    using TStateChangeEvent = std::function<void(QObject* sender, TWinInetState newState)>;

    // Sets the defaults; makes no platform call. Every call goes to net (not owned, must
    // outlive the control); nullptr is libcurl's (platform::LibcurlInternet).
    explicit TWinInetControl(QObject* owner = nullptr, platform::Internet* net = nullptr);
    // Disconnects (closing the internet handle); a control that never connected makes no call.
    ~TWinInetControl() override;

    // Connect retries; with a handle open, read from and written to the platform
    // (a failed read gives 3).
    int ConnectRetries() const;
    void SetConnectRetries(int value);
    // Connect time-out in milliseconds; storing 0 stores 300000. With a handle open, read
    // from and written to the platform (a failed read gives 300000).
    int ConnectTimeout() const;
    void SetConnectTimeout(int value);
    // False keeps the reload flag set in the request flags.
    bool EnableCache() const { return (requestFlags_ & platform::inet::INTERNET_FLAG_RELOAD) == 0; }
    void SetEnableCache(bool value);
    // How names are resolved: takes effect when the next internet handle is opened.
    TResolveNames ResolveNames() const { return resolveNames_; }
    void SetResolveNames(TResolveNames value);
    // The bypass list, one host per line.
    const std::vector<std::string>& ProxyBypassList() const { return proxyBypassList_; }
    void SetProxyBypassList(const std::vector<std::string>& lines) { proxyBypassList_ = lines; }

    std::string HostName;
    std::string UserName;
    std::string Password;
    int Port = 0;
    std::string ProxyName;
    bool QuickProgress = false;
    QProgressBar* QuickProgressMinor = nullptr;
    QStatusBar* QuickStatus = nullptr;
    // True: failures give a false result; false: they raise.
    bool SilentExceptions = true;

    TNotifyEvent OnConnected;
    TNotifyEvent OnDisconnected;
    TStateChangeEvent OnStateChange;
    // Where this control's debugger output goes (a status it does not handle); when empty,
    // DebuggerOutput.
    std::function<void(std::string_view line)> OnDebuggerOutput;

    TWinInetState State() const { return state_; }
    // The access type handed to the platform (0 preconfigured, 1 direct, 3 proxy).
    uint32_t AccessType() const { return accessType_; }
    // The request flags handed to every request (initially the reload flag only).
    uint32_t RequestFlags() const { return requestFlags_; }
    platform::HINTERNET InternetHandle() const { return internet_; }

    // Changes the state; false when it already was newState. Fires OnStateChange and,
    // with QuickProgress, writes StateText into QuickStatus.
    bool SetState(TWinInetState newState);
    // The text of the current state.
    std::string StateText() const;
    // The platform's description of this thread's last failure, or
    // "No error description available".
    std::string LastResponseText() const;

    // Maps a platform status code to a state (10, 11, 20, 21, 50, 51); any other code only
    // writes "Unhandled status <code>" to the debugger output.
    virtual void StatusCallback(uint32_t status, const void* info, uint32_t infoLength);
    // Sets wsNoConnection; unless SilentExceptions, raises EWinInetError for code.
    virtual void RaiseConnectError(uint32_t code);
    // Opens the internet handle when none is open, registers the status callback and
    // re-applies the connect options. True only when already connected.
    virtual bool Connect();
    // Closes the internet handle; sets wsNoConnection (firing OnDisconnected when that is a
    // change) unless being destroyed. Returns true.
    virtual bool Disconnect();
    // Shows the progress of a transfer in QuickProgressMinor.
    virtual void UpdateQuickProgress() = 0;

protected:
    // Hands a set handle to the platform's close and clears it; a clear handle is left alone.
    void CloseInternetHandle(platform::HINTERNET& handle);
    platform::Internet& Net() const { return *net_; }
    // The context value that leads the status callback back to this component.
    std::uintptr_t Context() { return reinterpret_cast<std::uintptr_t>(this); }

    platform::HINTERNET internet_ = 0;
    uint32_t requestFlags_ = platform::inet::INTERNET_FLAG_RELOAD;
    bool destroying_ = false;

private:
    platform::Internet* net_;
    int connectRetries_ = 3;
    int connectTimeout_ = 300000;
    TResolveNames resolveNames_ = rnLocal;
    uint32_t accessType_ = platform::inet::INTERNET_OPEN_TYPE_DIRECT;
    std::vector<std::string> proxyBypassList_;
    TWinInetState state_ = wsNoConnection;
};

// The one status callback registered with the platform: forwards to the component whose
// address is the context value.
void WinInetStatusProc(platform::HINTERNET handle, std::uintptr_t context, uint32_t status, const void* info,
                       uint32_t infoLength);

// The message of a failed connect with platform error code (HostName, UserName inserted).
std::string ConnectErrorMessage(uint32_t code, std::string_view host, std::string_view user);
