// cab_extract_driver CABINET FOLDER: TCABFile::ExtractAll of CABINET into FOLDER, as tessaro
// does it (progress handler bound), for timing beside cabextract. Exit code 1 on failure.
#include "cab/TCABFile.h"
#include "platform/messagebox.h"

#include <QString>
#include <cstdio>

namespace {

// Error boxes go to stderr: the driver has no windows.
class StderrBoxes : public platform::MessageBoxSeam {
public:
    platform::MbAnswer Show(QWidget*, const QString& caption, const QString& text, platform::MbButtons,
                            platform::MbIcon) override {
        std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
        return platform::MbAnswer::Ok;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "uso: cab_extract_driver CABINA CARPETA\n");
        return 2;
    }
    StderrBoxes boxes;
    platform::SetMessageBoxes(&boxes);
    cab::TCABFile cabfile;
    cabfile.CABFile = QString::fromLocal8Bit(argv[1]);
    cabfile.TargetPath = QString::fromLocal8Bit(argv[2]);
    long long blocks = 0;
    cabfile.OnDecompressProgress = [&blocks](cab::TCABFile*, const QString&, int, int) { ++blocks; };
    const bool ok = cabfile.ExtractAll();
    platform::SetMessageBoxes(nullptr);
    return ok && blocks > 0 ? 0 : 1;
}
