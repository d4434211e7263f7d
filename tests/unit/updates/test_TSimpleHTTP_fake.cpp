// TWinInetControl and TSimpleHTTP against a scripted internet seam: defaults, the state
// machine, the platform calls of a transfer, and every failure message.
#include "FakeInternet.h"
#include "TestApp.h"
#include "platform/text.h"
#include "updates/TSimpleHTTP.h"

#include <QApplication>
#include <QBuffer>
#include <QProgressBar>
#include <QStatusBar>
#include <gtest/gtest.h>

using namespace platform::inet;

namespace {

struct BaseControl : TWinInetControl {
    explicit BaseControl(platform::Internet* net = nullptr) : TWinInetControl(nullptr, net) {}
    void UpdateQuickProgress() override {}
};

// Collects the debugger output lines of a control.
struct DebugLines {
    std::vector<std::string> lines;
    explicit DebugLines(TWinInetControl& control) {
        control.OnDebuggerOutput = [this](std::string_view l) { lines.emplace_back(l); };
    }
};

std::vector<std::string> CallsStartingWith(const FakeInternet& net, const std::string& prefix) {
    std::vector<std::string> out;
    for (auto& c : net.calls)
        if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
}

} // namespace

TEST(WinInetControl, DefaultsOfBothClasses) {
    BaseControl base;
    TSimpleHTTP http;
    struct Row {
        const char* what;
        std::function<long long(TWinInetControl&)> get;
        long long base, http;
    } rows[] = {
        {"ConnectRetries", [](TWinInetControl& c) { return c.ConnectRetries(); }, 3, 3},
        {"ConnectTimeout", [](TWinInetControl& c) { return c.ConnectTimeout(); }, 300000, 300000},
        {"EnableCache", [](TWinInetControl& c) { return c.EnableCache(); }, 0, 0},
        {"Port", [](TWinInetControl& c) { return c.Port; }, 0, 80},
        {"SilentExceptions", [](TWinInetControl& c) { return c.SilentExceptions; }, 1, 0},
        {"ResolveNames", [](TWinInetControl& c) { return c.ResolveNames(); }, rnLocal, rnLocal},
        {"AccessType", [](TWinInetControl& c) { return c.AccessType(); }, 1, 1},
        {"RequestFlags", [](TWinInetControl& c) { return c.RequestFlags(); }, 0x80000000LL, 0x80000000LL},
        {"State", [](TWinInetControl& c) { return c.State(); }, wsNoConnection, wsNoConnection},
        {"QuickProgress", [](TWinInetControl& c) { return c.QuickProgress; }, 0, 0},
        {"HostName empty", [](TWinInetControl& c) { return c.HostName.empty(); }, 1, 1},
        {"no handle", [](TWinInetControl& c) { return c.InternetHandle(); }, 0, 0},
    };
    for (auto& r : rows) {
        EXPECT_EQ(r.get(base), r.base) << r.what;
        EXPECT_EQ(r.get(http), r.http) << r.what;
    }
    EXPECT_EQ(http.BlockSize(), 8192);
    EXPECT_FALSE(http.EnableSSL());
    EXPECT_FALSE(http.UseSSL);
    EXPECT_TRUE(http.OptionalHeaders().empty());
    EXPECT_TRUE(http.PostData().empty());
    EXPECT_TRUE(http.Referrer.empty());
}

