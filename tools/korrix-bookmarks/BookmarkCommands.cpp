/*
 * Carries out the bookmark subcommands on the folder files of a directory. Each handler checks its
 * argument count first, then works through a TBookmarkFolder or hands the job to a store function
 * such as CompactFolder or ImportNetscapeBookmarks. Add, describe and remove hold a TFolderWrite
 * from before the folder is opened until the change is made. Text goes in through Stored or
 * StoredAddress and comes back through FromStoredText. Success returns 0; the refusals made here
 * leave as UsageError or ToolError.
 */
#include "BookmarkCommands.h"

#include "bookmarks/store/BookmarkFolders.h"
#include "bookmarks/store/NetscapeBookmarks.h"
#include "bookmarks/store/StoredText.h"
#include "bookmarks/store/TBookmarkFolder.h"
#include "platform/text.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <cstdio>
#include <string>

namespace bookmark_tool {

using namespace bookmarks;

namespace {

void ExpectCount(const QStringList& args, int n) {
    if (args.size() != n) throw UsageError("número de argumentos incorrecto");
}

// The whole text must be a decimal int: "3x" fails the conversion and "-1" converts but is
// refused. The upper bound needs an open folder, so ReadAt checks it later.
int ParseIndex(const QString& text) {
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < 0) throw UsageError("índice no válido: " + text.toStdString());
    return v;
}

// An existing folder, opened (so an interrupted replacement is put right first).
void OpenExisting(TBookmarkFolder& folder, const QString& name) {
    // The name is checked before it is used to look for files, and OpenFolder is reached only for
    // a folder that exists. RunAdd calls OpenFolder directly and so does without the existence
    // test.
    CheckFolderName(name);
    if (!FolderExists(folder.BookmarksDir(), name)) throw ToolError("no existe la carpeta \"" + name.toStdString() + "\"");
    folder.OpenFolder(name);
}

TBookmarkRecord ReadAt(const TBookmarkFolder& folder, int index) {
    // Indexes run from 0 to Count() - 1: with three records, 2 is the last one accepted and 3 is
    // refused.
    if (index >= folder.Count())
        throw ToolError("la carpeta tiene " + std::to_string(folder.Count()) + " bookmarks; no hay índice " +
                        std::to_string(index));
    return folder.ReadRecord(index);
}

// Text for the folder files: Windows-1252, refused when it holds a character 1252 lacks.
std::string Stored(const QString& text, const char* what) {
    // The test comes before the conversion, so a text that would lose characters is refused whole.
    // The parameter what opens the message and names the text at fault.
    if (!platform::FitsAnsi(text)) throw ToolError(std::string(what) + " tiene caracteres que Windows-1252 no admite");
    return platform::ToAnsi(text);
}

// One stored line for the terminal: UTF-8, tabs and line breaks as spaces.
std::string Shown(const std::string& stored) {
    QString s = FromStoredText(stored);
    // This runs on the decoded text, so a tab or line break in the result of FromStoredText cannot
    // split a column or a row of RunList's output.
    for (QChar& c : s)
        if (c.unicode() < 0x20) c = QLatin1Char(' ');
    return s.toUtf8().toStdString();
}

QByteArray ReadWhole(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw ToolError("no se puede leer " + path.toStdString());
    return f.readAll();
}

void WriteWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed open or
    // a short write leaves an earlier file at that path as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw ToolError("no se puede escribir " + path.toStdString());
}

// The notes of a UTF-8 text file: its lines, each ended by CR LF.
std::string NotesFrom(const QByteArray& utf8) {
    // CR LF stands first in the pattern so that the pair counts as one break; "a\r\nb" gives two
    // lines, with no empty one between them.
    QStringList lines = QString::fromUtf8(utf8).split(QRegularExpression("\r\n|\n|\r"));
    // A closing line break leaves an empty last piece, which is no line: "a\n" splits into "a" and
    // "" and is kept as one line. An empty file ends with no lines, so the result is empty and
    // RunAdd stores no notes for it.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    std::string out;
    for (const QString& line : lines) out += Stored(line, "las anotaciones") + "\r\n";
    return out;
}

