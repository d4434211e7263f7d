// tessaro: installs the skin (.tws) or bookmark-folder (.twb) package named by its first
// parameter into the folders beside the program, or into the user's own installation.
#include "installer/TForm1.h"
#include "platform/application.h"
#include "platform/commandline.h"
#include "platform/paths.h"

#include <cstdio>

namespace {

constexpr char kUsage[] =
    "Uso: tessaro PAQUETE\n"
    "Instala un paquete de skin (.tws) o de carpeta de favoritos (.twb) en la instalación.\n"
    "\n"
    "  -h, --help     muestra esta ayuda y termina\n"
    "      --version  muestra la versión y termina\n";

} // namespace

int main(int argc, char** argv) {
    // Answered before anything needs a display.
    if (const auto answer = platform::InformationAnswer(argc, argv, "tessaro", kUsage)) {
        std::fputs(answer->c_str(), stdout);
        return 0;
    }
    platform::QuietLibraryMessages();
    platform::KorrixApplication app(argc, argv);
    platform::InstallSpanishTranslations(app);
    installer::TForm1 Form1(QCoreApplication::arguments(), platform::ProgramDir());
    if (Form1.Ended()) return 0;
    Form1.show();
    const int status = app.exec();
    // A package that could not be unpacked ends the program with status 1.
    return Form1.Failed() ? 1 : status;
}