TEST(WinInetControl, PropertyWritersWithoutHandle) {
    FakeInternet net;
    TSimpleHTTP http(nullptr, &net);
    http.SetConnectTimeout(0);
    EXPECT_EQ(http.ConnectTimeout(), 300000);
    http.SetConnectTimeout(1500);
    EXPECT_EQ(http.ConnectTimeout(), 1500);
    http.SetConnectRetries(7);
    EXPECT_EQ(http.ConnectRetries(), 7);

    http.SetEnableCache(true);
    EXPECT_EQ(http.RequestFlags(), 0u);
    http.SetEnableSSL(true);
    EXPECT_EQ(http.RequestFlags(), INTERNET_FLAG_SECURE);
    http.SetEnableCache(false);
    EXPECT_EQ(http.RequestFlags(), INTERNET_FLAG_SECURE | INTERNET_FLAG_RELOAD);
    http.SetEnableSSL(false);
    EXPECT_EQ(http.RequestFlags(), INTERNET_FLAG_RELOAD);

    struct {
        TResolveNames names;
        uint32_t access;
    } access[] = {{rnPreConfig, 0}, {rnProxy, 3}, {rnLocal, 1}};
    for (auto& a : access) {
        http.SetResolveNames(a.names);
        EXPECT_EQ(http.AccessType(), a.access);
    }
    // Only the block size reaches the platform before a connect, on the (absent) handle.
    http.SetBlockSize(4096);
    EXPECT_EQ(http.BlockSize(), 4096);
    EXPECT_EQ(net.calls, std::vector<std::string>({"SetOption 0 12=4096"}));
}

TEST(WinInetControl, StateTexts) {
    struct {
        int state;
        const char* text;
    } rows[] = {{0, "Disconnecting from srv"},      {1, "No connection"},
                {2, "Connecting to srv"},           {3, "Connected to srv"},
                {4, "Resolving name srv"},          {5, "Resolved name srv"},
                {6, "Unknown state!  Contact support ..."}, {-1, "Unknown state!  Contact support ..."}};
    for (auto& r : rows) EXPECT_EQ(WinInetStateText(r.state, "srv"), r.text) << r.state;

    BaseControl c;
    c.HostName = "srv";
    EXPECT_EQ(c.StateText(), "No connection");
    c.SetState(wsResolving);
    EXPECT_EQ(c.StateText(), "Resolving name srv");
}

TEST(WinInetControl, StatusCodesDriveTheStateMachine) {
    struct {
        uint32_t status;
        TWinInetState from, to;
        const char* debugLine;  // nullptr: none
    } rows[] = {
        {10, wsNoConnection, wsResolving, nullptr},   {11, wsResolving, wsResolved, nullptr},
        {20, wsResolved, wsConnecting, nullptr},      {21, wsConnecting, wsConnected, nullptr},
        {50, wsConnected, wsDisconnecting, nullptr},  {51, wsDisconnecting, wsNoConnection, nullptr},
        {30, wsConnected, wsConnected, "Unhandled status 30"}, {41, wsResolving, wsResolving, "Unhandled status 41"},
        {0, wsNoConnection, wsNoConnection, "Unhandled status 0"},
        {4294967295u, wsConnecting, wsConnecting, "Unhandled status 4294967295"},
    };
    for (auto& r : rows) {
        BaseControl c;
        c.SetState(r.from);
        std::vector<TWinInetState> changes;
        c.OnStateChange = [&](QObject* sender, TWinInetState s) {
            EXPECT_EQ(sender, &c);
            changes.push_back(s);
        };
        DebugLines debug(c);
        WinInetStatusProc(1, reinterpret_cast<std::uintptr_t>(&c), r.status, nullptr, 0);
        EXPECT_EQ(c.State(), r.to) << r.status;
        EXPECT_EQ(changes.size(), r.from == r.to ? 0u : 1u) << r.status;
        if (r.debugLine) EXPECT_EQ(debug.lines, std::vector<std::string>({r.debugLine}));
        else EXPECT_TRUE(debug.lines.empty()) << r.status;
    }
}

TEST(WinInetControl, SetStateReportsOnlyChanges) {
    BaseControl c;
    int fired = 0;
    c.OnStateChange = [&](QObject*, TWinInetState) { ++fired; };
    EXPECT_FALSE(c.SetState(wsNoConnection));
    EXPECT_TRUE(c.SetState(wsConnected));
    EXPECT_FALSE(c.SetState(wsConnected));
    EXPECT_EQ(fired, 1);
}

