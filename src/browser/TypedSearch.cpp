#include "browser/TypedSearch.h"

#include <QRegularExpression>
#include <algorithm>
#include <QUrl>

namespace {

// A scheme as URLs spell it, followed by ':' ("http:", "about:", "view-source:"). A host with
// its port ("localhost:8080", "ejemplo.es:8080/x") reads as one too: an address either way.
bool HasScheme(const QString& text) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    return scheme.match(text).hasMatch();
}

} // namespace

bool LooksLikeAddress(const QString& typed) {
    const QString text = typed.trimmed();
    if (text.isEmpty()) return false;
    // A phrase is words to search for; a local path may hold blanks, and says so by its start.
    if (text.startsWith('/') || text.startsWith('~') || text.startsWith(QLatin1String("./")) ||
        text.startsWith(QLatin1String("../")))
        return true;
    for (const QChar c : text)
        if (c.isSpace()) return false;
    if (HasScheme(text)) return true;
    qsizetype end = text.size();
    for (const QChar stop : {QChar('/'), QChar('?'), QChar('#')}) {
        const qsizetype at = text.indexOf(stop);
        if (at >= 0) end = std::min(end, at);
    }
    const QString host = text.left(end);
    if (host.isEmpty()) return false;
    if (host.startsWith('[')) return true;
    if (host.contains(':')) return true;
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    // A dot between two characters: "ejemplo.es", "127.0.0.1"; a word ending in "." is a word.
    const qsizetype dot = host.indexOf('.');
    return dot > 0 && dot < host.size() - 1;
}

QString SearchAddress(const QString& searchUrl, const QString& query) {
    // Every character but the unreserved ones is encoded: the query stays one parameter.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(query.trimmed()));
    auto fill = [&](const QString& pattern) {
        QString out = pattern;
        return out.replace(QLatin1String("%s"), encoded);
    };
    auto usable = [](const QString& address) {
        const QUrl url(address, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
    };
    const QString pattern = searchUrl.trimmed();
    if (pattern.contains(QLatin1String("%s"))) {
        const QString address = fill(pattern);
        if (usable(address)) return address;
    }
    return fill(QString::fromLatin1(kShippedSearchUrl));
}

QString TypedToAddress(const QString& typed, const QString& searchUrl) {
    if (typed.trimmed().isEmpty() || LooksLikeAddress(typed)) return typed;
    return SearchAddress(searchUrl, typed);
}
