#include "updates/UpdatePublishing.h"

#include "bookmarks/store/BookmarkFolders.h"
#include "bookmarks/store/PackageFolders.h"
#include "cab/CabWriter.h"
#include "platform/folderlock.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "updates/UpdateList.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <optional>

namespace {

constexpr int kAsciiNameMax = 48;
constexpr int kDigestDigits = 12;

// Letters that carry no accent to drop, spelt out as their languages do.
QString SpeltOut(QChar c) {
    switch (c.unicode()) {
    case 0x00DF: return QStringLiteral("ss");
    case 0x00C6: return QStringLiteral("AE");
    case 0x00E6: return QStringLiteral("ae");
    case 0x0152: return QStringLiteral("OE");
    case 0x0153: return QStringLiteral("oe");
    case 0x00D8: return QStringLiteral("O");
    case 0x00F8: return QStringLiteral("o");
    case 0x0110: case 0x00D0: return QStringLiteral("D");
    case 0x0111: case 0x00F0: return QStringLiteral("d");
    case 0x0141: return QStringLiteral("L");
    case 0x0142: return QStringLiteral("l");
    case 0x00DE: return QStringLiteral("TH");
    case 0x00FE: return QStringLiteral("th");
    default: return QString();
    }
}

bool AsciiWordChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
}

// The form of a package this publisher made: only such files are removed when withdrawn.
bool LooksPublished(const QString& name) {
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_-]+-[0-9a-f]{12}\\.twb$"));
    return form.match(name).hasMatch();
}