bool LooksLikeJpeg(const QByteArray& bytes) {
    // The casts matter where char is signed: there 0xFF would read as -1 and never equal 0xFF.
    // Three opening bytes are compared, and the rest of the image is not examined.
    return bytes.size() >= 3 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xD8 && uint8_t(bytes[2]) == 0xFF;
}

void Print(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

} // namespace

int RunList(const QStringList& args) {
    ExpectCount(args, 2);
    TBookmarkFolder folder(args[0]);
    OpenExisting(folder, args[1]);
    for (int i = 0; i < folder.Count(); ++i) {
        const TBookmarkRecord r = folder.ReadRecord(i);
        Print(std::to_string(i) + "\t" + (r.IsChecked() ? "1" : "0") + "\t" + (r.IsDeleted() ? "1" : "0") + "\t" +
              Shown(r.Description) + "\t" + Shown(r.Address) + "\t" +
              (r.HasNotes() ? std::to_string(r.NotesSize) : "-") + "\t" +
              (r.HasPicture() ? std::to_string(r.PictureSize) : "-"));
    }
    return 0;
}

int RunAdd(const QStringList& args) {
    if (args.size() < 2) throw UsageError("faltan DIR y NAME");
    QString description, address, notesFile, pictureFile;
    bool haveDescription = false, haveAddress = false, checked = false;
    for (int k = 2; k < args.size(); ++k) {
        const QString& opt = args[k];
        // Moves k on to the value, so the loop's own ++k then passes to the next option. The value
        // is taken as it stands, even when it looks like an option: "--description --checked" sets
        // the description to "--checked".
        auto value = [&]() -> QString {
            if (k + 1 >= args.size()) throw UsageError("falta el valor de " + opt.toStdString());
            return args[++k];
        };
        if (opt == "--description") {
            description = value();
            haveDescription = true;
        } else if (opt == "--address") {
            address = value();
            haveAddress = true;
        } else if (opt == "--notes") {
            notesFile = value();
        } else if (opt == "--picture") {
            pictureFile = value();
        } else if (opt == "--checked") {
            checked = true;
        } else {
            throw UsageError("opción desconocida: " + opt.toStdString());
        }
    }
    // The flags record that the options were given, so an empty description or address on the
    // command line still passes this test.
    if (!haveDescription || !haveAddress) throw UsageError("--description y --address son obligatorias");

    // The texts and both input files are read and checked before the folder is locked or opened,
    // so an unreadable file or a picture that is not a JPEG leaves the folder unchanged.
    TBookmarkRecord r = BlankRecord();
    r.Description = CutText(Stored(description, "la descripción"));
    r.Address = CutText(StoredAddress(address));
    r.Checked = checked ? 1 : 0;
    const std::string notes = notesFile.isEmpty() ? std::string() : NotesFrom(ReadWhole(notesFile));
    const QByteArray picture = pictureFile.isEmpty() ? QByteArray() : ReadWhole(pictureFile);
    if (!pictureFile.isEmpty() && !LooksLikeJpeg(picture))
        throw ToolError(pictureFile.toStdString() + " no es una imagen JPEG");

    CheckFolderName(args[1]);
    TBookmarkFolder folder(args[0]);
    // The runs and the record go in with no other writer in between.
    TFolderWrite write(folder);
    folder.OpenFolder(args[1]);
    // The runs are stored before PutRecord because StoreBlob works with r, the record that
    // PutRecord then files.
    if (!notes.empty()) folder.StoreBlob(TBlobKind::Notes, notes, r);
    if (!pictureFile.isEmpty())
        folder.StoreBlob(TBlobKind::Picture, std::string_view(picture.constData(), size_t(picture.size())), r);
    // Count() is the index just past the last record, which stands for a new one here. The index
    // printed is the one PutRecord answers, not the one passed in.
    Print(std::to_string(folder.PutRecord(r, folder.Count())));
    return 0;
}

