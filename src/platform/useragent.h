#pragma once
// The user agent's platform tokens: the registry's post-platform values, which the skins
// name themselves by, and where they go in the engine's agent.
#include <QString>
#include <QStringList>

namespace platform {

// The registry key (under HKEY_LOCAL_MACHINE) whose value names are extra tokens of the
// user agent's platform part.
inline constexpr char kPostPlatformKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\User Agent\\Post Platform";

// The value names under kPostPlatformKey in stored order; none when the key is absent or
// the registry cannot be read.
QStringList PostPlatformTokens();

// base with each token added at the end of its first parenthesis, after "; "
// ("Mozilla/5.0 (X11; Linux x86_64) ..." + "Club; azul" -> "Mozilla/5.0 (X11; Linux
// x86_64; Club; azul) ..."). Tokens lose control characters and parentheses and are
// trimmed; empty ones are left out. A base without a parenthesis gets " (tokens)" after
// its first word.
QString UserAgentWithTokens(const QString& base, const QStringList& tokens);

} // namespace platform
