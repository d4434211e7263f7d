// TSimpleHTTP over libcurl against real servers on loopback: happy paths, response
// framings, error pages, and servers that misbehave.
#include "LoopbackHttpServer.h"
#include "StallLimit.h"
#include "platform/internet.h"
#include "updates/TSimpleHTTP.h"

#include <QBuffer>
#include <QByteArray>
#include <QRandomGenerator>
#include <chrono>
#include <future>
#include <gtest/gtest.h>

using namespace platform::inet;
using testing_helpers::LoopbackHttpServer;

namespace {

std::string RandomBytes(size_t n) {
    std::string s(n, '\0');
    auto* g = QRandomGenerator::global();
    for (auto& c : s) c = char(g->bounded(256));
    return s;
}

struct Fetch {
    bool ok = false;
    std::string error;  // what() of the exception, empty when none
    QByteArray body;
    std::vector<TWinInetState> states;
    std::vector<int64_t> progress;
    int64_t contentLength = -1;
    TWinInetState endState = wsConnected;
};

Fetch Get(TSimpleHTTP& http, const std::string& url) {
    Fetch f;
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    http.OnStateChange = [&](QObject*, TWinInetState s) { f.states.push_back(s); };
    http.OnTransferProgress = [&](QObject*, THTTPProgressInfo& p) {
        f.progress.push_back(p.BytesReceived);
        f.contentLength = p.ContentLength;
    };
    try {
        f.ok = http.Get(url, out);
    } catch (const platform::KorrixError& e) {
        f.error = e.what();
    }
    f.body = out.data();
    f.endState = http.State();
    http.OnStateChange = nullptr;
    http.OnTransferProgress = nullptr;
    return f;
}

TSimpleHTTP& Local(TSimpleHTTP& http, const LoopbackHttpServer& server) {
    http.HostName = "127.0.0.1";
    http.Port = server.port();
    return http;
}

} // namespace

