// The update list's checks as many readers make them: a loop of checks, each a fresh
// TSimpleHTTP (as the check makes one per file) fetching uploads.cfg from a server, either
// asked for whole or, as the check asks now, with the validators of the copy a reader
// keeps (If-None-Match, If-Modified-Since, from the answer to a first fetch). Bounded in
// count and in time; meant for a server on loopback (run_update_checks.py starts nginx).
// Prints one line: checks made, seconds, checks per second, the answers by status, and
// the body bytes received.
//
// Usage: bench_update_checks URL CHECKS SECONDS plain|conditional
#include "updates/ListValidators.h"
#include "updates/TSimpleHTTP.h"

#include <QBuffer>
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

constexpr long kMostChecks = 100000;
constexpr long kMostSeconds = 600;

struct Answer {
    uint32_t status = 0;
    qint64 bytes = 0;
    TListValidators validators;
};

Answer Check(const std::string& url, const TListValidators* kept) {
    Answer a;
    QBuffer body;
    body.open(QIODevice::WriteOnly);
    TSimpleHTTP http;
    if (kept) http.SetOptionalHeaders(ConditionalHeaders(*kept));
    try {
        if (http.Get(url, body)) {
            a.status = http.HeaderInfo().QueryNumber(platform::inet::HTTP_QUERY_STATUS_CODE);
            a.validators.ETag = http.HeaderInfo().QueryText(platform::inet::HTTP_QUERY_ETAG, kValidatorMaxBytes);
            a.validators.LastModified =
                http.HeaderInfo().QueryText(platform::inet::HTTP_QUERY_LAST_MODIFIED, kValidatorMaxBytes);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    http.Disconnect();
    a.bytes = body.size();
    return a;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s URL CHECKS SECONDS plain|conditional\n", argv[0]);
        return 2;
    }
    const std::string url = argv[1];
    const long checks = std::atol(argv[2]), seconds = std::atol(argv[3]);
    const bool conditional = std::strcmp(argv[4], "conditional") == 0;
    if (url.rfind("http://127.", 0) != 0 || checks < 1 || checks > kMostChecks || seconds < 1 || seconds > kMostSeconds) {
        std::fprintf(stderr, "a loopback http://127.x address, 1..%ld checks and 1..%ld seconds\n", kMostChecks,
                     kMostSeconds);
        return 2;
    }
    // What every reader keeps from its first check (not counted).
    const Answer first = Check(url, nullptr);
    if (first.status != 200) {
        std::fprintf(stderr, "the list could not be had: status %u\n", first.status);
        return 1;
    }
    std::map<uint32_t, long> statuses;
    qint64 bytes = 0;
    long done = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(seconds);
    while (done < checks && std::chrono::steady_clock::now() < deadline) {
        const Answer a = Check(url, conditional ? &first.validators : nullptr);
        ++statuses[a.status];
        bytes += a.bytes;
        ++done;
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("checks=%ld seconds=%.3f per_second=%.0f body_bytes=%lld", done, elapsed, double(done) / elapsed,
                static_cast<long long>(bytes));
    for (const auto& [status, count] : statuses) std::printf(" status_%u=%ld", status, count);
    std::printf("\n");
    return done == checks ? 0 : 3;
}
