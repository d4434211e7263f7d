#pragma once
// TPictureRefresh: takes the pictures of bookmarks of the session's CurrentFolder again from
// their pages, one page after another, through a TPagePictureTaker, and stores each one as
// it comes (TBookSession::StorePicture) while the views stay usable. A bookmark is found
// by its mark, wherever the folder keeps it when its picture comes; one deleted meanwhile
// is passed over (counted neither way) and no other bookmark gets its picture. A bookmark
// without an address, a page that fails, and a picture the store refuses count as failed.
#include "bookmarks/session/TBookSession.h"
#include "bookmarks/session/TPagePictureTaker.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <vector>

namespace bookmarks {

class TPictureRefresh : public QObject {
    Q_OBJECT
public:
    // A refresh on session's folders (not owned; outlives it); none runs.
    explicit TPictureRefresh(TBookSession* session, QObject* parent = nullptr);
    // Stops a refresh under way (the taker forgets its page), without Ended.
    ~TPictureRefresh() override;

    // Starts taking the pages of marks (bookmarks of CurrentFolder) with taker (not owned;
    // may die meanwhile: the refresh then ends), giving each page timeoutMs. False, and
    // nothing starts, without a taker, without marks or while a refresh runs.
    bool Start(TPagePictureTaker* taker, std::vector<TLineMark> marks, int timeoutMs);
    // Ends the refresh under way (the pictures stored so far stay) and sends Ended with
    // report; nothing when none runs.
    void Stop(bool report);
    // True while a refresh runs; its folder ("" when none runs) and its counts so far.
    bool Running() const { return running_; }
    const QString& Folder() const { return folder_; }
    int Refreshed() const { return refreshed_; }
    int Failed() const { return failed_; }

signals:
    // done of total pages are finished (sent after each one).
    void Progress(int done, int total);
    // jpeg was stored as the picture of record of the open folder; reread: the folder was
    // read again first (another writer had changed it).
    void Stored(int record, const QByteArray& jpeg, bool reread);
    // The refresh ended (all taken, stopped, or its folder no longer current): how many
    // pictures were stored and how many failed; report as Stop was given (true when it ran
    // to its end, false when it ended because its folder or taker went).
    void Ended(int refreshed, int failed, bool report);

private:
    void TakeNext();
    void Taken(const QString& address, const QByteArray& jpeg);
    void PageFailed(const QString& address);
    void Advance();

    TBookSession* session_;
    bool running_ = false;
    QString folder_;
    std::vector<TLineMark> marks_;
    size_t next_ = 0;
    int refreshed_ = 0, failed_ = 0;
    int timeoutMs_ = kPagePictureTimeoutMs;
    QString address_; // the page being taken
    QPointer<TPagePictureTaker> taker_;
    QMetaObject::Connection onTaken_, onFailed_;
};

} // namespace bookmarks
