// The libcurl internet seam on its own: URL cracking, handles, options, header queries,
// request hygiene, status notifications, the bounded body buffer and the time limits.
#include "Gzip.h"
#include "InternetOptionDefault.h"
#include "LoopbackHttpServer.h"
#include "platform/internet.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace platform::inet;
using testing_helpers::LoopbackHttpServer;

namespace {

std::vector<std::pair<HINTERNET, uint32_t>> g_statuses;
std::uintptr_t g_lastContext = 0;

void Record(HINTERNET h, std::uintptr_t context, uint32_t status, const void*, uint32_t) {
    g_statuses.emplace_back(h, status);
    g_lastContext = context;
}

// An internet handle, a connection to the server and a request, closed at the end.
struct Session {
    Internet& net = LibcurlInternet();
    HINTERNET internet = 0, connection = 0, request = 0;

    Session(uint16_t port, const std::string& object, std::string_view verb = "", uint32_t flags = 0) {
        internet = net.Open("prueba", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
        connection = net.Connect(internet, "127.0.0.1", port, "", "", INTERNET_SERVICE_HTTP, 0, 7);
        request = net.OpenRequest(connection, verb, object, "", "", flags, 9);
    }
    ~Session() {
        if (internet) net.CloseHandle(internet);
    }
    std::string ReadAll() {
        std::string out;
        char buf[4096];
        uint32_t n = 0;
        while (net.ReadFile(request, buf, sizeof buf, n) && n > 0) out.append(buf, n);
        return out;
    }
};

} // namespace

TEST(Internet, CrackUrl) {
    struct {
        const char* url;
        int scheme;
        const char* host;
        uint16_t port;
        const char* user;
        const char* password;
        const char* path;
        const char* extra;
    } rows[] = {
        {"http://h.example/a/b", INTERNET_SCHEME_HTTP, "h.example", 80, "", "", "/a/b", ""},
        {"https://h.example:8443/x?q=1#top", INTERNET_SCHEME_HTTPS, "h.example", 8443, "", "", "/x", "?q=1#top"},
        {"http://ana:clave@h.example/", INTERNET_SCHEME_HTTP, "h.example", 80, "ana", "clave", "/", ""},
        {"ftp://f.example/pub", INTERNET_SCHEME_FTP, "f.example", 21, "", "", "/pub", ""},
        {"gopher://g.example/", INTERNET_SCHEME_GOPHER, "g.example", 70, "", "", "/", ""},
        {"zz://z.example/p", INTERNET_SCHEME_UNKNOWN, "z.example", 0, "", "", "/p", ""},
        {"http://127.0.0.1:1/uploads.cfg", INTERNET_SCHEME_HTTP, "127.0.0.1", 1, "", "", "/uploads.cfg", ""},
        {"http://h.example/dir//uploads.cfg", INTERNET_SCHEME_HTTP, "h.example", 80, "", "", "/dir//uploads.cfg", ""},
    };
    for (auto& r : rows) {
        UrlComponents p;
        ASSERT_TRUE(LibcurlInternet().CrackUrl(r.url, p)) << r.url;
        EXPECT_EQ(p.scheme, r.scheme) << r.url;
        EXPECT_EQ(p.host, r.host) << r.url;
        EXPECT_EQ(p.port, r.port) << r.url;
        EXPECT_EQ(p.user, r.user) << r.url;
        EXPECT_EQ(p.password, r.password) << r.url;
        EXPECT_EQ(p.path, r.path) << r.url;
        EXPECT_EQ(p.extra, r.extra) << r.url;
    }
    for (std::string_view bad : {std::string_view("http://bad host/"), std::string_view("http://h.example:99999/"),
                                 std::string_view("no scheme"), std::string_view("http://"),
                                 std::string_view("http://a\0b/", 11)}) {
        UrlComponents p;
        EXPECT_FALSE(LibcurlInternet().CrackUrl(bad, p)) << bad;
        EXPECT_EQ(LibcurlInternet().LastError(), ERROR_INTERNET_INVALID_URL) << bad;
        EXPECT_FALSE(LibcurlInternet().LastResponseInfo().empty()) << bad;
    }
}

TEST(Internet, HandlesAreCheckedAndClosedWithTheirChildren) {
    Internet& net = LibcurlInternet();
    uint32_t n = 0;
    char buf[4];
    EXPECT_FALSE(net.ReadFile(424242, buf, 4, n));
    EXPECT_EQ(net.LastError(), ERROR_INVALID_HANDLE);

    HINTERNET internet = net.Open("a", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
    ASSERT_NE(internet, 0u);
    EXPECT_EQ(net.Open("a", 2, "", "", 0), 0u);  // no such access type
    EXPECT_EQ(net.LastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(net.Open("a", INTERNET_OPEN_TYPE_PROXY, "", "", 0), 0u);  // a proxy access needs a proxy
    HINTERNET connection = net.Connect(internet, "127.0.0.1", 1, "", "", INTERNET_SERVICE_HTTP, 0, 0);
    ASSERT_NE(connection, 0u);
    EXPECT_EQ(net.Connect(connection, "h", 80, "", "", INTERNET_SERVICE_HTTP, 0, 0), 0u);
    EXPECT_EQ(net.LastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    EXPECT_EQ(net.Connect(internet, "h", 21, "", "", 1, 0, 0), 0u);  // only HTTP is served
    HINTERNET request = net.OpenRequest(connection, "GET", "/", "", "", 0, 0);
    ASSERT_NE(request, 0u);
    EXPECT_FALSE(net.ReadFile(connection, buf, 4, n));
    EXPECT_EQ(net.LastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    EXPECT_FALSE(net.ReadFile(request, buf, 4, n));  // not sent yet
    EXPECT_EQ(net.LastError(), ERROR_INTERNET_INCORRECT_HANDLE_STATE);

    EXPECT_TRUE(net.CloseHandle(internet));
    EXPECT_FALSE(net.CloseHandle(request));  // went with its parents
    EXPECT_FALSE(net.CloseHandle(connection));
    EXPECT_EQ(net.LastError(), ERROR_INVALID_HANDLE);
}

TEST(Internet, OptionsAreInheritedAndValidated) {
    Internet& net = LibcurlInternet();
    uint32_t v = 0;
    ASSERT_TRUE(net.QueryOption(0, INTERNET_OPTION_RECEIVE_TIMEOUT, v));
    EXPECT_EQ(v, 30000u);
    HINTERNET internet = net.Open("a", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
    HINTERNET connection = net.Connect(internet, "h", 80, "", "", INTERNET_SERVICE_HTTP, 0, 0);
    EXPECT_TRUE(net.SetOption(internet, INTERNET_OPTION_CONNECT_TIMEOUT, 1234));
    ASSERT_TRUE(net.QueryOption(connection, INTERNET_OPTION_CONNECT_TIMEOUT, v));
    EXPECT_EQ(v, 1234u);
    EXPECT_TRUE(net.SetOption(connection, INTERNET_OPTION_CONNECT_TIMEOUT, 99));
    ASSERT_TRUE(net.QueryOption(internet, INTERNET_OPTION_CONNECT_TIMEOUT, v));
    EXPECT_EQ(v, 1234u);
    EXPECT_FALSE(net.SetOption(internet, 77, 1));
    EXPECT_EQ(net.LastError(), ERROR_INTERNET_INVALID_OPTION);
    EXPECT_FALSE(net.SetOption(999999, INTERNET_OPTION_CONNECT_TIMEOUT, 1));
    EXPECT_EQ(net.LastError(), ERROR_INVALID_HANDLE);
    net.CloseHandle(internet);
}

TEST(Internet, RequestsRefuseInjectedLines) {
    Internet& net = LibcurlInternet();
    HINTERNET internet = net.Open("a", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
    HINTERNET connection = net.Connect(internet, "127.0.0.1", 1, "", "", INTERNET_SERVICE_HTTP, 0, 0);
    for (const char* verb : {"GE T", "GET\r\nX: y", "G/T"}) {
        EXPECT_EQ(net.OpenRequest(connection, verb, "/", "", "", 0, 0), 0u) << verb;
        EXPECT_EQ(net.LastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(net.OpenRequest(connection, "GET", "/", "HTTP/9", "", 0, 0), 0u);
    EXPECT_EQ(net.OpenRequest(connection, "GET", "/", "", "http://x/\r\nX: y", 0, 0), 0u);
    HINTERNET request = net.OpenRequest(connection, "GET", "/", "", "", 0, 0);
    for (const char* headers : {"X-A: 1\r\nGET /other HTTP/1.1", "Bad Name: 1", ": empty name", "X-A: 1\rX-B: 2",
                                "X-A: a\x01"}) {
        EXPECT_FALSE(net.AddRequestHeaders(request, headers, 0)) << headers;
        EXPECT_EQ(net.LastError(), ERROR_HTTP_INVALID_HEADER);
    }
    EXPECT_TRUE(net.AddRequestHeaders(request, "X-A: 1\r\n\r\nX-B:\r\n", 0));
    net.CloseHandle(internet);
}

TEST(Internet, RequestLineAndHeadersOnTheWire) {
    LoopbackHttpServer server;
    Session s(server.port(), "/dir/a b\xF1.twb?x=1", "", INTERNET_FLAG_PRAGMA_NOCACHE);
    ASSERT_TRUE(s.net.AddRequestHeaders(s.request, "X-Uno: 1\r\nX-Vacio:\r\n", 0));
    ASSERT_TRUE(s.net.SendRequest(s.request, "X-Dos: 2", ""));
    s.ReadAll();
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    auto& r = requests[0];
    EXPECT_EQ(r.target, "/dir/a%20b%F1.twb?x=1");
    EXPECT_EQ(r.Header("User-Agent"), "prueba");
    EXPECT_EQ(r.Header("X-Uno"), "1");
    EXPECT_EQ(r.Header("X-Vacio"), "");
    EXPECT_EQ(r.Header("X-Dos"), "2");
    EXPECT_EQ(r.Header("Pragma"), "no-cache");
    EXPECT_EQ(r.Header("Cache-Control"), "no-cache");
}

TEST(Internet, HeaderQueries) {
    LoopbackHttpServer server;
    server.Route("/p", {.status = 404, .reason = "Not Found", .headers = {{"Content-Type", "text/plain"}, {"X-N", "1"}},
                        .body = "12345"});
    Session s(server.port(), "/p");
    uint32_t number = 0, length = 4, index = 0;
    EXPECT_FALSE(s.net.QueryInfo(s.request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &number, length, index));
    EXPECT_EQ(s.net.LastError(), ERROR_INTERNET_INCORRECT_HANDLE_STATE);  // not sent
    ASSERT_TRUE(s.net.SendRequest(s.request, "", ""));

    struct {
        uint32_t level;
        bool ok;
        uint32_t value;
    } numbers[] = {
        {HTTP_QUERY_CONTENT_LENGTH, true, 5},
        {HTTP_QUERY_STATUS_CODE, true, 404},
        {HTTP_QUERY_CONTENT_TYPE, false, ERROR_HTTP_INVALID_HEADER},   // not a number
        {HTTP_QUERY_LAST_MODIFIED, false, ERROR_HTTP_HEADER_NOT_FOUND},
        {4000, false, ERROR_HTTP_INVALID_QUERY_REQUEST},
    };
    for (auto& q : numbers) {
        number = 0;
        length = 4;
        index = 0;
        bool ok = s.net.QueryInfo(s.request, q.level | HTTP_QUERY_FLAG_NUMBER, &number, length, index);
        EXPECT_EQ(ok, q.ok) << q.level;
        EXPECT_EQ(ok ? number : s.net.LastError(), q.value) << q.level;
    }
    length = 2;
    EXPECT_FALSE(s.net.QueryInfo(s.request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &number, length, index));
    EXPECT_EQ(s.net.LastError(), ERROR_INSUFFICIENT_BUFFER);

    char text[256];
    length = sizeof text;
    index = 0;
    ASSERT_TRUE(s.net.QueryInfo(s.request, HTTP_QUERY_CONTENT_TYPE, text, length, index));
    EXPECT_EQ(std::string(text, length), "text/plain");
    EXPECT_EQ(index, 1u);
    EXPECT_FALSE(s.net.QueryInfo(s.request, HTTP_QUERY_CONTENT_TYPE, text, length, index));  // no second one
    length = 3;
    index = 0;
    EXPECT_FALSE(s.net.QueryInfo(s.request, HTTP_QUERY_CONTENT_TYPE, text, length, index));
    EXPECT_EQ(s.net.LastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(length, 11u);
    length = sizeof text;
    index = 0;
    ASSERT_TRUE(s.net.QueryInfo(s.request, HTTP_QUERY_RAW_HEADERS_CRLF, text, length, index));
    EXPECT_EQ(std::string(text, length).rfind("HTTP/1.1 404 Not Found\r\n", 0), 0u);
    EXPECT_EQ(s.ReadAll(), "12345");
}

TEST(Internet, StatusNotificationsOfATransfer) {
    LoopbackHttpServer server;
    server.Route("/s", {.body = "ok"});
    Internet& net = LibcurlInternet();
    g_statuses.clear();
    HINTERNET internet = net.Open("a", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
    EXPECT_EQ(net.SetStatusCallback(internet, &Record), nullptr);
    HINTERNET connection = net.Connect(internet, "127.0.0.1", server.port(), "", "", INTERNET_SERVICE_HTTP, 0, 5);
    HINTERNET request = net.OpenRequest(connection, "", "/s", "", "", 0, 6);
    ASSERT_TRUE(net.SendRequest(request, "", ""));
    std::vector<uint32_t> codes;
    for (auto& [h, c] : g_statuses) {
        EXPECT_EQ(h, request);
        codes.push_back(c);
    }
    EXPECT_EQ(codes, std::vector<uint32_t>({10, 11, 20, 21, 30, 31, 40, 41}));
    EXPECT_EQ(g_lastContext, 6u);
    g_statuses.clear();
    net.CloseHandle(internet);
    ASSERT_EQ(g_statuses.size(), 2u);
    EXPECT_EQ(g_statuses[0].second, 50u);
    EXPECT_EQ(g_statuses[1].second, 51u);
}

TEST(Internet, LargeBodiesAreHeldInABoundedBuffer) {
    LoopbackHttpServer server;
    std::string body(24 * 1024 * 1024, '\0');
    for (size_t i = 0; i < body.size(); ++i) body[i] = char((i * 131) >> 7);
    server.Route("/big", {.body = body});
    Session s(server.port(), "/big");
    ASSERT_TRUE(s.net.SendRequest(s.request, "", ""));
    // However fast the server is, what waits unread stays near the buffer's bound.
    size_t most = 0;
    std::string got;
    char buf[8192];
    for (;;) {
        uint32_t available = 0, n = 0;
        ASSERT_TRUE(s.net.QueryDataAvailable(s.request, available));
        most = std::max<size_t>(most, available);
        ASSERT_TRUE(s.net.ReadFile(s.request, buf, sizeof buf, n));
        if (n == 0) break;
        got.append(buf, n);
    }
    EXPECT_LE(most, 2u * 1024 * 1024);
    EXPECT_TRUE(got == body) << got.size();
}

TEST(Internet, FailedReadsStayFailed) {
    LoopbackHttpServer server;
    server.Route("/cut", {.body = std::string(1000, 'c'), .fault = LoopbackHttpServer::Fault::CutShort, .faultAfter = 100});
    Session s(server.port(), "/cut");
    ASSERT_TRUE(s.net.SendRequest(s.request, "", ""));
    std::string got;
    char buf[64];
    uint32_t n = 0;
    while (s.net.ReadFile(s.request, buf, sizeof buf, n) && n > 0) got.append(buf, n);
    EXPECT_EQ(got, std::string(100, 'c'));
    EXPECT_EQ(s.net.LastError(), ERROR_INTERNET_CONNECTION_ABORTED);
    // Even a read of nothing reports it, so a copy loop cannot mistake it for the end.
    EXPECT_FALSE(s.net.ReadFile(s.request, buf, 0, n));
    uint32_t available = 0;
    EXPECT_FALSE(s.net.QueryDataAvailable(s.request, available));
    EXPECT_EQ(s.net.LastError(), ERROR_INTERNET_CONNECTION_ABORTED);
}

TEST(Internet, ConnectRefusedAndResend) {
    uint16_t closedPort;
    {
        LoopbackHttpServer probe;
        closedPort = probe.port();
    }
    Session refused(closedPort, "/x");
    EXPECT_FALSE(refused.net.SendRequest(refused.request, "", ""));
    EXPECT_EQ(refused.net.LastError(), ERROR_INTERNET_CANNOT_CONNECT);

    LoopbackHttpServer server;
    server.Route("/x", {.body = "again"});
    Session s(server.port(), "/x");
    ASSERT_TRUE(s.net.SendRequest(s.request, "", ""));
    ASSERT_TRUE(s.net.SendRequest(s.request, "", ""));  // a request may be sent again
    EXPECT_EQ(s.ReadAll(), "again");
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST(Internet, SlowServersEndAtTheTransferTimeOut) {
    // Bytes keep coming, each well within the stall limit: only the bound of the whole
    // transfer ends these (left alone, each would arrive whole after some seconds).
    testing_helpers::InternetOptionDefault whole(INTERNET_OPTION_TRANSFER_TIMEOUT, 300);
    using F = LoopbackHttpServer::Fault;
    const std::string body(200, 'b');
    struct {
        const char* what;
        LoopbackHttpServer::Response response;
        bool headersArrive;  // at once; the body follows slowly
    } rows[] = {
        {"body a byte at a time", {.body = body, .fault = F::Trickle, .trickleMs = 20}, true},
        {"header lines one at a time", {.body = body, .fault = F::TrickleHead, .faultAfter = 200, .trickleMs = 20}, false},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.what);
        LoopbackHttpServer server;
        server.Route("/lento", r.response);
        Session s(server.port(), "/lento");
        const bool sent = s.net.SendRequest(s.request, "", "");
        // Headers sent a line at a time cannot all arrive within the bound.
        if (!r.headersArrive) {
            EXPECT_FALSE(sent);
        }
        std::string got;
        if (sent) got = s.ReadAll();
        EXPECT_EQ(s.net.LastError(), ERROR_INTERNET_TIMEOUT);
        EXPECT_LT(got.size(), body.size());
    }
}

TEST(Internet, TlsServerSilentAfterTheAcceptIsAStall) {
    // The connect may take long; a server that accepts and never answers the handshake
    // is held to the stall limit, not to the connect time-out.
    testing_helpers::InternetOptionDefault stall(INTERNET_OPTION_RECEIVE_TIMEOUT, 200);
    LoopbackHttpServer server;
    server.AcceptSilently(true);
    Session s(server.port(), "/", "", INTERNET_FLAG_SECURE);
    ASSERT_TRUE(s.net.SetOption(s.request, INTERNET_OPTION_CONNECT_TIMEOUT, 20000));
    EXPECT_FALSE(s.net.SendRequest(s.request, "", ""));
    EXPECT_EQ(s.net.LastError(), ERROR_INTERNET_TIMEOUT);
    EXPECT_EQ(s.net.LastResponseInfo(), "No data received for 200 ms");
}

TEST(Internet, ContentCodingsAreUndone) {
    const std::string plain = "[bookmarks]\r\n1=comprimido.twb\r\n" + std::string(3000, ';');
    const QByteArray gz = testing_helpers::Gzip(QByteArray::fromStdString(plain));
    // qCompress gives a 4-byte length and then the zlib stream that "deflate" names.
    const std::string deflate = qCompress(QByteArray::fromStdString(plain)).mid(4).toStdString();
    struct {
        const char* coding;
        std::string body;
        uint32_t error;  // 0: the plain bytes arrive
    } rows[] = {
        {"gzip", gz.toStdString(), 0},
        {"deflate", deflate, 0},
        {"identity", plain, 0},
        {"x-desconocida", plain, ERROR_INTERNET_DECODING_FAILED},
        // A gzip header, then bytes that are no deflate stream.
        {"gzip", gz.left(10).toStdString() + std::string(200, '\xFF'), ERROR_INTERNET_DECODING_FAILED},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.coding);
        LoopbackHttpServer server;
        server.Route("/uploads.cfg", {.headers = {{"Content-Encoding", r.coding}}, .body = r.body});
        Session s(server.port(), "/uploads.cfg");
        std::string got;
        bool ok = s.net.SendRequest(s.request, "", "");
        if (ok) {
            char buf[4096];
            uint32_t n = 0;
            while ((ok = s.net.ReadFile(s.request, buf, sizeof buf, n)) && n > 0) got.append(buf, n);
        }
        if (r.error == 0) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(got, plain);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(s.net.LastError(), r.error);
            EXPECT_NE(got, plain);
        }
        // The codings it can undo are offered.
        ASSERT_EQ(server.Requests().size(), 1u);
        EXPECT_NE(server.Requests()[0].Header("Accept-Encoding").value_or("").find("gzip"), std::string::npos);
    }
}
