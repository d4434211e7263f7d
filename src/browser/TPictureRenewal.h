#pragma once
// TPictureRenewal: pictures that renew themselves. When a page the person opens in a tab is
// a bookmark (its whole address, as bookmarks keep it: FileUrlToPath) whose picture is
// missing or older than RenovarImagenes days (TBookSession::PictureDue), the tab's picture
// is taken once the load has completed and settled, at the size and quality of
// "Actualizar imagen" (MakePageThumbnail), and stored through the session
// (StorePictureIn: the rules for several writers). Never for a page that answered a form's
// POST, for the engine's error page, for a tab that is not on screen (a background tab's
// page has not been painted), or once the tab has gone on to another page.
#include "bookmarks/session/TBookSession.h"
#include "platform/BrowserControl.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class TPictureRenewal : public QObject {
    Q_OBJECT
public:
    // After the document completes, the time its first paint takes to reach the picture
    // (as TPageThumbnailer waits).
    static constexpr int kSettleMs = 400;

    // Renewal into session (not owned; outlives this); days() answers RenovarImagenes as
    // it stands now; settleMs as kSettleMs.
    TPictureRenewal(bookmarks::TBookSession* session, std::function<int()> days, int settleMs = kSettleMs,
                    QObject* parent = nullptr);

    // Follows browser's loads from now on (until it goes).
    void Watch(platform::BrowserControl* browser);

signals:
    // The picture of the bookmark of address in folder was renewed.
    void Renewed(const QString& folder, const QString& address);

private:
    void Completed(platform::BrowserControl* browser);
    void Take(QPointer<platform::BrowserControl> browser, const QString& location, quint64 load);

    bookmarks::TBookSession* session_;
    std::function<int()> days_;
    int settleMs_;
};
