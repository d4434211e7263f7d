// tessaro: installs the skin (.tws) or bookmark-folder (.twb) package named by its first
// parameter into the folders beside the program, or into the user's own installation.
#include "installer/TForm1.h"
#include "platform/application.h"

int main(int argc, char** argv) {
    platform::KorrixApplication app(argc, argv);
    platform::InstallSpanishTranslations(app);
    installer::TForm1 Form1(QCoreApplication::arguments());
    if (Form1.Ended()) return 0;
    Form1.show();
    const int status = app.exec();
    // A package that could not be unpacked ends the program with status 1.
    return Form1.Failed() ? 1 : status;
}
