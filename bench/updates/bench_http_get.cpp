// Throughput of TSimpleHTTP::Get beside the curl command line: one file served from a
// loopback server (sendfile), fetched alternately by `curl -o` and by this program in
// `--get` mode, each as its own process. Each reports its own transfer time (curl's
// time_total; ours from creating the component to the file's close), so the time to load
// each program's libraries is left out. Prints the median time and throughput of each and
// the ratio ours / curl.
#include "LoopbackHttpServer.h"
#include "updates/TSimpleHTTP.h"

#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int GetMode(const char* url, const char* out) {
    const auto start = std::chrono::steady_clock::now();
    QFile file(QString::fromLocal8Bit(out));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 2;
    {
        TSimpleHTTP http;
        try {
            if (!http.Get(url, file)) return 1;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    file.close();
    std::printf("%.6f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return 0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Runs program with args and returns the seconds it printed, or a negative number on failure.
double Timed(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return -1;
    }
    bool ok = false;
    const double seconds = QString::fromLatin1(p.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok && seconds > 0 ? seconds : -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--get") == 0) return GetMode(argv[2], argv[3]);
    QCoreApplication app(argc, argv);
    long sizeMb = 100;
    int rounds = 7;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--size") == 0) sizeMb = std::atol(argv[i + 1]);
        else if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::atoi(argv[i + 1]);
    }
    QTemporaryDir dir;
    const QString served = dir.filePath("served");
    {
        QFile f(served + "/big.bin");
        QDir().mkpath(served);
        if (!f.open(QIODevice::WriteOnly)) return 2;
        std::string block(1 << 20, '\0');
        for (long mb = 0; mb < sizeMb; ++mb) {
            for (size_t i = 0; i < block.size(); ++i) block[i] = char((i * 2654435761u + mb) >> 13);
            f.write(block.data(), qint64(block.size()));
        }
    }
    testing_helpers::LoopbackHttpServer server;
    server.ServeFolder("/", served);
    const QString url = QString::fromStdString(server.base() + "/big.bin");
    const QString self = QCoreApplication::applicationFilePath();
    const qint64 expected = QFileInfo(served + "/big.bin").size();

    std::vector<double> ours, curls;
    for (int r = 0; r < rounds; ++r) {
        const QString outA = dir.filePath("a.bin"), outB = dir.filePath("b.bin");
        auto runCurl = [&] {
            double t = Timed("curl", {"-sS", "--noproxy", "*", "-w", "%{time_total}", "-o", outA, url});
            if (t < 0 || QFileInfo(outA).size() != expected) return false;
            curls.push_back(t);
            return true;
        };
        auto runOurs = [&] {
            double t = Timed(self, {"--get", url, outB});
            if (t < 0 || QFileInfo(outB).size() != expected) return false;
            ours.push_back(t);
            return true;
        };
        // Alternate who goes first so neither always finds a warmer page cache.
        bool ok = (r % 2) ? (runOurs() && runCurl()) : (runCurl() && runOurs());
        if (!ok) {
            std::fprintf(stderr, "round %d failed\n", r);
            return 1;
        }
        QFile::remove(outA);
        QFile::remove(outB);
    }
    const double mb = double(expected) / (1024.0 * 1024.0);
    const double mo = Median(ours), mc = Median(curls);
    std::printf("file %.0f MiB, %d rounds (each a separate process, transfer time as each reports it)\n", mb, rounds);
    std::printf("curl command line : median %.3f s  %.0f MiB/s\n", mc, mb / mc);
    std::printf("TSimpleHTTP::Get  : median %.3f s  %.0f MiB/s\n", mo, mb / mo);
    std::printf("throughput ratio ours/curl: %.2f\n", mc / mo);
    return 0;
}
