#pragma once
// A page-picture taker that takes nothing: it records what it is asked for and answers
// when the test says so, as the real one does later from the event loop. Qt Core only.
#include "bookmarks/session/TPagePictureTaker.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace testing_helpers {

class FakePictureTaker : public bookmarks::TPagePictureTaker {
    Q_OBJECT
public:
    using TPagePictureTaker::TPagePictureTaker;

    QStringList asked;   // the addresses of every Take, in order
    QList<int> timeouts; // their time-outs
    QString current;     // the page being taken, "" when none
    int cancels = 0;     // pages abandoned by Cancel

    void Take(const QString& address, int timeoutMs) override {
        asked << address;
        timeouts << timeoutMs;
        current = address;
    }
    void Cancel() override {
        if (!current.isEmpty()) ++cancels;
        current.clear();
    }
    // The page being taken gives jpeg / fails.
    void Answer(const QByteArray& jpeg) {
        const QString address = current;
        current.clear();
        emit Taken(address, jpeg);
    }
    void Fail() {
        const QString address = current;
        current.clear();
        emit Failed(address);
    }
};

} // namespace testing_helpers