QByteArray ReadIfSmall(const QString& path, qint64 limit) {
    QFile f(path);
    if (!QFileInfo(path).isFile() || f.size() > limit || !f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

// The folder's name as its record file spells it, or nothing when there is no such folder.
std::optional<QString> StoredName(const QString& bookmarksDir, const QString& name) {
    if (!bookmarks::IsValidFolderName(name) || !bookmarks::FolderExists(bookmarksDir, name)) return std::nullopt;
    const QString dbb = platform::ResolveCaseBlind(platform::JoinPath(bookmarksDir, name + QStringLiteral(".dbb")));
    return QFileInfo(dbb).fileName().chopped(4);
}

struct Snapshot {
    QString folder;
    QString package;
    QString dbb, mbb; // the compacted copy's files
};

// A compacted copy of the folder in scratch, read under the writers' lock of bookmarksDir
// so that no other writer's replacement is half seen.
Snapshot TakeSnapshot(const QString& bookmarksDir, const QString& folder, const QString& scratch) {
    {
        const platform::FolderLock readers(bookmarksDir);
        bookmarks::InstallFolder(scratch, folder, bookmarksDir, folder);
    }
    // Only what the folder shows goes out: deleted records and dead bytes stay home, and
    // the package is the same for the same bookmarks.
    bookmarks::CompactFolder(scratch, folder);
    Snapshot s;
    s.folder = folder;
    s.package = PublishedPackageName(folder, bookmarks::FolderDigest(scratch, folder));
    s.dbb = platform::ResolveCaseBlind(platform::JoinPath(scratch, folder + QStringLiteral(".dbb")));
    s.mbb = platform::ResolveCaseBlind(platform::JoinPath(scratch, folder + QStringLiteral(".mbb")));
    return s;
}

} // namespace

QString AsciiFolderName(const QString& folder) {
    QString out;
    bool gap = false;
    const QString decomposed = folder.normalized(QString::NormalizationForm_KD);
    for (const QChar c : decomposed) {
        // The accents of decomposed letters go; the letters stay.
        if (c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_SpacingCombining ||
            c.category() == QChar::Mark_Enclosing)
            continue;
        QString piece = AsciiWordChar(c) ? QString(c) : SpeltOut(c);
        if (piece.isEmpty()) {
            gap = true;
            continue;
        }
        if (gap && !out.isEmpty()) out += QLatin1Char('_');
        gap = false;
        out += piece;
    }
    out.truncate(kAsciiNameMax);
    while (!out.isEmpty() && (out.endsWith(QLatin1Char('_')) || out.endsWith(QLatin1Char('-')))) out.chop(1);
    while (!out.isEmpty() && (out.startsWith(QLatin1Char('_')) || out.startsWith(QLatin1Char('-')))) out.remove(0, 1);
    return out.isEmpty() ? QStringLiteral("carpeta") : out;
}

QString PublishedPackageName(const QString& folder, const QString& folderDigest) {
    // The name is digested too: two folders whose names read alike in ASCII ("Año" and
    // "Ano") get two packages even with the same bookmarks.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayLiteral("korrix-paquete\n"));
    hash.addData(folder.toUtf8());
    hash.addData(QByteArrayLiteral("\n"));
    hash.addData(folderDigest.toLatin1());
    const QString digits = QString::fromLatin1(hash.result().toHex().left(kDigestDigits));
    return AsciiFolderName(folder) + QLatin1Char('-') + digits + QStringLiteral(".twb");
}

QByteArray UpdateListBytes(const QStringList& packages) {
    QByteArray out("[bookmarks]\r\n");
    for (int i = 0; i < packages.size(); ++i) out += QByteArray::number(i + 1) + '=' + packages[i].toLatin1() + "\r\n";
    return out;
}

TPublishReport PublishFolders(const QString& bookmarksDir, const QString& outDir, const QStringList& folders,
                              bool dryRun) {
    if (!QFileInfo(bookmarksDir).isDir())
        throw PublishError("no existe la carpeta de bookmarks " + bookmarksDir.toStdString());
    QStringList names;
    if (folders.isEmpty()) {
        for (const bookmarks::TFolderEntry& e : bookmarks::ListFolderEntries(bookmarksDir)) names << e.Name;
    } else {
        for (const QString& asked : folders) {
            const std::optional<QString> stored = StoredName(bookmarksDir, asked);
            if (!stored) throw PublishError("no existe la carpeta \"" + asked.toStdString() + "\"");
            // A folder named twice (in any A-Z case) is published once.
            bool seen = false;
            for (const QString& n : names) seen = seen || bookmarks::SameFolderName(n, *stored);
            if (!seen) names << *stored;
        }
    }
    if (size_t(names.size()) > kListedPackagesMax)
        throw PublishError("una lista no puede nombrar más de " + std::to_string(kListedPackagesMax) + " carpetas");
    const QFileInfo out(outDir);
    if (out.exists() && !out.isDir()) throw PublishError(outDir.toStdString() + " no es una carpeta");

    QTemporaryDir scratch(platform::JoinPath(QDir::tempPath(), QStringLiteral("korrix-publicar-XXXXXX")));
    if (!scratch.isValid()) throw PublishError("no se puede crear una carpeta temporal");
    std::vector<Snapshot> snapshots;
    QSet<QString> packageNames;
    TPublishReport report;
    for (const QString& folder : names) {
        snapshots.push_back(TakeSnapshot(bookmarksDir, folder, scratch.path()));
        const Snapshot& s = snapshots.back();
        // Names differ case-blind too: the check tells received packages apart so.
        if (packageNames.contains(s.package.toCaseFolded()))
            throw PublishError("dos carpetas darían el paquete " + s.package.toStdString());
        packageNames.insert(s.package.toCaseFolded());
        TPublishedFolder f;
        f.Folder = folder;
        f.Package = s.package;
        f.Made = !QFileInfo(platform::JoinPath(outDir, s.package)).isFile();
        report.Folders.push_back(f);
    }

    const QString listPath = platform::JoinPath(outDir, QString::fromLatin1(kUploadsList));
    const QByteArray before = ReadIfSmall(listPath, kUploadsListMaxBytes);
    QStringList listed;
    for (const TPublishedFolder& f : report.Folders) listed << f.Package;
    const QByteArray after = UpdateListBytes(listed);
    report.ListChanged = !QFileInfo(listPath).isFile() || before != after;
    for (const std::string& old : ListedPackages(std::string_view(before.constData(), size_t(before.size())))) {
        const QString name = platform::FromAnsi(old);
        if (name.isEmpty() || packageNames.contains(name.toCaseFolded()) || report.Withdrawn.contains(name)) continue;
        report.Withdrawn << name;
        const QFileInfo file(platform::JoinPath(outDir, name));
        // Only what this publisher made goes, and never through a link.
        if (platform::IsPlainName(name) && LooksPublished(name) && file.isFile() && !file.isSymLink())
            report.Removed << name;
    }
    if (dryRun) return report;

    if (!QDir().mkpath(outDir)) throw PublishError("no se puede crear la carpeta " + outDir.toStdString());
    for (size_t i = 0; i < snapshots.size(); ++i) {
        if (!report.Folders[i].Made) continue;
        cab::CabWriter writer;
        writer.Add(snapshots[i].dbb, snapshots[i].folder + QStringLiteral(".dbb"));
        writer.Add(snapshots[i].mbb, snapshots[i].folder + QStringLiteral(".mbb"));
        writer.Write(platform::JoinPath(outDir, snapshots[i].package));
    }
    if (report.ListChanged) {
        const QFileInfo old(listPath);
        const QDateTime oldTime = old.isFile() ? old.lastModified() : QDateTime();
        QSaveFile list(listPath);
        if (!list.open(QIODevice::WriteOnly) || list.write(after) != after.size() || !list.commit())
            throw PublishError("no se puede escribir " + listPath.toStdString());
        // Servers tell versions of a file apart by its time in whole seconds (Last-Modified,
        // and nginx's ETag with the size): a list replaced within the second of the one
        // before, as long as it, would be answered "not modified" to every reader.
        if (oldTime.isValid() && QFileInfo(listPath).lastModified().toSecsSinceEpoch() <= oldTime.toSecsSinceEpoch()) {
            QFile f(listPath);
            if (f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
                f.setFileTime(QDateTime::fromSecsSinceEpoch(oldTime.toSecsSinceEpoch() + 1),
                              QFileDevice::FileModificationTime);
        }
    }
    for (const QString& name : report.Removed)
        if (!QFile::remove(platform::JoinPath(outDir, name)))
            throw PublishError("no se puede borrar " + platform::JoinPath(outDir, name).toStdString());
    return report;
}
