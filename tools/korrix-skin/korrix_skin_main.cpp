// korrix-skin: the skin author's tool. build / list / extract / check a skin resource file.
#include "manifest.h"

#include "cab/CabWriter.h"
#include "platform/paths.h"

#include "platform/jpeg.h"
#include "platform/text.h"
#include "skin/SkinBudget.h"
#include "skin/RecFileWriter.h"
#include "skin/SkinPictures.h"
#include "skin/TRecFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>
#include <set>

namespace {

using korrix_skin::EscapeField;

const char* kUsage =
    "Uso:\n"
    "  korrix-skin build MANIFIESTO SALIDA.dbr   escribe SALIDA.dbr y SALIDA.mbr\n"
    "  korrix-skin list PIEL.dbr                 una línea por registro: número, nombre, tipo, info, tamaño\n"
    "  korrix-skin extract PIEL.dbr CARPETA      cada entrada a un fichero y CARPETA/manifest.txt\n"
    "  korrix-skin check PIEL.dbr                comprueba las imágenes; sale con 1 si algo falla\n"
    "  korrix-skin pack PIEL.dbr SALIDA.tws      empaqueta .dbr, .mbr y, si lo hay, .ini de la piel para tessaro\n"
    "\n"
    "Manifiesto: texto UTF-8, una entrada por línea, cuatro campos separados por TAB:\n"
    "  NOMBRE<TAB>TIPO<TAB>INFO<TAB>FICHERO\n"
    "TIPO en decimal (2 = imagen); INFO puede ir vacío (\"izquierda,arriba\" o\n"
    "\"izquierda,arriba*enlace\"); FICHERO relativo a la carpeta del manifiesto. Las líneas\n"
    "vacías y las que empiezan por '#' se saltan. En NOMBRE e INFO: \\t tabulador, \\n salto\n"
    "de línea, \\r retorno, \\\\ barra invertida, \\xHH el byte HH de Windows-1252.\n";

// Writes by length, so the bytes go out unchanged; callers pass text that is already UTF-8.
void Out(const QByteArray& line) {
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
}

void Err(const QString& line) { std::fprintf(stderr, "korrix-skin: %s\n", line.toUtf8().constData()); }

// Entry text made fit for a message: escaping keeps a line break in a name from splitting the
// output line. A leading '#' stays as it is, because nothing parses these lines as a manifest.
QString Shown(const std::string& bytes) { return QString::fromUtf8(EscapeField(bytes, false)); }

// Success is read back from Active() after SetActive. The error is reported here, so callers only
// have to return 1.
bool Open(skin::TRecFile& file, const QString& path) {
    file.SetFilename(QFileInfo(path).absoluteFilePath());
    file.SetActive(true);
    if (!file.Active()) Err("no se puede abrir " + path + " (o su fichero .mbr)");
    return file.Active();
}

int Build(const QString& manifestPath, const QString& outPath) {
    QFile in(manifestPath);
    if (!in.open(QIODevice::ReadOnly)) {
        Err("no se puede leer " + manifestPath);
        return 1;
    }
    const auto lines = korrix_skin::ParseManifest(in.readAll());
    // Data files are looked up from the manifest's folder, not the working directory; filePath
    // leaves an absolute name as it is.
    const QDir base = QFileInfo(manifestPath).absoluteDir();
    // Every data file is read into memory before the output folder is created or written, so an
    // unreadable one ends the build with earlier output untouched.
    std::vector<skin::RecFileItem> items;
    for (const auto& line : lines) {
        QFile data(base.filePath(line.file));
        if (!data.open(QIODevice::ReadOnly)) {
            Err(QString("línea %1: no se puede leer %2").arg(line.lineNumber).arg(data.fileName()));
            return 1;
        }
        items.push_back({line.name, line.info, line.kind, data.readAll()});
    }
    const QFileInfo out(outPath);
    if (!QDir().mkpath(out.absolutePath())) {
        Err("no se puede crear la carpeta " + out.absolutePath());
        return 1;
    }
    skin::WriteRecFile(out.absoluteFilePath(), items);
    return 0;
}

int List(const QString& path) {
    skin::TRecFile file;
    if (!Open(file, path)) return 1;
    for (int i = 0; i < file.RecordCount(); ++i) {
        const skin::TRecEntry e = file.Record(i);
        // Name and info are escaped, so a tab inside them cannot be taken for a column separator.
        Out(QByteArray::number(i) + '\t' + EscapeField(e.Name, false) + '\t' + QByteArray::number(e.Kind) + '\t' +
            EscapeField(e.Info, false) + '\t' + QByteArray::number(e.DataSize));
    }
    return 0;
}

// Record 7 named "MY KEY" of the picture kind becomes 007_MY_KEY.jpg. The number keeps file names
// distinct when two entry names are equal, differ only in replaced characters or are cut to the
// same 40 bytes. Three digits are a minimum width: record 1000 keeps all four.
QString FileNameFor(int number, const skin::TRecEntry& e) {
    QString plain;
    for (char c : e.Name.substr(0, 40)) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        plain += keep ? QChar(c) : QChar('_');
    }
    // The chained arg calls are sound because plain holds no '%': any such character has already
    // become '_'.
    return QString("%1_%2.%3").arg(number, 3, 10, QChar('0')).arg(plain).arg(e.Kind == skin::kPictureKind ? "jpg" : "bin");
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
// leaves an existing file as it was.
void Save(const QString& path, const QByteArray& bytes) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error("no se puede escribir " + path.toStdString());
}