int RunDescribe(const QStringList& args) {
    ExpectCount(args, 4);
    const int index = ParseIndex(args[2]);
    TBookmarkFolder folder(args[0]);
    // The index names a record as the folder is now: no other writer may move it meanwhile.
    TFolderWrite write(folder);
    OpenExisting(folder, args[1]);
    TBookmarkRecord r = ReadAt(folder, index);
    r.Description = CutText(Stored(args[3], "la descripción"));
    // The record may move when its description changes, so the answer of PutRecord is printed
    // instead of the index given.
    Print(std::to_string(folder.PutRecord(r, index)));
    return 0;
}

int RunRemove(const QStringList& args) {
    ExpectCount(args, 3);
    const int index = ParseIndex(args[2]);
    TBookmarkFolder folder(args[0]);
    TFolderWrite write(folder);
    OpenExisting(folder, args[1]);
    // Called for its range check alone; the record it returns is dropped, and an index past the
    // end throws before RemoveRecord is reached.
    ReadAt(folder, index);
    folder.RemoveRecord(index);
    return 0;
}

int RunNotes(const QStringList& args) {
    ExpectCount(args, 4);
    const int index = ParseIndex(args[2]);
    TBookmarkFolder folder(args[0]);
    OpenExisting(folder, args[1]);
    const TBookmarkRecord r = ReadAt(folder, index);
    const std::string notes = r.HasNotes() ? folder.ReadBlob(r.NotesOffset, r.NotesSize) : std::string();
    // Turns the CR LF that NotesFrom puts after each line back into LF. A record without notes
    // gives an empty text, which is still written out.
    const QByteArray text = FromStoredText(notes).replace("\r\n", "\n").toUtf8();
    if (args[3] == "-")
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    else
        WriteWhole(args[3], text);
    return 0;
}

int RunPicture(const QStringList& args) {
    ExpectCount(args, 4);
    const int index = ParseIndex(args[2]);
    TBookmarkFolder folder(args[0]);
    OpenExisting(folder, args[1]);
    const TBookmarkRecord r = ReadAt(folder, index);
    // Refused before WriteWhole, so a record without a picture neither creates nor replaces the
    // output file.
    if (!r.HasPicture()) throw ToolError("el bookmark " + std::to_string(index) + " no tiene imagen");
    const std::string picture = folder.ReadBlob(r.PictureOffset, r.PictureSize);
    WriteWhole(args[3], QByteArray(picture.data(), qsizetype(picture.size())));
    return 0;
}

int RunCompact(const QStringList& args) {
    ExpectCount(args, 2);
    CheckFolderName(args[1]);
    // CompactFolder gets the directory and name, with no TBookmarkFolder opened here, so the name
    // and existence checks of OpenExisting are made separately.
    if (!FolderExists(args[0], args[1])) throw ToolError("no existe la carpeta \"" + args[1].toStdString() + "\"");
    CompactFolder(args[0], args[1]);
    return 0;
}

int RunFolders(const QStringList& args) {
    ExpectCount(args, 1);
    for (const TFolderEntry& e : ListFolderEntries(args[0]))
        Print(e.Name.toUtf8().toStdString() + "\t" + (e.RecentlyChanged ? "reciente" : "-"));
    return 0;
}

int RunImport(const QStringList& args) {
    ExpectCount(args, 2);
    // The file is read whole before the import starts, so an unreadable file throws with DIR not
    // yet changed.
    const TImportReport report = ImportNetscapeBookmarks(args[0], ReadWhole(args[1]));
    Print(report.Text().toStdString());
    return 0;
}

int RunExport(const QStringList& args) {
    if (args.size() < 2) throw UsageError("faltan DIR y FILE");
    const QStringList folders = args.mid(2);
    // Every name is checked before anything is exported, so one wrong name stops the command
    // before the output file is written. With no names the list is empty and the loop does
    // nothing.
    for (const QString& name : folders)
        if (!IsValidFolderName(name) || !FolderExists(args[0], name))
            throw ToolError("no existe la carpeta \"" + name.toStdString() + "\"");
    WriteWhole(args[1], ExportNetscapeBookmarks(args[0], folders));
    return 0;
}

} // namespace bookmark_tool