TEST(SimpleHTTPLoopback, GetOfAPathGoesToHostName) {
    LoopbackHttpServer server;
    server.Route("/dir/file.twb", {.body = "contenido"});
    TSimpleHTTP http;
    Fetch f = Get(Local(http, server), "/dir/file.twb");
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_EQ(f.body, "contenido");
    EXPECT_EQ(f.contentLength, 9);
    EXPECT_EQ(f.states, std::vector<TWinInetState>({wsResolving, wsResolved, wsConnecting, wsConnected, wsNoConnection}));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/dir/file.twb");
    EXPECT_EQ(requests[0].version, "HTTP/1.1");
    EXPECT_EQ(requests[0].Header("Host"), "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(requests[0].body, "");

    // Closing the handles reports the connection closing.
    std::vector<TWinInetState> closing;
    http.OnStateChange = [&](QObject*, TWinInetState s) { closing.push_back(s); };
    EXPECT_TRUE(http.Disconnect());
    EXPECT_EQ(closing, std::vector<TWinInetState>({wsDisconnecting, wsNoConnection}));
    http.OnStateChange = nullptr;
}

TEST(SimpleHTTPLoopback, FullAddressNamesHostPortAndPath) {
    LoopbackHttpServer server;
    server.Route("/a/b?x=1", {.body = "q"});
    TSimpleHTTP http;
    http.HostName = "nowhere.invalid";
    Fetch f = Get(http, server.base() + "/a/b?x=1#frag");
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_EQ(f.body, "q");
    EXPECT_EQ(http.HostName, "127.0.0.1");
    EXPECT_EQ(http.Port, server.port());
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/a/b?x=1");
}

TEST(SimpleHTTPLoopback, BodiesOfEveryFraming) {
    const std::string body = RandomBytes(3 * 1024 * 1024 + 17);
    struct {
        LoopbackHttpServer::Framing framing;
        int64_t contentLength;
    } rows[] = {
        {LoopbackHttpServer::Framing::ContentLength, int64_t(body.size())},
        {LoopbackHttpServer::Framing::Chunked, 0},
        {LoopbackHttpServer::Framing::CloseDelimited, 0},
    };
    for (auto& r : rows) {
        LoopbackHttpServer server;
        server.Route("/big", {.body = body, .framing = r.framing});
        TSimpleHTTP http;
        Fetch f = Get(Local(http, server), "/big");
        ASSERT_TRUE(f.ok) << f.error;
        EXPECT_TRUE(f.body.toStdString() == body) << int(r.framing) << " got " << f.body.size();
        EXPECT_EQ(f.contentLength, r.contentLength);
        // Block by block: no step larger than BlockSize, the last pass empty.
        int64_t last = 0;
        for (int64_t p : f.progress) {
            EXPECT_LE(p - last, 8192);
            EXPECT_GE(p, last);
            last = p;
        }
        ASSERT_GE(f.progress.size(), 2u);
        EXPECT_EQ(f.progress.back(), f.progress[f.progress.size() - 2]);
        EXPECT_EQ(f.endState, wsNoConnection);
    }
}

TEST(SimpleHTTPLoopback, ErrorPageBodyIsStored) {
    LoopbackHttpServer server;
    TSimpleHTTP http;
    Fetch f = Get(Local(http, server), "/missing.twb");
    EXPECT_TRUE(f.ok) << f.error;
    EXPECT_EQ(f.body, LoopbackHttpServer::kNotFoundBody);
    EXPECT_EQ(f.endState, wsNoConnection);
}

TEST(SimpleHTTPLoopback, RedirectsAreFollowed) {
    LoopbackHttpServer server;
    server.Route("/old", {.status = 302, .reason = "Found", .headers = {{"Location", "/new"}}, .body = "moved"});
    server.Route("/new", {.body = "fresh"});
    TSimpleHTTP http;
    Fetch f = Get(Local(http, server), "/old");
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_EQ(f.body, "fresh");
    EXPECT_EQ(f.contentLength, 5);

    // However large the redirect's own body, only the final body arrives.
    server.Route("/big-old", {.status = 301, .reason = "Moved Permanently", .headers = {{"Location", "/new"}},
                              .body = std::string(2 * 1024 * 1024, 'm')});
    f = Get(http, "/big-old");
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_EQ(f.body, "fresh");
}

TEST(SimpleHTTPLoopback, RedirectChainsWithinTheLimitArrive) {
    // The server closes every connection after its response, so every hop connects anew.
    LoopbackHttpServer server;
    server.Route("/final", {.body = "llegó"});
    for (int i = 1; i <= 11; ++i) {
        const std::string next = i == 1 ? "/final" : "/hop" + std::to_string(i - 1);
        server.Route("/hop" + std::to_string(i), {.status = 302, .reason = "Found", .headers = {{"Location", next}}});
    }
    struct {
        int hops;
        bool arrives;
    } rows[] = {{1, true}, {2, true}, {3, true}, {4, true}, {10, true}, {11, false}};
    for (auto& r : rows) {
        TSimpleHTTP http;
        const std::string path = "/hop" + std::to_string(r.hops);
        Fetch f = Get(Local(http, server), path);
        if (r.arrives) {
            EXPECT_TRUE(f.ok) << path << ": " << f.error;
            EXPECT_EQ(f.body, "llegó") << path;
        } else {
            EXPECT_EQ(f.error.rfind("Unable to send request to 127.0.0.1 (", 0), 0u) << path << ": " << f.error;
        }
        EXPECT_EQ(f.endState, wsNoConnection) << path;
    }
}

TEST(SimpleHTTPLoopback, SendFailures) {
    // A port nothing listens on: bind one, note it, close it.
    uint16_t closedPort;
    {
        LoopbackHttpServer probe;
        closedPort = probe.port();
    }
    struct {
        const char* host;
        uint16_t port;
    } rows[] = {{"nohost.invalid", 80}, {"127.0.0.1", closedPort}};
    for (auto& r : rows) {
        TSimpleHTTP http;
        http.HostName = r.host;
        http.Port = r.port;
        http.SetConnectTimeout(5000);
        Fetch f = Get(http, "/uploads.cfg");
        EXPECT_FALSE(f.ok);
        const std::string prefix = std::string("Unable to send request to ") + r.host + " (";
        EXPECT_EQ(f.error.rfind(prefix, 0), 0u) << f.error;
        EXPECT_EQ(f.error.find("No error description available"), std::string::npos) << f.error;
        EXPECT_EQ(f.endState, wsNoConnection);
        EXPECT_TRUE(f.body.isEmpty());
    }
}

TEST(SimpleHTTPLoopback, PostWithEmptyPostDataAndHeaders) {
    LoopbackHttpServer server;
    server.Route("/form", {.body = "ok"});
    struct {
        std::vector<std::string> postData;
        const char* body;
    } rows[] = {{{}, ""}, {{"a=1", "b=2"}, "a=1\r\nb=2"}};
    for (auto& r : rows) {
        TSimpleHTTP http;
        Local(http, server);
        http.SetPostData(r.postData);
        http.SetOptionalHeaders({"X-Korrix: 1", "X-Empty:"});
        http.Referrer = "http://origen.example/";
        ASSERT_TRUE(http.OpenRequest("/form", "POST"));
        QBuffer out;
        out.open(QIODevice::ReadWrite);
        ASSERT_TRUE(http.ReadToStream(out));
        EXPECT_EQ(out.data(), "ok");
    }
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(requests[i].method, "POST");
        EXPECT_EQ(requests[i].body, rows[i].body);
        EXPECT_EQ(requests[i].Header("Content-Length"), std::to_string(std::string(rows[i].body).size()));
        EXPECT_EQ(requests[i].Header("Content-Type"), std::nullopt);
        EXPECT_EQ(requests[i].Header("X-Korrix"), "1");
        EXPECT_EQ(requests[i].Header("X-Empty"), "");
        EXPECT_EQ(requests[i].Header("Referer"), "http://origen.example/");
    }
}

