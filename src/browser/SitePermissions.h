#pragma once
// SitePermissions: the person's answers to what pages asked (notifications, location,
// camera, microphone, screen), per site, for the run: nothing is written anywhere. A site is
// an origin as the engine names it ("https://ejemplo.es:8443"), compared as written.
//
// The camera and the microphone asked together are two answers: allowing both allows each,
// blocking both blocks each; the pair is known when one of them is blocked (blocked) or both
// are allowed (allowed).
#include "platform/PagePermission.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <utility>

class SitePermissions {
public:
    // The answer kept for what of origin; nullopt when the person has to be asked.
    std::optional<bool> Answer(const QString& origin, platform::PagePermission what) const;
    // Keeps allowed as the answer for what of origin (replacing an earlier one).
    void Remember(const QString& origin, platform::PagePermission what, bool allowed);
    // Every answer kept, as (origin, what) with what never the camera-and-microphone pair, in
    // origin order.
    QList<std::pair<QString, platform::PagePermission>> Remembered() const;
    bool IsEmpty() const { return answers_.isEmpty(); }
    void Clear() { answers_.clear(); }

private:
    QMap<std::pair<QString, int>, bool> answers_;
};

// How the question names the site of origin: its host as the address spells it (never
// decoded into look-alike letters), with the port when the address gives one; "" for a page
// without a host (a local file).
QString SiteName(const QString& origin);

// The question for what of origin, in Spanish:
// "¿Permitir que «127.0.0.1:8000» muestre notificaciones?".
QString PermissionQuestion(const QString& origin, platform::PagePermission what);
