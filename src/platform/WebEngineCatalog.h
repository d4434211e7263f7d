#pragma once
// The engine's own words in Spanish. Qt WebEngine names the entries of a page's context
// menu ("Back", "Copy link address" ...) in a translation context that Qt's shipped Spanish
// catalog does not cover; this catalog covers it, and the engine speaks Spanish to servers.
#include <QString>
#include <QTranslator>

class QCoreApplication;

namespace platform {

// The Spanish text of an engine menu entry, empty for a text it does not know.
QString EngineMenuText(const char* context, const char* sourceText);

// The Accept-Language every request of the pages carries.
inline constexpr char kAcceptLanguage[] = "es-ES,es;q=0.9";

// Installs the catalog of EngineMenuText into app (before any page is created).
void InstallEngineCatalog(QCoreApplication& app);

} // namespace platform