TEST(WinInetControl, BaseConnectOpensOnceAndAppliesOptions) {
    FakeInternet net;
    BaseControl c(&net);
    c.SetResolveNames(rnProxy);
    c.ProxyName = "proxy:3128";
    c.SetProxyBypassList({"a.local", "b.local"});
    EXPECT_FALSE(c.Connect());
    EXPECT_EQ(net.calls, std::vector<std::string>({
                             "Open access=3 proxy=proxy:3128 bypass=a.local\\r\\nb.local\\r\\n flags=0",
                             "SetStatusCallback 100",
                             "SetOption 100 3=3",
                             "SetOption 100 2=300000",
                         }));
    EXPECT_EQ(net.callback, &WinInetStatusProc);
    EXPECT_EQ(net.agentSeen, platform::ToAnsi(QGuiApplication::applicationDisplayName()));
    net.calls.clear();
    EXPECT_FALSE(c.Connect());  // the open handle is reused
    EXPECT_EQ(net.calls.front(), "SetStatusCallback 100");
    net.calls.clear();
    c.SetState(wsConnected);
    EXPECT_TRUE(c.Connect());
    EXPECT_TRUE(net.calls.empty());

    // With a handle open the options live in the platform.
    EXPECT_EQ(c.ConnectRetries(), 3);
    c.SetConnectTimeout(0);
    EXPECT_EQ(net.calls.back(), "SetOption 100 2=300000");
    net.options[INTERNET_OPTION_CONNECT_TIMEOUT] = 1234;
    EXPECT_EQ(c.ConnectTimeout(), 1234);
    net.queryOptionFails = true;
    EXPECT_EQ(c.ConnectRetries(), 3);
    EXPECT_EQ(c.ConnectTimeout(), 300000);
}

TEST(WinInetControl, ProxyNameOnlyWithProxyAccess) {
    FakeInternet net;
    BaseControl c(&net);
    c.ProxyName = "proxy:3128";
    c.Connect();
    EXPECT_EQ(net.calls.front(), "Open access=1 proxy= bypass= flags=0");
}

TEST(WinInetControl, DestroyingAnUnusedComponentMakesNoCall) {
    FakeInternet net;
    { TSimpleHTTP http(nullptr, &net); }
    { BaseControl c(&net); }
    EXPECT_TRUE(net.calls.empty());
}

TEST(SimpleHTTP, GetOfAPathGoesToHostNameWithTheReloadFlag) {
    FakeInternet net;
    net.contentLength = 11;
    net.body = {"hello ", "world"};
    TSimpleHTTP http(nullptr, &net);
    http.HostName = "srv";
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    EXPECT_TRUE(http.Get("/dir/file.twb", out));
    EXPECT_EQ(out.data(), "hello world");
    EXPECT_EQ(net.calls, std::vector<std::string>({
                             "Open access=1 proxy= bypass= flags=0",
                             "SetStatusCallback 100",
                             "SetOption 100 3=3",
                             "SetOption 100 2=300000",
                             "Connect 100 srv:80 user= password= service=3 flags=0",
                             "OpenRequest 200 verb= object=/dir/file.twb version= referrer= flags=80000000",
                             "SendRequest 300 headers=",
                             "QueryInfo 300 536870917 len=4 index=0",
                         }));
    EXPECT_EQ(net.context, reinterpret_cast<std::uintptr_t>(static_cast<TWinInetControl*>(&http)));
    EXPECT_EQ(http.State(), wsNoConnection);
    EXPECT_EQ(http.ProgressInfo().ContentLength, 11);
    EXPECT_EQ(http.ProgressInfo().BytesReceived, 11);

    net.calls.clear();
    EXPECT_TRUE(http.Disconnect());
    EXPECT_EQ(net.calls, std::vector<std::string>({"CloseHandle 300", "CloseHandle 200", "CloseHandle 100"}));
    net.calls.clear();
    EXPECT_TRUE(http.Disconnect());  // nothing left to close
    EXPECT_TRUE(net.calls.empty());
}

