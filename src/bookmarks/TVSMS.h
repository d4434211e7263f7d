#pragma once
// TVSMS: the quick-list popup of the toolbar buttons BSMS and BBuscador. A small
// borderless window kept on top, listing the descriptions of the folder "sms" or
// "buscadores"; choosing a line (a click, or Enter on the line the arrow keys selected)
// opens its address in the active tab and hides the popup; Escape hides it. It drops down
// below the button pressed, so it never covers the other list's button.
#include <QPushButton>
#include <QWidget>
#include <string>
#include <vector>

class QListWidget;

namespace bookmarks {

class TBookHost;
class TBookSession;

// Which list the popup shows: mobile text-message services (BSMS) or search engines
// (BBuscador).
enum class QuickListKind { Sms, SearchEngines };

// The folder a list comes from: "sms" or "buscadores".
QString QuickListFolder(QuickListKind kind);

class TVSMS : public QWidget {
    Q_OBJECT
public:
    // Hidden until ShowList; a view of session's folders (lines read again when the
    // session says folder files were replaced while shown). session and host are not
    // owned and must outlive the popup.
    TVSMS(TBookSession* session, TBookHost* host, QWidget* parent = nullptr);

    QListWidget* Lista = nullptr;
    QPushButton* Button1 = nullptr;
    QuickListKind Kind = QuickListKind::Sms;

    // Shows the list of kind below button: the popup's top-left corner is 10 pixels right
    // of the button's bottom-left corner on the screen. Also when already shown. The
    // popup takes the keyboard focus, its first line selected.
    void ShowList(QuickListKind kind, const QWidget* button);
    // As ShowList, with the popup's top-left corner given in screen coordinates.
    void ShowListAt(QuickListKind kind, QPoint topLeft);

    // Reloads the lines from the folder's record file: the descriptions of the records
    // not flagged Deleted, in file order, the first selected; a description too wide for
    // its line has itself as the line's tooltip. A missing or unreadable file gives no
    // lines.
    void Fill();

    // Opens the address of line in the active tab and hides the popup; an address that
    // cannot be opened leaves the popup shown.
    void Choose(int line);

    // Button1: hides the popup and gives the focus back to its list.
    void Button1Click();

    // The address each line opens.
    const std::vector<std::string>& LineAddresses() const { return addresses_; }

private:
    TBookSession* session_;
    TBookHost* host_;
    std::vector<std::string> addresses_;
};

} // namespace bookmarks
