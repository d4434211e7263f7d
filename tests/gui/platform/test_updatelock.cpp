// The one drawing lock: the program's lock that moves between windows and covers the screen,
// and the scoped UpdateLock beside it.
#include "platform/updatelock.h"

#include <QTest>
#include <QWidget>

class TestUpdateLock : public QObject {
    Q_OBJECT
private slots:
    void drawingLocks();
    void scopedLockAndProgramLock();
};

void TestUpdateLock::drawingLocks() {
    QWidget a, b;
    a.show();
    b.show();
    platform::LockDrawing(&a);
    QVERIFY(!a.updatesEnabled());
    QCOMPARE(platform::DrawingLockHolder(), &a);
    platform::LockDrawing(&b); // the lock moves
    QVERIFY(a.updatesEnabled());
    QVERIFY(!b.updatesEnabled());
    platform::UnlockDrawing();
    QVERIFY(b.updatesEnabled());
    QCOMPARE(platform::DrawingLockHolder(), nullptr);
    platform::UnlockDrawing(); // nothing held: nothing happens

    // A window that had its drawing off already is left as it was.
    b.setUpdatesEnabled(false);
    platform::LockScreen(true);
    QVERIFY(!a.updatesEnabled());
    platform::LockScreen(false);
    QVERIFY(a.updatesEnabled());
    QVERIFY(!b.updatesEnabled());
    b.setUpdatesEnabled(true);

    // LockScreen(false) also releases a window's lock.
    platform::LockDrawing(&a);
    platform::LockScreen(false);
    QVERIFY(a.updatesEnabled());
    // A locked window that goes away is simply forgotten.
    {
        QWidget c;
        c.show();
        platform::LockDrawing(&c);
    }
    platform::UnlockDrawing();
}

// The scoped form gives back what it found: a window the program's lock holds stays
// locked after it, and the program's lock does not take a window a scope holds.
void TestUpdateLock::scopedLockAndProgramLock() {
    QWidget a;
    a.show();
    platform::LockDrawing(&a);
    {
        platform::UpdateLock scoped(&a);
        QVERIFY(!a.updatesEnabled());
    }
    QVERIFY(!a.updatesEnabled());
    QCOMPARE(platform::DrawingLockHolder(), &a);
    platform::UnlockDrawing();
    QVERIFY(a.updatesEnabled());

    {
        platform::UpdateLock scoped(&a);
        platform::LockDrawing(&a);
        QCOMPARE(platform::DrawingLockHolder(), nullptr);
        platform::UnlockDrawing();
        QVERIFY2(!a.updatesEnabled(), "the scope still holds it");
    }
    QVERIFY(a.updatesEnabled());
}

QTEST_MAIN(TestUpdateLock)
#include "test_updatelock.moc"