TEST(SimpleHTTP, StateSequenceOfATransfer) {
    FakeInternet net;
    net.sendStatuses = {10, 11, 20, 21, 30, 31, 40, 41};
    net.body = {"x"};
    TSimpleHTTP http(nullptr, &net);
    http.HostName = "srv";
    std::vector<TWinInetState> states;
    http.OnStateChange = [&](QObject*, TWinInetState s) { states.push_back(s); };
    int connected = 0;
    http.OnConnected = [&](QObject* sender) {
        EXPECT_EQ(sender, &http);
        ++connected;
    };
    DebugLines debug(http);
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    http.Get("/x", out);
    EXPECT_EQ(states, std::vector<TWinInetState>({wsResolving, wsResolved, wsConnecting, wsConnected, wsNoConnection}));
    EXPECT_EQ(connected, 1);
    EXPECT_EQ(debug.lines, std::vector<std::string>({"Unhandled status 30", "Unhandled status 31",
                                                     "Unhandled status 40", "Unhandled status 41"}));
}

TEST(SimpleHTTP, ConnectFailuresRaiseTheirMessages) {
    struct {
        uint32_t code;
        const char* message;
    } rows[] = {
        {12002, "Connection to srv timed out"},
        {12004, "Internal WININET error"},
        {12007, "Unable to resolve host name 'srv'"},
        {12013, "Bad user name: 'ana' connecting to srv"},
        {12015, "Unable to connect to srv"},
        {12029, "Unable to connect to srv"},
        {12030, "General Connection Error to srv"},
        {6, "General Connection Error to srv"},
    };
    for (auto& r : rows) {
        FakeInternet net;
        net.connectError = r.code;
        TSimpleHTTP http(nullptr, &net);
        http.HostName = "srv";
        http.UserName = "ana";
        std::vector<TWinInetState> states;
        http.OnStateChange = [&](QObject*, TWinInetState s) { states.push_back(s); };
        QBuffer out;
        out.open(QIODevice::ReadWrite);
        try {
            http.Get("/x", out);
            ADD_FAILURE() << "no exception for " << r.code;
        } catch (const EWinInetError& e) {
            EXPECT_STREQ(e.what(), r.message);
        }
        EXPECT_EQ(http.State(), wsNoConnection);
        EXPECT_TRUE(states.empty());
        EXPECT_EQ(http.InternetHandle(), 0u);
        EXPECT_EQ(CallsStartingWith(net, "CloseHandle"), std::vector<std::string>({"CloseHandle 100"}));
        EXPECT_TRUE(CallsStartingWith(net, "OpenRequest").empty());
    }
}

TEST(SimpleHTTP, SilentConnectFailureReturnsFalse) {
    FakeInternet net;
    net.connectError = 12007;
    TSimpleHTTP http(nullptr, &net);
    http.SilentExceptions = true;
    http.HostName = "srv";
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    EXPECT_FALSE(http.Connect());
    EXPECT_EQ(http.State(), wsNoConnection);
    EXPECT_FALSE(http.Get("/x", out));
    EXPECT_EQ(http.State(), wsNoConnection);
    EXPECT_TRUE(net.readSizes.empty());
    EXPECT_TRUE(out.data().isEmpty());
}

TEST(SimpleHTTP, OpenInternetFailureSurfacesAsConnectFailure) {
    FakeInternet net;
    net.openFails = true;
    TSimpleHTTP http(nullptr, &net);
    http.HostName = "srv";
    try {
        http.Connect();
        ADD_FAILURE() << "no exception";
    } catch (const EWinInetError& e) {
        EXPECT_STREQ(e.what(), "Internal WININET error");
    }
    EXPECT_TRUE(CallsStartingWith(net, "Connect").empty());
}

