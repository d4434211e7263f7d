// The graphic grid of a new tab beside its peer, the same engine showing a plain local HTML
// page of the same pictures read from disk (run with bench/browser/grid.sh).
//
//   bench_graphic_grid time N ROUNDS   per round, alternating: a new tab's control (a web
//                                      view, as Ctrl+T makes) and the grid over it, shown
//                                      until the grid's tiles are painted; and a new web
//                                      view loading the page until it has finished (its
//                                      pictures loaded); prints each and the medians (ms)
//   bench_graphic_grid show WHAT N     beside a first tab showing a picture, shows a second
//                                      tab of WHAT (grid, blank, page), prints "listo" once
//                                      it is painted and runs until killed
//
// The folder and the page are made in a temporary folder: N bookmarks with pictures of the
// thumbnail's size (each its own, as pages differ), the page laid out as the grid is.
#include "bookmarks/session/TBookSession.h"
#include "bookmarks/store/TBookmarkFolder.h"
#include "browser/TGraphicGrid.h"
#include "platform/jpeg.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

QByteArray Picture(int i) {
    QImage image(bookmarks::kThumbnailWidth, bookmarks::kThumbnailHeight, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, image.width(), image.height());
    g.setColorAt(0, QColor::fromHsv((i * 37) % 360, 160, 230));
    g.setColorAt(1, QColor::fromHsv((i * 37 + 120) % 360, 200, 120));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::white);
    p.setFont(QFont("sans", 28, QFont::Bold));
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Página %1").arg(i));
    p.end();
    return platform::EncodeJpeg(image, 75);
}

struct Fixture {
    explicit Fixture(int n) {
        QDir(dir.path()).mkpath("bookmarks");
        bookmarks::TBookmarkFolder folder(dir.filePath("bookmarks"));
        folder.OpenFolder("Noticias");
        QString html = QStringLiteral(
            "<!DOCTYPE html><html><head><meta charset='utf-8'><title>rejilla</title><style>"
            "body{margin:0;background:#282c34;color:#f0e6d0;font:13px sans-serif}"
            ".t{display:inline-block;width:194px;margin:14px 0 0 14px;text-align:center}"
            ".t img{display:block;width:194px;height:117px}.t div{white-space:nowrap;overflow:hidden;"
            "text-overflow:ellipsis}</style></head><body>");
        for (int i = 0; i < n; ++i) {
            const QByteArray jpeg = Picture(i);
            bookmarks::TBookmarkRecord r = bookmarks::BlankRecord();
            r.Description = QStringLiteral("Favorito %1 de la carpeta").arg(i, 4, 10, QLatin1Char('0')).toStdString();
            r.Address = "http://pagina" + std::to_string(i) + ".example/";
            folder.StoreBlob(bookmarks::TBlobKind::Picture, std::string_view(jpeg.constData(), size_t(jpeg.size())), r);
            folder.PutRecord(r, folder.Count());
            QFile file(dir.filePath(QStringLiteral("%1.jpg").arg(i)));
            file.open(QIODevice::WriteOnly);
            file.write(jpeg);
            html += QStringLiteral("<a class='t' href='http://pagina%1.example/'><img src='%1.jpg'><div>%2</div></a>")
                        .arg(i)
                        .arg(QString::fromStdString(r.Description));
        }
        folder.CloseFolder();
        html += QStringLiteral("</body></html>");
        QFile page(dir.filePath("rejilla.html"));
        page.open(QIODevice::WriteOnly);
        page.write(html.toUtf8());
        session = std::make_unique<bookmarks::TBookSession>(dir.filePath("bookmarks"), dir.filePath("Prefs.ini"));
        session->SetCurrentFolder("Noticias");
    }
    QUrl Page() const { return QUrl::fromLocalFile(dir.filePath("rejilla.html")); }

    QTemporaryDir dir;
    std::unique_ptr<bookmarks::TBookSession> session;
};

// The window the tabs go in: the page area of a 1024 x 768 main window.
QWidget* MakeWindow() {
    auto* window = new QWidget;
    window->setGeometry(0, 0, 1024, 640);
    new QVBoxLayout(window);
    window->layout()->setContentsMargins(0, 0, 0, 0);
    window->show();
    return window;
}

// Ctrl+T with the grid: the tab's control, and the grid over it until its tiles are painted.
QWidget* OpenGrid(QWidget* window, Fixture& f) {
    auto* tab = new QWidget(window);
    auto* view = new QWebEngineView(tab);
    view->hide();
    auto* grid = new TGraphicGrid(f.session.get(), tab);
    grid->SetColours(QColor(0x28, 0x2c, 0x34), QColor(0xf0, 0xe6, 0xd0));
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);
    QEventLoop loop;
    QObject::connect(grid, &TGraphicGrid::Painted, &loop, &QEventLoop::quit);
    window->layout()->addWidget(tab);
    tab->show();
    loop.exec();
    return tab;
}

// The peer: a new tab's web view loading the page until it has finished.
QWidget* OpenPage(QWidget* window, const QUrl& page) {
    auto* view = new QWebEngineView(window);
    QEventLoop loop;
    QObject::connect(view, &QWebEngineView::loadFinished, &loop, &QEventLoop::quit);
    window->layout()->addWidget(view);
    view->load(page);
    view->show();
    loop.exec();
    return view;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

} // namespace

int main(int argc, char** argv) {
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: bench_graphic_grid time N ROUNDS | show grid|blank|page N\n");
        return 2;
    }
    const bool timing = args[1] == "time";
    Fixture f(args[timing ? 2 : 3].toInt());
    QWidget* window = MakeWindow();
    if (!timing) {
        // The window's first tab already shows a page, as korrix's does: the figure is what
        // the second tab adds.
        OpenPage(window, QUrl::fromLocalFile(f.dir.filePath("0.jpg")))->hide();
        const QString what = args[2];
        if (what == "grid") OpenGrid(window, f);
        else if (what == "page") OpenPage(window, f.Page());
        else {
            auto* view = new QWebEngineView(window);
            window->layout()->addWidget(view);
            view->show();
        }
        std::printf("listo\n");
        std::fflush(stdout);
        return app.exec();
    }
    // The engine's first start is no part of either: one page is shown and gone first.
    delete OpenPage(window, f.Page());
    std::vector<double> grid, page;
    const int rounds = args[3].toInt();
    for (int round = 0; round < rounds; ++round) {
        for (int which = 0; which < 2; ++which) {
            // Alternating which goes first, so neither always meets a warmer cache.
            const bool gridNow = (which == 0) == (round % 2 == 0);
            QElapsedTimer t;
            t.start();
            QWidget* tab = gridNow ? OpenGrid(window, f) : OpenPage(window, f.Page());
            const double ms = double(t.nsecsElapsed()) / 1e6;
            (gridNow ? grid : page).push_back(ms);
            delete tab;
            QCoreApplication::processEvents();
        }
        std::printf("round %d: grid %.1f ms, page %.1f ms\n", round + 1, grid.back(), page.back());
    }
    std::printf("median: grid %.1f ms, page %.1f ms, grid/page %.2fx\n", Median(grid), Median(page),
                Median(grid) / Median(page));
    return 0;
}
