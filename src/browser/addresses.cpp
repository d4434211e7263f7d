#include "browser/addresses.h"

#include <QUrl>

QString FileUrlToPath(const QString& address) {
    static const QString kPrefix = QStringLiteral("file:///");
    // Only the drive-letter form is rewritten: on this platform "file:///home/..." is the
    // ordinary local address, and cutting it the same way would corrupt it.
    if (!address.startsWith(kPrefix) || address.size() < kPrefix.size() + 2) return address;
    const QChar drive = address[kPrefix.size()];
    const QChar mark = address[kPrefix.size() + 1];
    const bool asciiLetter = (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
    if (!asciiLetter || (mark != ':' && mark != '|')) return address;

    // The address starts with "file:///", so its first '/' is the sixth character: the
    // prefix is "file://" and the rest starts at the drive letter.
    QString result = address.left(7) + drive + ':';
    QString rest = address.mid(kPrefix.size() + 2);
    while (!rest.isEmpty() && !rest.startsWith('/')) rest.remove(0, 1);
    return result + rest;
}

bool TypedStartsNoLoad(const QString& shown, const QString& typed) {
    const QString text = typed.trimmed();
    if (text.isEmpty() || text.startsWith('#')) return true;
    const QUrl to = QUrl::fromUserInput(text);
    const QUrl from(shown);
    if (!to.isValid() || !to.hasFragment() || from.isEmpty()) return false;
    return to.adjusted(QUrl::RemoveFragment) == from.adjusted(QUrl::RemoveFragment);
}