TEST(SimpleHTTP, SendFailure) {
    for (bool silent : {false, true}) {
        FakeInternet net;
        net.sendFails = true;
        net.responseInfo = "Could not resolve host: srv";
        TSimpleHTTP http(nullptr, &net);
        http.HostName = "srv";
        http.SilentExceptions = silent;
        int connected = 0;
        http.OnConnected = [&](QObject*) { ++connected; };
        QBuffer out;
        out.open(QIODevice::ReadWrite);
        if (silent) {
            EXPECT_FALSE(http.Get("/x", out));
        } else {
            try {
                http.Get("/x", out);
                ADD_FAILURE() << "no exception";
            } catch (const ESimpleHTTPError& e) {
                EXPECT_STREQ(e.what(), "Unable to send request to srv (Could not resolve host: srv)");
            }
        }
        EXPECT_EQ(connected, 0);
        EXPECT_EQ(http.State(), wsNoConnection);
        EXPECT_TRUE(net.readSizes.empty());
    }
}

TEST(SimpleHTTP, EmptyResponseTextHasAStandInDescription) {
    FakeInternet net;
    net.sendFails = true;
    TSimpleHTTP http(nullptr, &net);
    http.HostName = "srv";
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    EXPECT_THROW(
        {
            try {
                http.Get("/x", out);
            } catch (const ESimpleHTTPError& e) {
                EXPECT_STREQ(e.what(), "Unable to send request to srv (No error description available)");
                throw;
            }
        },
        ESimpleHTTPError);
}

TEST(SimpleHTTP, RequestBodiesByVerb) {
    struct {
        const char* verb;
        std::vector<std::string> postData;
        const char* body;
    } rows[] = {
        {"POST", {}, ""},          {"POST", {"a"}, "a"},    {"POST", {"a", "b"}, "a\r\nb"},
        {"POST", {"", ""}, "\r\n"}, {"PUT", {"x=1"}, "x=1"}, {"GET", {"a"}, ""},
        {"", {"a"}, ""},           {"post", {"a"}, ""},
    };
    for (auto& r : rows) {
        FakeInternet net;
        TSimpleHTTP http(nullptr, &net);
        http.HostName = "srv";
        http.SetPostData(r.postData);
        EXPECT_TRUE(http.OpenRequest("/form", r.verb));
        EXPECT_EQ(net.sentBody, r.body) << r.verb;
        EXPECT_EQ(CallsStartingWith(net, "OpenRequest").at(0),
                  std::string("OpenRequest 200 verb=") + r.verb + " object=/form version= referrer= flags=80000000");
        EXPECT_EQ(http.State(), wsConnected);
    }
}

TEST(SimpleHTTP, OptionalHeadersAndReferrer) {
    FakeInternet net;
    TSimpleHTTP http(nullptr, &net);
    http.HostName = "srv";
    http.Referrer = "http://from/";
    http.SetOptionalHeaders({"X-A: 1", "X-B: 2"});
    EXPECT_TRUE(http.OpenRequest("/x", ""));
    EXPECT_EQ(CallsStartingWith(net, "AddRequestHeaders"),
              std::vector<std::string>({"AddRequestHeaders 300 X-A: 1\\r\\nX-B: 2\\r\\n 0"}));
    EXPECT_EQ(CallsStartingWith(net, "OpenRequest").at(0),
              "OpenRequest 200 verb= object=/x version= referrer=http://from/ flags=80000000");
}

TEST(SimpleHTTP, HeaderFailure) {
    for (bool silent : {false, true}) {
        FakeInternet net;
        net.addHeadersFails = true;
        net.failureError = 12153;
        net.responseInfo = "bad header";
        TSimpleHTTP http(nullptr, &net);
        http.HostName = "srv";
        http.SilentExceptions = silent;
        http.SetOptionalHeaders({"broken"});
        if (silent) {
            EXPECT_TRUE(http.OpenRequest("/x", ""));  // the send still happens
        } else {
            try {
                http.OpenRequest("/x", "");
                ADD_FAILURE() << "no exception";
            } catch (const ESimpleHTTPError& e) {
                EXPECT_STREQ(e.what(), "Error 12153 (bad header) adding post headers");
            }
            EXPECT_TRUE(CallsStartingWith(net, "SendRequest").empty());
        }
    }
}

