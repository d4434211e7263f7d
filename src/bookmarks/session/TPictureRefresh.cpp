#include "bookmarks/session/TPictureRefresh.h"

#include "platform/debug.h"
#include "platform/text.h"

namespace bookmarks {

TPictureRefresh::TPictureRefresh(TBookSession* session, QObject* parent) : QObject(parent), session_(session) {}

TPictureRefresh::~TPictureRefresh() {
    // The taker outlives the refresh: it forgets the page it takes for us.
    disconnect(onTaken_);
    disconnect(onFailed_);
    if (running_ && taker_) taker_->Cancel();
}

bool TPictureRefresh::Start(TPagePictureTaker* taker, std::vector<TLineMark> marks, int timeoutMs) {
    if (running_ || !taker || marks.empty()) return false;
    running_ = true;
    folder_ = session_->CurrentFolder();
    marks_ = std::move(marks);
    next_ = 0;
    refreshed_ = failed_ = 0;
    timeoutMs_ = timeoutMs;
    taker_ = taker;
    onTaken_ = connect(taker, &TPagePictureTaker::Taken, this, &TPictureRefresh::Taken);
    onFailed_ = connect(taker, &TPagePictureTaker::Failed, this, &TPictureRefresh::PageFailed);
    TakeNext();
    return true;
}

void TPictureRefresh::Stop(bool report) {
    if (!running_) return;
    running_ = false;
    disconnect(onTaken_);
    disconnect(onFailed_);
    if (taker_) taker_->Cancel();
    taker_ = nullptr;
    marks_.clear();
    folder_.clear();
    address_.clear();
    emit Ended(refreshed_, failed_, report);
}

void TPictureRefresh::TakeNext() {
    if (!running_) return;
    // The views showed another folder meanwhile, or the taker went: the rest is not taken.
    if (folder_ != session_->CurrentFolder() || !taker_) {
        Stop(false);
        return;
    }
    while (next_ < marks_.size()) {
        const std::string& address = marks_[next_].Address;
        // A bookmark without an address has no page to take.
        if (!address.empty()) {
            address_ = platform::FromAnsi(address);
            taker_->Take(address_, timeoutMs_);
            return;
        }
        ++failed_;
        ++next_;
        emit Progress(int(next_), int(marks_.size()));
    }
    Stop(true);
}

void TPictureRefresh::Advance() {
    ++next_;
    emit Progress(int(next_), int(marks_.size()));
    TakeNext();
}

void TPictureRefresh::Taken(const QString& address, const QByteArray& jpeg) {
    if (!running_ || address != address_ || next_ >= marks_.size()) return;
    if (folder_ != session_->CurrentFolder()) {
        Stop(false);
        return;
    }
    TMarkChange change;
    try {
        change = session_->StorePicture(marks_[next_], jpeg);
    } catch (const std::exception& e) {
        // A picture the store refused counts as failed; the refresh goes on.
        platform::DropError("TPictureRefresh::Taken", &e);
        ++failed_;
        Advance();
        return;
    }
    // A bookmark gone meanwhile is passed over: its picture is nobody else's.
    if (change.Record >= 0) ++refreshed_;
    emit Stored(change.Record, jpeg, change.Reread);
    // A view may have shown a box or another folder on Stored; the refresh may be over.
    if (!running_) return;
    Advance();
}

void TPictureRefresh::PageFailed(const QString& address) {
    if (!running_ || address != address_ || next_ >= marks_.size()) return;
    // The bookmark keeps the picture it had.
    ++failed_;
    Advance();
}

} // namespace bookmarks