TEST(SimpleHTTPLoopback, MisbehavingServersFailWithoutHanging) {
    StallLimit limit(300);
    using F = LoopbackHttpServer::Fault;
    using R = LoopbackHttpServer::Response;
    const std::string body(100000, 'x');
    struct Row {
        const char* name;
        R response;
        const char* errorStart;   // the start of the message; nullptr: success is fine too
        size_t maxBytes;          // most bytes that may land in the stream
    } rows[] = {
        {"truncated", R{.body = body, .fault = F::CutShort, .faultAfter = 500}, "Error 12030 (", 500},
        {"stalled", R{.body = body, .fault = F::Stall, .faultAfter = 10}, "Error 12002 (No data received for 300 ms)", 10},
        {"reset", R{.body = body, .fault = F::Reset, .faultAfter = 1000}, "Error 1203", 1000},
        {"no answer", R{.fault = F::NoAnswer}, "Unable to send request to 127.0.0.1 (No data received for 300 ms)", 0},
        {"enormous length", R{.body = "tiny", .contentLength = "1000000000000"}, "Error 12030 (", 4},
        // An unreadable length is not used: the body ends with the connection.
        {"length past 64 bits", R{.body = "tiny", .contentLength = "99999999999999999999999"}, nullptr, 4},
        {"negative length", R{.body = "tiny", .contentLength = "-5"}, "", 4},
        {"chunked cut short", R{.body = body, .framing = LoopbackHttpServer::Framing::Chunked,
                                .fault = F::CutShort, .faultAfter = 5000}, "Error 12030 (", 5000},
    };
    for (auto& r : rows) {
        LoopbackHttpServer server;
        server.Route("/f", r.response);
        auto started = std::chrono::steady_clock::now();
        TSimpleHTTP http;
        Fetch f = Get(Local(http, server), "/f");
        auto took = std::chrono::steady_clock::now() - started;
        if (r.errorStart) {
            EXPECT_FALSE(f.ok) << r.name;
            EXPECT_EQ(f.error.rfind(r.errorStart, 0), 0u) << r.name << ": " << f.error;
            EXPECT_FALSE(f.error.empty()) << r.name;
        } else {
            EXPECT_NE(f.ok, !f.error.empty()) << r.name;
        }
        if (f.error.rfind("Error", 0) == 0) {
            EXPECT_NE(f.error.find(" reading URL /f"), std::string::npos) << f.error;
        }
        EXPECT_LE(size_t(f.body.size()), r.maxBytes) << r.name;
        EXPECT_EQ(f.endState, wsNoConnection) << r.name;
        EXPECT_LE(f.contentLength, int64_t(0xFFFFFFFFu)) << r.name;
        // Far below any limit a user would notice; a hang would end the test by its timeout.
        EXPECT_LT(took, std::chrono::seconds(10)) << r.name;
    }
}

TEST(SimpleHTTPLoopback, AbortEndsATransferInProgress) {
    LoopbackHttpServer server;
    server.Route("/slow", {.fault = LoopbackHttpServer::Fault::NoAnswer});
    std::atomic<bool> abort{false};
    auto result = std::async(std::launch::async, [&] {
        platform::InternetAbortScope scope(&abort);
        TSimpleHTTP http;
        return Get(Local(http, server), "/slow");
    });
    ASSERT_TRUE(server.WaitForRequests(1, 10000));
    abort = true;
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    Fetch f = result.get();
    EXPECT_EQ(f.error, "Unable to send request to 127.0.0.1 (The operation was cancelled)");
}