TEST(SimpleHTTP, ReadToStreamCopiesBlockByBlock) {
    const std::string big(20000, 'b');
    struct {
        int blockSize;
        std::vector<uint32_t> firstReads;  // the first read sizes asked for
    } rows[] = {
        {8192, {3, 8192, 8192, 3616, 1, 0}},
        {5000, {3, 5000, 5000, 5000, 5000, 1, 0}},
        {1, {1, 1, 1, 1, 1}},
        {0, {1, 1, 1, 1, 1}},                   // below 1: one byte at a time, never an early end
        {1000000, {3, 20000, 1, 0}},            // above the buffer: capped
    };
    for (auto& r : rows) {
        FakeInternet net;
        net.contentLength = 20004;
        net.body = {"abc", big, "z"};
        TSimpleHTTP http(nullptr, &net);
        http.HostName = "srv";
        http.SetBlockSize(r.blockSize);
        std::vector<int64_t> progress;
        http.OnTransferProgress = [&](QObject* sender, THTTPProgressInfo& p) {
            EXPECT_EQ(sender, &http);
            EXPECT_EQ(p.ContentLength, 20004);
            progress.push_back(p.BytesReceived);
        };
        QBuffer out;
        out.open(QIODevice::ReadWrite);
        ASSERT_TRUE(http.Get("/big", out)) << r.blockSize;
        EXPECT_EQ(out.data().toStdString(), "abc" + big + "z") << r.blockSize;
        std::vector<uint32_t> first(net.readSizes.begin(),
                                    net.readSizes.begin() + std::min(net.readSizes.size(), r.firstReads.size()));
        EXPECT_EQ(first, r.firstReads) << r.blockSize;
        for (uint32_t s : net.readSizes) EXPECT_LE(s, uint32_t(TSimpleHTTP::kReadBufferSize));
        // One event per pass, the last one for the empty pass that ends the copy.
        ASSERT_EQ(progress.size(), net.readSizes.size());
        EXPECT_EQ(progress.back(), 20004);
        EXPECT_EQ(progress[progress.size() - 2], 20004);
    }
}

TEST(SimpleHTTP, StreamIsWrittenFromItsStart) {
    FakeInternet net;
    net.body = {"new"};
    TSimpleHTTP http(nullptr, &net);
    http.HostName = "srv";
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    out.write("oldold");
    http.Get("/x", out);
    EXPECT_EQ(out.data(), "newold");  // not truncated: callers hand in an empty stream
}

TEST(SimpleHTTP, MissingContentLengthGivesZero) {
    App();
    FakeInternet net;
    net.body = {std::string(3000, 'q')};
    TSimpleHTTP http(nullptr, &net);
    http.HostName = "srv";
    QProgressBar bar;
    bar.setValue(50);
    http.QuickProgress = true;
    http.QuickProgressMinor = &bar;
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    EXPECT_TRUE(http.Get("/x", out));
    EXPECT_EQ(http.ProgressInfo().ContentLength, 0);
    EXPECT_EQ(out.size(), 3000);
    EXPECT_EQ(bar.maximum(), 100);
    EXPECT_EQ(bar.value(), 0);
}

