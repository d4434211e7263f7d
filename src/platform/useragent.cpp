#include "platform/useragent.h"

#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace platform {

QStringList PostPlatformTokens() {
    QStringList tokens;
    try {
        for (const RegValue& v : Registry().Values(RegRoot::LocalMachine, kPostPlatformKey))
            tokens << FromAnsi(v.name);
    } catch (const KorrixError&) {
        // An unreadable registry adds no tokens; the engine's agent is used as it is.
    }
    return tokens;
}

QString UserAgentWithTokens(const QString& base, const QStringList& tokens) {
    QString added;
    for (const QString& token : tokens) {
        QString clean;
        // Control characters would end the request header; parentheses would break the part.
        for (const QChar c : token)
            if (c.unicode() >= 0x20 && c.unicode() != 0x7f && c != '(' && c != ')') clean += c;
        clean = clean.trimmed();
        if (!clean.isEmpty()) added += QStringLiteral("; ") + clean;
    }
    if (added.isEmpty()) return base;
    const int close = base.indexOf(')');
    const int open = base.indexOf('(');
    if (open >= 0 && close > open) return base.left(close) + added + base.mid(close);
    const int space = base.indexOf(' ');
    const QString part = QStringLiteral(" (") + added.mid(2) + QStringLiteral(")");
    return space < 0 ? base + part : base.left(space) + part + base.mid(space);
}

} // namespace platform
