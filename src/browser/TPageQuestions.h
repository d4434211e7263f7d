#pragma once
// TPageQuestions: what the pages of the main window's tabs ask the person (notifications,
// location, camera, microphone, screen). A question is a box naming the site, "Permitir" or
// "Bloquear" (closed: Bloquear), asked one at a time and never inside the engine's own
// event; the answer goes to every page waiting for the same one and is kept per site for
// the run (SitePermissions), until Forget. Every request gets its answer.
#include "browser/SitePermissions.h"
#include "platform/BrowserControl.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class TPageQuestions : public QObject {
    Q_OBJECT
public:
    // boxParent: the window the boxes show over (not owned).
    explicit TPageQuestions(QWidget* boxParent, QObject* parent = nullptr);

    // control's page of origin asks for what: answered at once when the answer is kept, else
    // asked once the events being handled now are done (after the questions before it). A
    // control that goes before its turn is not answered: its pages went with it.
    void Ask(platform::BrowserControl* control, const QString& origin, platform::PagePermission what);
    // control is going (its tab closed): its waiting requests are dropped unanswered, with
    // the pages they came from.
    void Withdraw(const platform::BrowserControl* control);
    // Forgets every answer kept, here and in the engine (through the first live control of
    // controls, the engine's memory being shared by all): the next request of each is asked.
    void Forget(const QList<QPointer<platform::BrowserControl>>& controls);

    const SitePermissions& Answers() const { return answers_; }
    // The requests waiting for their turn (the one being asked not counted).
    int Waiting() const { return int(waiting_.size()); }

private:
    struct Request {
        QPointer<platform::BrowserControl> control;
        QString origin;
        platform::PagePermission what;
    };
    void AskWaiting();

    QPointer<QWidget> boxParent_;
    SitePermissions answers_;
    QList<Request> waiting_;
    // True from the moment a turn is due until the last waiting request has its answer.
    bool asking_ = false;
};