int Extract(const QString& path, const QString& dirPath) {
    skin::TRecFile file;
    if (!Open(file, path)) return 1;
    if (!QDir().mkpath(dirPath)) {
        Err("no se puede crear la carpeta " + dirPath);
        return 1;
    }
    const QDir dir(dirPath);
    QByteArray manifest = "# korrix-skin manifest: NAME<TAB>KIND<TAB>INFO<TAB>FILE\n";
    // Running end of the data seen so far. The layout is canonical when the records' data lie back
    // to back from offset 0 in record order, which is what the closing warning compares against.
    qint64 expectedOffset = 0;
    bool canonical = true;
    for (int i = 0; i < file.RecordCount(); ++i) {
        const skin::TRecEntry e = file.Record(i);
        QByteArray data;
        file.RecordData(i, data);
        const QString name = FileNameFor(i, e);
        Save(dir.filePath(name), data);
        // The name opens the manifest line, so its leading '#' must be escaped or the line would
        // be skipped as a comment on the way back in. Info stands mid-line and needs no such care.
        manifest += EscapeField(e.Name, true) + '\t' + QByteArray::number(e.Kind) + '\t' + EscapeField(e.Info, false) +
                    '\t' + name.toUtf8() + '\n';
        // With sizes 100 and 50 the offsets must be 0 and 100. The total advances by the bytes
        // really read, so a short read also shows.
        if (e.DataOffset != expectedOffset || e.DataSize < 0 || data.size() != e.DataSize) canonical = false;
        expectedOffset += data.size();
    }
    // Catches bytes after the last record, which the loop cannot see: in the example above the
    // data file must be exactly 150 bytes long.
    if (QFileInfo(skin::TRecFile::DataPathFor(file.Filename())).size() != expectedOffset) canonical = false;
    Save(dir.filePath("manifest.txt"), manifest);
    // Only a warning: the entries and the manifest are already written, and the command still
    // exits with 0.
    if (!canonical)
        Err("aviso: los datos de " + path +
            " no siguen el orden de los registros; build escribirá otra disposición con las mismas entradas");
    return 0;
}

