/*
 * Serves fixed Spanish menu texts to Qt from a constant table instead of a loaded catalog file.
 * Once installed, a lookup that reaches the translator goes through EngineMenuText; a null result
 * sends Qt on to its other translators and finally to the source text.
 */
#include "platform/WebEngineCatalog.h"

#include <QCoreApplication>
#include <cstring>

namespace platform {
namespace {

// The context in which the engine translates its context menu.
constexpr char kMenuContext[] = "RenderViewContextMenuQt";

struct MenuText {
    const char* english;
    const char* spanish;
};

// A tab is a "Carpeta" in this program's words.
constexpr MenuText kMenuTexts[] = {
    {"Back", "Atrás"},
    {"Forward", "Adelante"},
    {"Reload", "Volver a cargar"},
    {"Cut", "Cortar"},
    {"Copy", "Copiar"},
    {"Paste", "Pegar"},
    {"Undo", "Deshacer"},
    {"Redo", "Rehacer"},
    {"Select all", "Seleccionar todo"},
    {"Paste and match style", "Pegar como texto sin formato"},
    {"Open link in new window", "Abrir enlace en una ventana nueva"},
    {"Open link in new tab", "Abrir enlace en una carpeta nueva"},
    {"Copy link address", "Copiar dirección del enlace"},
    {"Save link", "Guardar enlace"},
    {"Copy image", "Copiar imagen"},
    {"Copy image address", "Copiar dirección de la imagen"},
    {"Save image", "Guardar imagen"},
    {"Copy media address", "Copiar dirección del archivo multimedia"},
    {"Show controls", "Mostrar controles"},
    {"Loop", "Repetir"},
    {"Save media", "Guardar archivo multimedia"},
    {"Inspect", "Inspeccionar"},
    {"Exit full screen", "Salir de pantalla completa"},
    {"Save page", "Guardar página"},
    {"View page source", "Ver código fuente de la página"},
};

class EngineMenuCatalog : public QTranslator {
public:
    using QTranslator::QTranslator;
    // The base class reports empty while no catalog file is loaded, and installTranslator would
    // then return false without announcing a language change.
    bool isEmpty() const override { return false; }
    // Disambiguation and plural count are ignored, so context and source text alone decide the
    // match.
    QString translate(const char* context, const char* sourceText, const char*, int) const override {
        return EngineMenuText(context, sourceText);
    }
};

} // namespace

QString EngineMenuText(const char* context, const char* sourceText) {
    // The context check keeps common words such as "Copy" untouched elsewhere in the program;
    // strcmp needs both pointers non-null.
    if (!context || !sourceText || std::strcmp(context, kMenuContext) != 0) return {};
    for (const MenuText& t : kMenuTexts) {
        // The match is exact, case included: "Select all" is found, "Select All" is not.
        if (std::strcmp(t.english, sourceText) == 0) return QString::fromUtf8(t.spanish);
    }
    return {};
}

void InstallEngineCatalog(QCoreApplication& app) {
    // installTranslator takes no ownership, so app as parent deletes the catalog.
    QCoreApplication::installTranslator(new EngineMenuCatalog(&app));
}

} // namespace platform