TEST(SimpleHTTP, QuickProgressShowsPercentAndState) {
    App();
    FakeInternet net;
    net.contentLength = 8;
    net.body = {"a", "b", "c", "defgh"};
    net.sendStatuses = {10};
    TSimpleHTTP http(nullptr, &net);
    http.HostName = "srv";
    QProgressBar bar;
    QStatusBar status;
    http.QuickProgress = true;
    http.QuickProgressMinor = &bar;
    http.QuickStatus = &status;
    std::vector<int> values;
    std::vector<QString> texts;
    http.OnTransferProgress = [&](QObject*, THTTPProgressInfo&) { values.push_back(bar.value()); };
    http.OnStateChange = [&](QObject*, TWinInetState) { texts.push_back(status.currentMessage()); };
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    http.Get("/x", out);
    // The bar is updated after the event: each value is the previous block's.
    EXPECT_EQ(values, std::vector<int>({-1, 12, 25, 38, 100}));
    EXPECT_EQ(bar.value(), 100);
    // The bar is written after the event too: each text is the one before the change.
    EXPECT_EQ(texts, std::vector<QString>({"", "Resolving name srv", "Connected to srv"}));
    EXPECT_EQ(status.currentMessage(), "No connection");
}

TEST(SimpleHTTP, QuickProgressPercentRounding) {
    struct {
        int64_t bytes, length;
        int percent;
    } rows[] = {{0, 0, 0},    {5, 0, 0},     {5, -3, 0},   {1, 8, 12},  {3, 8, 38},  {1, 200, 0},
                {3, 200, 2},  {5, 200, 2},   {7, 200, 4},  {10, 10, 100}, {20, 10, 100}, {-1, 10, 0},
                {2147483647, 4294967295LL, 50}};
    for (auto& r : rows) EXPECT_EQ(QuickProgressPercent(r.bytes, r.length), r.percent) << r.bytes << "/" << r.length;
}

TEST(SimpleHTTP, ReadFailureAlwaysRaises) {
    for (bool silent : {false, true}) {
        FakeInternet net;
        net.body = {"partial"};
        net.failReadAtEnd = true;
        net.failureError = 12031;
        net.responseInfo = "Connection reset by peer";
        TSimpleHTTP http(nullptr, &net);
        http.HostName = "srv";
        http.SilentExceptions = silent;
        QBuffer out;
        out.open(QIODevice::ReadWrite);
        try {
            http.Get("http://srv:81/a/b?c=1", out);
            ADD_FAILURE() << "no exception";
        } catch (const EWinInetError& e) {
            EXPECT_STREQ(e.what(), "Error 12031 (Connection reset by peer) reading URL http://srv:81/a/b?c=1");
        }
        EXPECT_EQ(out.data(), "partial");
        EXPECT_EQ(http.State(), wsNoConnection);
    }
}

TEST(SimpleHTTP, HeaderQueries) {
    FakeInternet net;
    TSimpleHTTP http(nullptr, &net);
    EXPECT_EQ(http.HeaderInfo().QueryNumber(HTTP_QUERY_CONTENT_LENGTH), 0u);  // no request
    EXPECT_TRUE(net.calls.empty());
    http.HostName = "srv";
    http.OpenRequest("/x", "");
    net.responseInfo = "no such header";
    try {
        http.HeaderInfo().QueryNumber(HTTP_QUERY_CONTENT_LENGTH);
        ADD_FAILURE() << "no exception";
    } catch (const ESimpleHTTPError& e) {
        EXPECT_STREQ(e.what(), "Error 12150 (no such header) querying HTTP response header");
    }
    http.SilentExceptions = true;
    EXPECT_EQ(http.HeaderInfo().QueryNumber(HTTP_QUERY_CONTENT_LENGTH), 0u);
    net.contentLength = 77;
    EXPECT_EQ(http.HeaderInfo().QueryNumber(HTTP_QUERY_CONTENT_LENGTH), 77u);
}

TEST(SimpleHTTP, DisconnectFiresOnDisconnectedOnAChange) {
    FakeInternet net;
    TSimpleHTTP http(nullptr, &net);
    http.HostName = "srv";
    int disconnected = 0;
    http.OnDisconnected = [&](QObject* sender) {
        EXPECT_EQ(sender, &http);
        ++disconnected;
    };
    http.OpenRequest("/x", "");
    EXPECT_EQ(http.State(), wsConnected);
    EXPECT_TRUE(http.Disconnect());
    EXPECT_EQ(disconnected, 1);
    EXPECT_EQ(http.State(), wsNoConnection);
    EXPECT_TRUE(http.Disconnect());
    EXPECT_EQ(disconnected, 1);
}