// Counts problems and carries on, so one run reports them all; the exceptions are a file that does
// not open and one with too many records.
int Check(const QString& path) {
    skin::TRecFile file;
    if (!Open(file, path)) return 1;
    int problems = 0;
    // What korrix refuses to wear is no correct skin, however well its pictures decode.
    try {
        skin::CheckSkinBudget(file.Filename());
    } catch (const skin::SkinBudgetError& err) {
        Out(QString("korrix no acepta la piel, es demasiado grande: %1").arg(err.what()).toUtf8());
        // An index past the records a skin may hold is not read further.
        if (file.RecordCount() > skin::kSkinMaxRecords) return 1;
        ++problems;
    }
    // The kind is part of the search, so an entry with the right name but another kind still
    // counts as missing.
    for (const std::string& name : skin::RequiredPictures())
        if (file.FindEntry(name, skin::kPictureKind) < 0) {
            Out("falta la imagen " + QByteArray::fromStdString(name));
            ++problems;
        }
    int pictures = 0;
    for (int i = 0; i < file.RecordCount(); ++i) {
        const skin::TRecEntry e = file.Record(i);
        // Entries of other kinds are neither decoded nor counted in the final total.
        if (e.Kind != skin::kPictureKind) continue;
        ++pictures;
        QByteArray data;
        file.RecordData(i, data);
        try {
            // The decoded picture is dropped; only whether decoding throws matters here.
            platform::DecodeJpeg(data, platform::JpegDecode::Accurate);
        } catch (const platform::JpegError& err) {
            // Name and error text go in through one two-argument arg call, which fills both places
            // in a single pass, so a "%3" inside the name is not taken for a placeholder.
            Out(QString("registro %1 (%2): la imagen no se puede decodificar: %3").arg(i).arg(Shown(e.Name), err.what()).toUtf8());
            ++problems;
        }
        // Empty info is allowed and means no placement to test.
        if (!e.Info.empty()) {
            try {
                skin::ParseInfoPlacement(e.Info);
            } catch (const skin::ConversionError&) {
                Out(QString("registro %1 (%2): el texto de información \"%3\" no da izquierda y arriba enteras")
                        .arg(i)
                        .arg(Shown(e.Name), Shown(e.Info))
                        .toUtf8());
                ++problems;
            }
        }
    }
    if (problems) {
        Out(QString("%1 problema(s)").arg(problems).toUtf8());
        return 1;
    }
    Out(QString("correcto: %1 imágenes").arg(pictures).toUtf8());
    return 0;
}

// The skin's index file, its data file and its settings file when it has one, in one
// MSZIP cabinet under their names on disk, for tessaro to install. The two others pair
// with the index as korrix pairs them: by the name up to its first ".", found case-blind.
int Pack(const QString& dbrPath, const QString& outPath) {
    // Resolved first, because the paths of the other two files are derived from this one.
    const QFileInfo dbr(platform::ResolveCaseBlind(dbrPath));
    if (!dbr.isFile()) {
        Err("no existe " + dbrPath);
        return 1;
    }
    const QString mbr = platform::ResolveCaseBlind(skin::TRecFile::DataPathFor(dbr.filePath()));
    if (!QFileInfo(mbr).isFile()) {
        Err("no existe " + mbr);
        return 1;
    }
    cab::CabWriter writer;
    writer.Add(dbr.filePath(), dbr.fileName());
    writer.Add(mbr, QFileInfo(mbr).fileName());
    const QString ini = platform::ResolveCaseBlind(skin::TRecFile::SiblingPath(dbr.filePath(), QStringLiteral("ini")));
    // The settings file is optional: without it the cabinet holds two files and no message is
    // given.
    if (QFileInfo(ini).isFile()) writer.Add(ini, QFileInfo(ini).fileName());
    // Comes last, once the required files have been found and all members added.
    writer.Write(outPath);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // value(0) gives an empty string when there are no arguments, so the comparisons below fail
    // quietly and the usage text is printed.
    const QString command = args.value(0);
    try {
        // The counts include the command itself, so 3 means two arguments. A known command with a
        // wrong count matches no line and ends at the usage text with exit code 2.
        if (command == "build" && args.size() == 3) return Build(args[1], args[2]);
        if (command == "list" && args.size() == 2) return List(args[1]);
        if (command == "extract" && args.size() == 3) return Extract(args[1], args[2]);
        if (command == "check" && args.size() == 2) return Check(args[1]);
        if (command == "pack" && args.size() == 3) return Pack(args[1], args[2]);
    } catch (const std::exception& e) {
        // Errors thrown by the helpers, such as Save or ParseManifest, end up here and give exit
        // code 1.
        Err(QString::fromUtf8(e.what()));
        return 1;
    }
    std::fputs(kUsage, stderr);
    return 2;
}
