/*
 * Keeps yes-or-no answers in a map keyed by origin and single permission, and words the question
 * put to the person. Answer and Remember both split what is asked through Parts, so the
 * camera-and-microphone pair is never a key of its own. SiteName turns an origin into the name
 * that PermissionQuestion quotes.
 */
#include "browser/SitePermissions.h"

#include <QUrl>

using platform::PagePermission;

namespace {

// The answers one question stands for.
QList<PagePermission> Parts(PagePermission what) {
    if (what == PagePermission::CameraAndMicrophone) return {PagePermission::Camera, PagePermission::Microphone};
    // Screen and ScreenAndSound are separate keys: an answer to one leaves the other unanswered.
    return {what};
}

} // namespace

// With the camera allowed and the microphone unanswered, the pair gives nullopt; with the
// microphone blocked it gives false, whatever the camera's answer.
std::optional<bool> SitePermissions::Answer(const QString& origin, PagePermission what) const {
    bool all = true;
    for (PagePermission part : Parts(what)) {
        const auto it = answers_.constFind({origin, int(part)});
        if (it == answers_.constEnd())
            all = false;
        else if (!*it)
            // One part blocked blocks the whole question: asking again could only be refused.
            return false;
    }
    if (all) return true;
    return std::nullopt;
}

void SitePermissions::Remember(const QString& origin, PagePermission what, bool allowed) {
    for (PagePermission part : Parts(what)) answers_[{origin, int(part)}] = allowed;
}

QList<std::pair<QString, PagePermission>> SitePermissions::Remembered() const {
    QList<std::pair<QString, PagePermission>> out;
    // QMap iterates in key order and the pair compares its origin first, which gives the origin
    // order.
    for (auto it = answers_.constBegin(); it != answers_.constEnd(); ++it)
        out.append({it.key().first, PagePermission(it.key().second)});
    return out;
}

QString SiteName(const QString& origin) {
    const QUrl url = QUrl::fromEncoded(origin.toLatin1());
    // The ASCII form: a name written in look-alike letters of another alphabet shows as such.
    const QString host = url.host(QUrl::EncodeUnicode);
    if (host.isEmpty()) return QString();
    // QUrl gives an IPv6 host without brackets; they are put back so that the port stays distinct,
    // as in "[::1]:8443".
    const QString shown = host.contains(':') ? '[' + host + ']' : host;
    // port() is -1 when the address names none.
    return url.port() >= 0 ? shown + ':' + QString::number(url.port()) : shown;
}

QString PermissionQuestion(const QString& origin, PagePermission what) {
    QString wants;
    switch (what) {
    case PagePermission::Notifications: wants = QStringLiteral("muestre notificaciones"); break;
    case PagePermission::Location: wants = QStringLiteral("conozca la ubicación de este equipo"); break;
    case PagePermission::Camera: wants = QStringLiteral("use la cámara"); break;
    case PagePermission::Microphone: wants = QStringLiteral("use el micrófono"); break;
    case PagePermission::CameraAndMicrophone: wants = QStringLiteral("use la cámara y el micrófono"); break;
    case PagePermission::Screen: wants = QStringLiteral("vea la pantalla"); break;
    case PagePermission::ScreenAndSound: wants = QStringLiteral("vea la pantalla y oiga el sonido del equipo"); break;
    }
    const QString site = SiteName(origin);
    const QString who = site.isEmpty() ? QStringLiteral("esta página local") : QStringLiteral("«") + site + QStringLiteral("»");
    return QStringLiteral("¿Permitir que ") + who + ' ' + wants + '?';
}
