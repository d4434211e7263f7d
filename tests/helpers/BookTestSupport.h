#pragma once
// Fixtures of the bookmark windows' tests: a main-window double, folders written record
// by record (Deleted ones included), the skin the window draws from, and a way to drive
// a modal dialog from inside its own event loop.
#include "FakePictureTaker.h"
#include "bookmarks/TBookHost.h"
#include "bookmarks/session/TPagePictureTaker.h"
#include "bookmarks/store/TBookmarkRecord.h"

#include <QByteArray>
#include <QColor>
#include <QDialog>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace book_tests {

// The control of window whose objectName is name (its control name), as a T; the test
// program stops when there is none, so a renamed control cannot pass unnoticed.
template <class T>
T* Control(const QObject& window, const char* name) {
    T* control = window.findChild<T*>(QString::fromLatin1(name));
    if (!control) qFatal("%s has no control %s", qPrintable(window.objectName()), name);
    return control;
}

// The page-picture taker double (tests/helpers).
using FakePictureTaker = testing_helpers::FakePictureTaker;

// Records every call of the bookmark windows to the main window.
class FakeBookHost : public bookmarks::TBookHost {
public:
    QString prefs, dir;
    QString location = QStringLiteral("http://example.test/");
    QString caption = QStringLiteral("Example");
    QColor statusText = QColor(10, 20, 30);
    bool failNavigate = false;
    // "NavigateCurrent <a>", "NavigateNewest <a>", "NewTab", "StartBookmarkUpdate".
    QStringList calls;
    // The drawing lock: true while locked; how many times it was taken.
    bool locked = false;
    int lockCount = 0;

    QString CurrentLocation() const override { return location; }
    QString CurrentCaption() const override { return caption; }
    // Local files are bookmarked under the two-slash form, as the main window does.
    QString PageAddress(const QString& l) const override {
        return l.startsWith(QStringLiteral("file:///C:")) ? QStringLiteral("file://") + l.mid(8) : l;
    }
    void NavigateCurrent(const QString& a) override;
    void NavigateNewest(const QString& a) override { calls << QStringLiteral("NavigateNewest ") + a; }
    void NewTab() override { calls << QStringLiteral("NewTab"); }
    void LockScreen(bool on) override {
        locked = on;
        if (on) ++lockCount;
    }
    QColor StatusTextColor() const override { return statusText; }
    void StartBookmarkUpdate() override { calls << QStringLiteral("StartBookmarkUpdate"); }
    // The taker lent to the window (not owned; nullptr: none).
    bookmarks::TPagePictureTaker* taker = nullptr;
    bookmarks::TPagePictureTaker* PagePictureTaker() override { return taker; }
};

// One bookmark as a test writes it into a folder file (in the order given).
struct Mark {
    std::string description;
    std::string address;
    bool deleted = false;
    bool checked = false;
    std::optional<std::string> notes = std::nullopt;
    std::optional<QColor> picture = std::nullopt; // a 258 x 156 JPEG of this colour
};

// Writes folder name of dir with these records in this order (files replaced).
void MakeFolder(const QString& dir, const QString& name, const std::vector<Mark>& marks);

// The records of folder name of dir in file order (none when it does not exist).
std::vector<bookmarks::TBookmarkRecord> Records(const QString& dir, const QString& name);
// Their descriptions (Deleted ones included).
std::vector<std::string> Descriptions(const QString& dir, const QString& name);
// The run of record in the folder's blob file.
std::string Run(const QString& dir, const QString& name, int32_t offset, int32_t size);

// A solid picture and its JPEG bytes.
QImage Solid(int w, int h, QColor c);
QByteArray Thumbnail(QColor c, int w = 258, int h = 156);

// True when the colours differ by at most tolerance in each channel.
bool Near(QRgb p, QColor c, int tolerance = 16);

// A small skin of solid pictures: the background "VBOOKMARK" (w x h) of colour
// background, and every button picture name of the bookmarks window (normal, light,
// down and "_D") as 20 x 20 pictures of colour buttons. Written to indexPath.
void MakeSkin(const QString& indexPath, QColor background, QColor buttons, int w = 501, int h = 350);

// The shipped skin of the demo installation, when the build has laid it out; else "".
QString ShippedSkin();

// Runs act on dialog once its modal loop runs, then closes it with Cancel if it is still
// open, so a test never waits on a dialog. Call right before the command that execs it.
void WhenShown(QDialog* dialog, std::function<void(QDialog*)> act);

} // namespace book_tests