TEST(SimpleHTTP, DisconnectSwallowsAHandlerError) {
    FakeInternet net;
    TSimpleHTTP http(nullptr, &net);
    http.HostName = "srv";
    http.OpenRequest("/x", "");
    http.OnStateChange = [](QObject*, TWinInetState) { throw std::runtime_error("handler"); };
    EXPECT_FALSE(http.Disconnect());
    EXPECT_EQ(http.InternetHandle(), 0u);
}

TEST(SimpleHTTP, EachConnectReplacesTheConnection) {
    FakeInternet net;
    TSimpleHTTP http(nullptr, &net);
    http.HostName = "srv";
    http.OpenRequest("/a", "");
    http.OpenRequest("/b", "");
    EXPECT_EQ(CallsStartingWith(net, "CloseHandle"), std::vector<std::string>({"CloseHandle 300", "CloseHandle 200"}));
    EXPECT_EQ(CallsStartingWith(net, "Open ").size(), 1u);  // the internet handle is reused
}

TEST(SimpleHTTP, CrackURL) {
    struct Row {
        const char* url;
        bool result;
        const char* rest;  // url afterwards
        const char* host;
        int port;
        bool ssl;
        const char* user;
        const char* password;
    } rows[] = {
        {"/no/scheme", false, "/no/scheme", "old", 80, false, "u0", "p0"},
        {"http://srv.example:8080/a/b?x=1#f", true, "/a/b?x=1#f", "srv.example", 8080, false, "u0", "p0"},
        {"https://ana:secreto@seguro.example/p", true, "/p", "seguro.example", 443, true, "ana", "secreto"},
        {"http://h.example", true, "/", "h.example", 80, false, "u0", "p0"},
        {"HTTP://H.example/Dir/", true, "/Dir/", "H.example", 80, false, "u0", "p0"},
        {"ftp://f.example/x", true, "/x", "f.example", 21, true, "u0", "p0"},  // other schemes keep SSL
        {"http://127.0.0.1:5/uploads.cfg", true, "/uploads.cfg", "127.0.0.1", 5, false, "u0", "p0"},
    };
    for (auto& r : rows) {
        TSimpleHTTP http;
        http.HostName = "old";
        http.UserName = "u0";
        http.Password = "p0";
        if (std::string(r.url).rfind("ftp", 0) == 0) http.SetEnableSSL(true);
        std::string url = r.url;
        EXPECT_EQ(http.CrackURL(url), r.result) << r.url;
        EXPECT_EQ(url, r.rest) << r.url;
        EXPECT_EQ(http.HostName, r.host) << r.url;
        EXPECT_EQ(http.Port, r.port) << r.url;
        EXPECT_EQ(http.EnableSSL(), r.ssl) << r.url;
        EXPECT_EQ(http.UserName, r.user) << r.url;
        EXPECT_EQ(http.Password, r.password) << r.url;
    }
}

TEST(SimpleHTTP, CrackURLFailure) {
    TSimpleHTTP http;
    http.HostName = "old";
    std::string url = "http://bad host/x";
    try {
        http.CrackURL(url);
        ADD_FAILURE() << "no exception";
    } catch (const ESimpleHTTPError& e) {
        const std::string m = e.what();
        EXPECT_EQ(m.rfind("Error 12005 (", 0), 0u) << m;
        EXPECT_NE(m.find(") cracking URL http://bad host/x"), std::string::npos) << m;
    }
    http.SilentExceptions = true;
    EXPECT_FALSE(http.CrackURL(url));
    EXPECT_EQ(url, "http://bad host/x");
    EXPECT_EQ(http.HostName, "old");
}
