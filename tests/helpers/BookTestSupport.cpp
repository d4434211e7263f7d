/*
 * Builds bookmark folders, skins and solid pictures for tests, reads the results back, and drives
 * modal dialogs. MakeFolder writes through the program's own TBookmarkFolder, while Run cuts bytes
 * straight out of the .mbb file. Solid pictures pass through the JPEG encoder on their way into
 * folders and skins, so colours drawn from them are compared with Near. WhenShown must be called
 * before the dialog's loop starts, because Poll works from timers that fire inside that loop.
 */
#include "BookTestSupport.h"

#include "TempDir.h"
#include "bookmarks/store/BookmarkFolders.h"
#include "bookmarks/store/TBookmarkFolder.h"
#include "platform/jpeg.h"
#include "skin/RecFileWriter.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <stdexcept>

namespace book_tests {

void FakeBookHost::NavigateCurrent(const QString& a) {
    // Throws before recording, so a failed navigation leaves no entry in calls.
    if (failNavigate) throw std::runtime_error("no active tab");
    calls << QStringLiteral("NavigateCurrent ") + a;
}

QImage Solid(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

QByteArray Thumbnail(QColor c, int w, int h) { return platform::EncodeJpeg(Solid(w, h, c), 75); }

// The limit is inclusive: with tolerance 16, a red of 216 matches 200 and 217 does not.
bool Near(QRgb p, QColor c, int tolerance) {
    return std::abs(qRed(p) - c.red()) <= tolerance && std::abs(qGreen(p) - c.green()) <= tolerance &&
           std::abs(qBlue(p) - c.blue()) <= tolerance;
}

void MakeFolder(const QString& dir, const QString& name, const std::vector<Mark>& marks) {
    bookmarks::DeleteFolder(dir, name);
    bookmarks::TBookmarkFolder folder(dir);
    folder.OpenFolder(name);
    for (const Mark& m : marks) {
        bookmarks::TBookmarkRecord r = bookmarks::BlankRecord();
        r.Description = m.description;
        r.Address = m.address;
        r.Deleted = m.deleted ? 1 : 0;
        r.Checked = m.checked ? 1 : 0;
        if (m.notes) folder.StoreBlob(bookmarks::TBlobKind::Notes, *m.notes, r);
        if (m.picture) {
            const QByteArray jpeg = Thumbnail(*m.picture);
            folder.StoreBlob(bookmarks::TBlobKind::Picture, std::string_view(jpeg.constData(), size_t(jpeg.size())), r);
        }
        // Writing at index Count() appends, which keeps the order of marks. The blobs are stored
        // first because StoreBlob is handed r, and r must be final when it is written.
        folder.WriteRecord(folder.Count(), r);
    }
    folder.CloseFolder();
}

std::vector<bookmarks::TBookmarkRecord> Records(const QString& dir, const QString& name) {
    return bookmarks::ReadFolderRecords(dir, name);
}

std::vector<std::string> Descriptions(const QString& dir, const QString& name) {
    std::vector<std::string> out;
    for (const auto& r : Records(dir, name)) out.push_back(r.Description);
    return out;
}

std::string Run(const QString& dir, const QString& name, int32_t offset, int32_t size) {
    const QByteArray blob = testing_helpers::ReadFile(dir + "/" + name + ".mbb");
    // A run may end exactly at the end of the file: in a 10-byte blob, offset 4 with size 6 passes
    // and size 7 throws. An offset of -1 throws too.
    if (offset < 0 || size < 0 || offset + size > blob.size()) throw std::runtime_error("run outside the blob file");
    return std::string(blob.constData() + offset, size_t(size));
}

void MakeSkin(const QString& indexPath, QColor background, QColor buttons, int w, int h) {
    std::vector<skin::RecFileItem> items;
    items.push_back({"VBOOKMARK", "", 2, platform::EncodeJpeg(Solid(w, h, background), 90)});
    // Encoded once and shared by the 32 button items (8 stems with 4 suffixes each).
    const QByteArray button = platform::EncodeJpeg(Solid(20, 20, buttons), 90);
    for (const char* stem : {"BOOKSALIR", "BGNOTAS", "BOOKMAS", "BOOKMENOS", "BOOKMOD", "BOOKCARPMAS", "BOOKCARPMENOS",
                             "BOOKCARPMOD"}) {
        for (const char* suffix : {"_N", "_I", "_P", "_D"}) {
            items.push_back({std::string(stem) + suffix, "", 2, button});
        }
    }
    skin::WriteRecFile(indexPath, items);
}

QString ShippedSkin() {
    const QString path = testing_helpers::DemoDir() + "/skins/belvane.dbr";
    return QFileInfo::exists(path) ? path : QString();
}

namespace {

void Poll(QPointer<QDialog> d, std::function<void(QDialog*)> act, int triesLeft) {
    // The dialog is the timer's context object, so the callback is dropped if the dialog is
    // destroyed first. Each retry waits for another pass of the event loop; once triesLeft reaches
    // 0 on a hidden dialog, act is never run.
    QTimer::singleShot(0, d, [d, act, triesLeft] {
        if (!d) return;
        if (!d->isVisible()) {
            // Not in its loop yet: look again a bounded number of times.
            if (triesLeft > 0) Poll(d, act, triesLeft - 1);
            return;
        }
        act(d);
        // act may have closed or even deleted the dialog, so the pointer is tested again before
        // rejecting.
        if (d && d->isVisible()) d->reject();
    });
}

} // namespace

void WhenShown(QDialog* dialog, std::function<void(QDialog*)> act) { Poll(QPointer<QDialog>(dialog), act, 1000); }

} // namespace book_tests
