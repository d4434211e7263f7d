// The libcurl seam loads its library when a call first needs it. A library that cannot be
// loaded, or that lacks libcurl's functions, fails those calls with the loader's message
// (an update check then fails as it does when the network is down), never a crash; the
// calls that only keep handles and options go on working.
#include "LoopbackHttpServer.h"
#include "platform/internet.h"
#include "updates/TSimpleHTTP.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace platform;
using namespace platform::inet;
using testing_helpers::LoopbackHttpServer;

namespace {

struct Unloadable {
    const char* file;
    const char* why;  // part of the loader's message
};

// A file that does not exist, and a real library that has none of libcurl's functions.
const Unloadable kUnloadable[] = {
    {"/nonexistent/korrix-test/libcurl.so.4", "/nonexistent/korrix-test/libcurl.so.4: cannot open shared object file"},
    {"libc.so.6", "undefined symbol: curl_"},
};

} // namespace

TEST(InternetLibrary, WithoutItsLibraryRequestsFailWithTheLoadersMessage) {
    for (const Unloadable& u : kUnloadable) {
        SCOPED_TRACE(u.file);
        std::unique_ptr<Internet> net = MakeLibcurlInternet(u.file);

        // Handles and options need no library.
        const HINTERNET internet = net->Open("prueba", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
        ASSERT_NE(internet, 0u);
        EXPECT_TRUE(net->SetOption(internet, INTERNET_OPTION_CONNECT_TIMEOUT, 1000));
        const HINTERNET connection = net->Connect(internet, "127.0.0.1", 9, "", "", INTERNET_SERVICE_HTTP, 0, 0);
        ASSERT_NE(connection, 0u);
        const HINTERNET request = net->OpenRequest(connection, "GET", "/x", "", "", 0, 0);
        ASSERT_NE(request, 0u);

        // The send fails, and so does a second one: the library is tried once.
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_FALSE(net->SendRequest(request, "", ""));
            EXPECT_EQ(net->LastError(), ERROR_INTERNET_INTERNAL_ERROR);
            EXPECT_NE(net->LastResponseInfo().find(u.why), std::string::npos) << net->LastResponseInfo();
        }
        // What comes after a failed send fails too, without reaching for the library.
        char buffer[16];
        uint32_t read = 1;
        EXPECT_FALSE(net->ReadFile(request, buffer, sizeof buffer, read));
        EXPECT_EQ(read, 0u);
        uint32_t status = 0, length = 4, index = 0;
        EXPECT_FALSE(net->QueryInfo(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, length, index));

        // A URL cannot be cracked either; the failure is the library's, not the URL's.
        UrlComponents parts;
        EXPECT_FALSE(net->CrackUrl("http://127.0.0.1/x", parts));
        EXPECT_EQ(net->LastError(), ERROR_INTERNET_INTERNAL_ERROR);
        EXPECT_NE(net->LastResponseInfo().find(u.why), std::string::npos) << net->LastResponseInfo();

        EXPECT_TRUE(net->CloseHandle(internet));
    }
}

TEST(InternetLibrary, WithoutItsLibraryAGetFailsAsAnUnreachableServerDoes) {
    for (const Unloadable& u : kUnloadable) {
        SCOPED_TRACE(u.file);
        std::unique_ptr<Internet> net = MakeLibcurlInternet(u.file);
        TSimpleHTTP http(nullptr, net.get());
        http.HostName = "127.0.0.1";
        http.Port = 9;
        QBuffer out;
        out.open(QIODevice::ReadWrite);
        // The download's path (a path on the server, no URL to crack) and a full address.
        for (const std::string& url : {std::string("/dir/file.twb"), std::string("http://127.0.0.1:9/dir/file.twb")}) {
            try {
                http.Get(url, out);
                ADD_FAILURE() << url << ": no error";
            } catch (const ESimpleHTTPError& e) {
                EXPECT_NE(std::string(e.what()).find(u.why), std::string::npos) << e.what();
            }
            EXPECT_EQ(http.State(), wsNoConnection);
            EXPECT_EQ(out.size(), 0);
        }
    }
}

TEST(InternetLibrary, AnInstanceLoadsTheLibraryItIsGiven) {
    // The control of the tests above: the same factory with the real library transfers.
    LoopbackHttpServer server;
    server.Route("/dir/file.twb", {.body = "contenido"});
    std::unique_ptr<Internet> net = MakeLibcurlInternet("libcurl.so.4");
    TSimpleHTTP http(nullptr, net.get());
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    ASSERT_TRUE(http.Get(server.base() + "/dir/file.twb", out));
    EXPECT_EQ(out.data(), "contenido");
}
