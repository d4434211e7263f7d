#include "bookmarks/store/NetscapeBookmarks.h"

#include "bookmarks/store/BookmarkErrors.h"
#include "bookmarks/store/BookmarkFiles.h"
#include "bookmarks/store/BookmarkFolders.h"
#include "bookmarks/store/StoredText.h"
#include "bookmarks/store/TBookmarkFolder.h"
#include "platform/leftovers.h"
#include "platform/text.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QUrl>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace bookmarks {
namespace {

// The work folder of an import: this and six letters or digits.
constexpr char kImportWorkPrefix[] = ".importar-";

// The deepest nesting of folders kept; deeper ones go into their parent at this depth.
constexpr qsizetype kMaxFolderDepth = 32;

// How much of a file's start is searched for the bookmark file's doctype.
constexpr int kDoctypeLook = 1024;

// --- reading -------------------------------------------------------------------------------

// The text of bytes: UTF-8 unless a byte-order mark or the META's charset says otherwise.
QString DecodeFile(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(QStringDecoder::Utf16);
        return utf16.decode(bytes);
    }
    static const QRegularExpression charsetRe(QStringLiteral("charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_.:-]+)"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QString head = QString::fromLatin1(bytes.left(4096));
    const QString charset = charsetRe.match(head).captured(1).toLower();
    if (charset.isEmpty() || charset == QLatin1String("utf-8") || charset == QLatin1String("utf8"))
        return QString::fromUtf8(bytes);
    // Windows-1252 is what browsers read for ISO-8859-1 and US-ASCII labels too.
    if (charset == QLatin1String("windows-1252") || charset == QLatin1String("cp1252") ||
        charset == QLatin1String("iso-8859-1") || charset == QLatin1String("latin1") ||
        charset == QLatin1String("us-ascii"))
        return platform::FromAnsi(std::string_view(bytes.constData(), size_t(bytes.size())));
    QStringDecoder other(charset.toLatin1().constData());
    if (other.isValid()) return other.decode(bytes);
    return QString::fromUtf8(bytes);
}

const std::map<QString, char16_t>& NamedEntities() {
    static const std::map<QString, char16_t> names = {
        {"amp", '&'},      {"lt", '<'},        {"gt", '>'},        {"quot", '"'},     {"apos", '\''},
        {"nbsp", 0x00A0},  {"copy", 0x00A9},   {"reg", 0x00AE},    {"laquo", 0x00AB}, {"raquo", 0x00BB},
        {"ntilde", 0x00F1}, {"Ntilde", 0x00D1}, {"aacute", 0x00E1}, {"eacute", 0x00E9}, {"iacute", 0x00ED},
        {"oacute", 0x00F3}, {"uacute", 0x00FA}, {"uuml", 0x00FC},   {"ccedil", 0x00E7}, {"euro", 0x20AC},
        {"hellip", 0x2026}, {"mdash", 0x2014},  {"ndash", 0x2013},  {"iexcl", 0x00A1}, {"iquest", 0x00BF},
    };
    return names;
}

// text with its character references (&amp; &#233; &#xE9;) replaced; unknown ones stay.
QString DecodeEntities(const QString& text) {
    if (!text.contains('&')) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        // A reference is at most 12 characters from its '&' to its ';': only those are
        // looked at, so text full of bare '&' is read in one pass.
        qsizetype semi = -1;
        for (qsizetype j = i + 1; j < text.size() && j - i <= 12; ++j)
            if (text[j] == ';') {
                semi = j;
                break;
            }
        if (semi < 0) {
            out += text[i];
            continue;
        }
        const QString name = text.mid(i + 1, semi - i - 1);
        bool ok = false;
        uint code = 0;
        if (name.startsWith('#')) {
            code = (name.size() > 1 && (name[1] == 'x' || name[1] == 'X')) ? name.mid(2).toUInt(&ok, 16)
                                                                         : name.mid(1).toUInt(&ok, 10);
            ok = ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        } else if (const auto it = NamedEntities().find(name); it != NamedEntities().end()) {
            code = it->second;
            ok = true;
        }
        if (!ok) {
            out += text[i];
            continue;
        }
        out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        i = semi;
    }
    return out;
}

// A title or folder name: entities decoded; one written over several lines (by hand)
// gets its line breaks and tabs as spaces and is trimmed, one on a single line is kept as
// it stands.
QString TitleText(const QString& text) {
    QString out = DecodeEntities(text);
    bool broken = false;
    for (QChar& c : out)
        if (c == '\n' || c == '\r' || c == '\t') {
            c = ' ';
            broken = true;
        }
    return broken ? out.trimmed() : out;
}

// Stands for a <BR> inside a description while it is read.
constexpr char16_t kLineBreakMark = 0xE000;

struct Tag {
    QString name;   // lower case, "/dl" for a closing tag, "" for a comment or declaration
    std::map<QString, QString> attributes; // names in lower case, values decoded
};

class Reader {
public:
    explicit Reader(QString text) : text_(std::move(text)) {}

    // The text up to the next tag (or the end), and that tag; false at the end.
    bool Next(QString& before, Tag& tag) {
        const qsizetype lt = text_.indexOf('<', pos_);
        if (lt < 0) {
            before = text_.mid(pos_);
            pos_ = text_.size();
            return false;
        }
        before = text_.mid(pos_, lt - pos_);
        pos_ = lt + 1;
        tag = Tag();
        if (text_.mid(pos_, 3) == QLatin1String("!--")) {
            const qsizetype end = text_.indexOf(QLatin1String("-->"), pos_ + 3);
            pos_ = end < 0 ? text_.size() : end + 3;
            return true;
        }
        qsizetype i = pos_;
        if (i < text_.size() && text_[i] == '/') ++i;
        while (i < text_.size() && (text_[i].isLetterOrNumber())) ++i;
        tag.name = text_.mid(pos_, i - pos_).toLower();
        if (tag.name.isEmpty() || tag.name == QLatin1String("/")) tag.name.clear();
        ReadAttributes(i, tag);
        return true;
    }

private:
    void ReadAttributes(qsizetype i, Tag& tag) {
        while (i < text_.size()) {
            while (i < text_.size() && text_[i].isSpace()) ++i;
            if (i >= text_.size()) break;
            if (text_[i] == '>') {
                ++i;
                break;
            }
            const qsizetype nameStart = i;
            while (i < text_.size() && !text_[i].isSpace() && text_[i] != '=' && text_[i] != '>') ++i;
            const QString name = text_.mid(nameStart, i - nameStart).toLower();
            if (name.isEmpty()) { // a stray "=": pass it
                ++i;
                continue;
            }
            while (i < text_.size() && text_[i].isSpace()) ++i;
            QString value;
            if (i < text_.size() && text_[i] == '=') {
                ++i;
                while (i < text_.size() && text_[i].isSpace()) ++i;
                if (i < text_.size() && (text_[i] == '"' || text_[i] == '\'')) {
                    const QChar quote = text_[i];
                    const qsizetype end = text_.indexOf(quote, i + 1);
                    const qsizetype stop = end < 0 ? text_.size() : end;
                    value = text_.mid(i + 1, stop - i - 1);
                    i = end < 0 ? stop : stop + 1;
                } else {
                    const qsizetype start = i;
                    while (i < text_.size() && !text_[i].isSpace() && text_[i] != '>') ++i;
                    value = text_.mid(start, i - start);
                }
            }
            tag.attributes.emplace(name, DecodeEntities(value));
        }
        pos_ = i;
    }

    QString text_;
    qsizetype pos_ = 0;
};

QString Attribute(const Tag& tag, const char* name) {
    const auto it = tag.attributes.find(QString::fromLatin1(name));
    return it == tag.attributes.end() ? QString() : it->second;
}

QByteArray PictureFromDataAddress(const QString& address) {
    static const QString prefix = QStringLiteral("data:image/jpeg;base64,");
    if (!address.startsWith(prefix, Qt::CaseInsensitive)) return {};
    const auto decoded = QByteArray::fromBase64Encoding(address.mid(prefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return {};
    const QByteArray& jpeg = *decoded;
    const bool isJpeg = jpeg.size() >= 3 && uchar(jpeg[0]) == 0xFF && uchar(jpeg[1]) == 0xD8 && uchar(jpeg[2]) == 0xFF;
    return isJpeg ? jpeg : QByteArray();
}

// A description's text as notes. Written on one line with <BR> between lines (as our
// export does) it is taken exactly; written over several lines, its lines are kept with
// their blank ends dropped.
QString NotesText(QString raw) {
    static const QRegularExpression trailingBreak(QStringLiteral("\\r?\\n\\s*$"));
    raw.remove(trailingBreak);
    if (!raw.contains('\n') && !raw.contains('\r')) {
        raw.replace(QChar(kLineBreakMark), QChar('\n'));
        return DecodeEntities(raw);
    }
    raw.replace(QChar(kLineBreakMark), QChar('\n'));
    QStringList lines = DecodeEntities(raw).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (QString& line : lines) {
        while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
    }
    while (!lines.isEmpty() && lines.front().trimmed().isEmpty()) lines.removeFirst();
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty()) lines.removeLast();
    // The indentation the writer put before the first line is not the user's.
    if (!lines.isEmpty()) lines.front() = lines.front().trimmed();
    return lines.join('\n');
}

// --- storing -------------------------------------------------------------------------------

// Text for the folder files: Windows-1252, other characters as references.
std::string StoredText(const QString& text) { return ToStoredText(text); }

QString ShownText(const std::string& stored) { return FromStoredText(stored); }

// Notes as the store keeps them: lines each ended by CR LF.
std::string StoredNotes(const QString& notes) {
    if (notes.isEmpty()) return {};
    std::string out;
    for (const QString& line : notes.split('\n')) out += StoredText(line) + "\r\n";
    return out;
}

QString NotesFromStored(const std::string& stored) {
    QString text = ShownText(stored);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (text.endsWith('\n')) text.chop(1);
    return text;
}

bool RefusedAddress(const QString& address) {
    const QString a = address.trimmed().toLower();
    if (a.isEmpty()) return true;
    for (const char* scheme : {"javascript:", "place:", "data:", "vbscript:"})
        if (a.startsWith(QLatin1String(scheme))) return true;
    return false;
}

QString FileNameSafe(QString name) {
    for (QChar& c : name)
        if (c == '/' || c == '\\' || c.unicode() < 0x20 || c.unicode() == 0x7F) c = '_';
    return name.simplified();
}

} // namespace

TTravelFile ParseNetscapeBookmarks(const QByteArray& bytes) {
    TTravelFile file;
    Reader reader(DecodeFile(bytes));
    std::vector<QStringList> open{QStringList()}; // the folder each open <DL> lists
    std::map<QStringList, size_t> index;          // folder path -> position in file.Folders
    QString pendingFolder;
    bool havePending = false;
    TTravelLink* lastLink = nullptr;
    enum class Capture { None, Heading, FolderName, LinkTitle, Notes } capture = Capture::None;
    QString captured;
    TTravelLink link;

    auto folderAt = [&](const QStringList& path) -> TTravelFolder& {
        auto [it, added] = index.emplace(path, file.Folders.size());
        if (added) file.Folders.push_back({path, {}});
        return file.Folders[it->second];
    };
    auto endNotes = [&] {
        if (capture == Capture::Notes && lastLink) lastLink->Notes = NotesText(captured);
        if (capture == Capture::Notes) capture = Capture::None;
        lastLink = nullptr;
    };

    QString before;
    Tag tag;
    bool more = true;
    while (more) {
        more = reader.Next(before, tag);
        if (capture != Capture::None) captured += before;
        if (!more) break;
        const QString& t = tag.name;
        // A heading, folder name or title left open ends where the next item or list starts.
        const bool block = t == QLatin1String("dt") || t == QLatin1String("dl") || t == QLatin1String("/dl") ||
                           t == QLatin1String("dd") || t == QLatin1String("hr") || t == QLatin1String("h3") ||
                           t == QLatin1String("a");
        if (block && capture == Capture::Heading) capture = Capture::None;
        if (block && capture == Capture::FolderName) {
            pendingFolder = TitleText(captured);
            havePending = true;
            capture = Capture::None;
        }
        if (block && capture == Capture::LinkTitle) {
            link.Title = TitleText(captured);
            folderAt(open.back()).Links.push_back(link);
            capture = Capture::None;
        }
        switch (capture) {
        case Capture::Heading:
            if (t == QLatin1String("/h1")) {
                file.Heading = TitleText(captured);
                capture = Capture::None;
            }
            continue;
        case Capture::FolderName:
            if (t == QLatin1String("/h3")) {
                pendingFolder = TitleText(captured);
                havePending = true;
                capture = Capture::None;
            }
            continue;
        case Capture::LinkTitle:
            if (t == QLatin1String("/a")) {
                link.Title = TitleText(captured);
                TTravelFolder& folder = folderAt(open.back());
                folder.Links.push_back(link);
                lastLink = &folder.Links.back();
                capture = Capture::None;
            }
            continue;
        case Capture::Notes:
            // A description runs to the next item or list; inline tags inside it are text.
            if (block)
                endNotes();
            else {
                if (t == QLatin1String("br")) captured += QChar(kLineBreakMark);
                continue;
            }
            break;
        case Capture::None:
            break;
        }

        if (t == QLatin1String("h1")) {
            capture = Capture::Heading;
            captured.clear();
        } else if (t == QLatin1String("h3")) {
            lastLink = nullptr;
            capture = Capture::FolderName;
            captured.clear();
        } else if (t == QLatin1String("dl")) {
            QStringList path = open.back();
            // Past the deepest level a folder's links go into the folder above it: each
            // level holds a path of bounded length, so deep nesting costs linear memory.
            if (havePending && path.size() < kMaxFolderDepth) path << pendingFolder;
            havePending = false;
            open.push_back(std::move(path));
            lastLink = nullptr;
        } else if (t == QLatin1String("/dl")) {
            if (open.size() > 1) open.pop_back();
            havePending = false;
            lastLink = nullptr;
        } else if (t == QLatin1String("a")) {
            // Pointers into a folder's links stay valid until that folder gets another link.
            lastLink = nullptr;
            link = TTravelLink();
            link.Address = Attribute(tag, "href").trimmed();
            link.Checked = Attribute(tag, "korrix_checked") == QLatin1String("1");
            link.Picture = PictureFromDataAddress(Attribute(tag, "korrix_picture"));
            capture = Capture::LinkTitle;
            captured.clear();
        } else if (t == QLatin1String("dd")) {
            if (lastLink) {
                capture = Capture::Notes;
                captured.clear();
            }
        } else if (t == QLatin1String("dt") || t == QLatin1String("hr")) {
            lastLink = nullptr;
        }
    }
    if (capture == Capture::Notes) endNotes();
    std::erase_if(file.Folders, [](const TTravelFolder& f) { return f.Links.empty(); });
    return file;
}

QByteArray WriteNetscapeBookmarks(const std::vector<TTravelFolder>& folders) {
    QString out = QStringLiteral(
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
        "<!-- This is an automatically generated file.\n"
        "     It will be read and overwritten.\n"
        "     DO NOT EDIT! -->\n"
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
        "<TITLE>Bookmarks</TITLE>\n"
        "<H1>Bookmarks</H1>\n"
        "<DL><p>\n");
    const QString now = QString::number(QDateTime::currentSecsSinceEpoch());
    for (const TTravelFolder& folder : folders) {
        out += QStringLiteral("    <DT><H3 ADD_DATE=\"%1\">%2</H3>\n    <DL><p>\n")
                   .arg(now, folder.Path.join(QStringLiteral(" - ")).toHtmlEscaped());
        for (const TTravelLink& link : folder.Links) {
            out += QStringLiteral("        <DT><A HREF=\"%1\" ADD_DATE=\"%2\"").arg(link.Address.toHtmlEscaped(), now);
            if (link.Checked) out += QStringLiteral(" KORRIX_CHECKED=\"1\"");
            if (!link.Picture.isEmpty())
                out += QStringLiteral(" KORRIX_PICTURE=\"data:image/jpeg;base64,%1\"")
                           .arg(QString::fromLatin1(link.Picture.toBase64()));
            out += QStringLiteral(">%1</A>\n").arg(link.Title.toHtmlEscaped());
            if (!link.Notes.isEmpty()) {
                // Line breaks become <BR>, which other browsers show and our reader turns
                // back into lines.
                QStringList lines = link.Notes.split('\n');
                for (QString& line : lines) line = line.toHtmlEscaped();
                out += QStringLiteral("        <DD>%1\n").arg(lines.join(QStringLiteral("<BR>")));
            }
        }
        out += QStringLiteral("    </DL><p>\n");
    }
    out += QStringLiteral("</DL><p>\n");
    return out.toUtf8();
}

QString TravelFolderName(const QStringList& path, const QString& heading) {
    QStringList parts;
    for (const QString& p : path.isEmpty() ? QStringList{heading} : path) {
        const QString safe = FileNameSafe(p);
        if (!safe.isEmpty()) parts << safe;
    }
    QString name = parts.join(QStringLiteral(" - "));
    if (name.isEmpty()) name = QStringLiteral("Favoritos importados");
    // The record file's name (name + ".dbb") must fit 255 bytes; a cut never splits a
    // character.
    while (name.toUtf8().size() > 240) name.chop(1);
    if (name.size() && name.back().isHighSurrogate()) name.chop(1);
    name = name.trimmed();
    if (name == QLatin1String(".") || name == QLatin1String("..") || !IsValidFolderName(name))
        name = QStringLiteral("Favoritos importados");
    return name;
}

std::string StoredAddress(const QString& address) {
    for (QChar c : address)
        if (c.unicode() >= 0x80) return QUrl(address).toEncoded().toStdString();
    return address.toStdString();
}

bool IsNetscapeBookmarkFile(const QByteArray& bytes) {
    const QString head = DecodeFile(bytes.left(kDoctypeLook)).left(kDoctypeLook);
    if (head.contains(QLatin1String("NETSCAPE-Bookmark-file"), Qt::CaseInsensitive)) return true;
    // Files written by hand or by tools without the doctype: a list of links.
    if (!DecodeFile(bytes).contains(QLatin1String("<DL"), Qt::CaseInsensitive)) return false;
    return !ParseNetscapeBookmarks(bytes).Folders.empty();
}

QString TImportReport::Text() const {
    return QStringLiteral("%1 favoritos en %2 carpetas; %3 omitidos").arg(Imported).arg(Folders).arg(Skipped);
}

TImportReport ImportNetscapeBookmarks(const QString& bookmarksDir, const QByteArray& bytes,
                                     const std::function<void(const QString&)>& merged) {
    const TTravelFile file = ParseNetscapeBookmarks(bytes);
    TImportReport report;
    // Several paths may come to one store name: their links go to one folder.
    std::vector<std::pair<QString, std::vector<const TTravelLink*>>> plan;
    for (const TTravelFolder& folder : file.Folders) {
        const QString name = TravelFolderName(folder.Path, file.Heading);
        auto it = std::find_if(plan.begin(), plan.end(), [&](const auto& p) { return SameFolderName(p.first, name); });
        if (it == plan.end()) {
            plan.push_back({name, {}});
            it = plan.end() - 1;
        }
        for (const TTravelLink& link : folder.Links) it->second.push_back(&link);
    }

    // The work folder lies beside the bookmarks, on the same file system; the listing
    // of the bookmarks ignores folders.
    QTemporaryDir work(QDir(bookmarksDir).filePath(QLatin1String(kImportWorkPrefix) + QStringLiteral("XXXXXX")));
    if (!work.isValid()) throw BookmarkFileError("Cannot create a work folder in " + bookmarksDir.toStdString());
    // A start that sweeps the leftovers of killed imports leaves this one alone.
    const platform::InUseFolder inUse(work.path());
    // The bookmarks folder is listed once for the whole import, not once per folder and
    // look-up; again only when another writer has changed it since.
    std::optional<files::NameIndex> listed;
    uint64_t listedAt = 0;
    for (const auto& [name, links] : plan) {
        // From the read of the folder to the install of its merge no other writer comes in:
        // what another writes lands before the read (and is merged) or after the install.
        TBookmarkFolder existing(bookmarksDir);
        TFolderWrite write(existing);
        if (!listed || write.Generation() != listedAt) {
            listed.emplace(bookmarksDir);
            listedAt = write.Generation();
        }
        // The folder's live bookmarks with their runs, then the new ones, all written once
        // in description order (a new record after those of the same description, as a
        // placement puts it): placing them one by one would rewrite the record file each time.
        struct Entry {
            TBookmarkRecord record;
            std::string notes, picture;
            bool hasNotes = false, hasPicture = false;
        };
        std::vector<Entry> entries;
        std::set<std::string> held; // the addresses of the folder, as stored
        const QString dbb = files::FindFileAZ(bookmarksDir, name + ".dbb", &*listed);
        const bool exists = !dbb.isEmpty() && QFileInfo(dbb).isFile();
        if (exists) {
            existing.OpenFolder(name);
            for (int i = 0; i < existing.Count(); ++i) {
                Entry e{existing.ReadRecord(i), {}, {}, false, false};
                if (e.record.IsDeleted()) continue;
                e.hasNotes = e.record.HasNotes();
                e.hasPicture = e.record.HasPicture();
                if (e.hasNotes) e.notes = existing.ReadBlob(e.record.NotesOffset, e.record.NotesSize);
                if (e.hasPicture) e.picture = existing.ReadBlob(e.record.PictureOffset, e.record.PictureSize);
                held.insert(e.record.Address);
                entries.push_back(std::move(e));
            }
            existing.CloseFolder();
        }
        int added = 0;
        for (const TTravelLink* link : links) {
            const std::string address = StoredAddress(link->Address);
            if (RefusedAddress(link->Address) || address.size() > size_t(kTextMax) ||
                !held.insert(address).second) {
                ++report.Skipped;
                continue;
            }
            Entry e{BlankRecord(), StoredNotes(link->Notes), link->Picture.toStdString(), false, false};
            e.hasNotes = !e.notes.empty();
            e.hasPicture = !e.picture.empty();
            e.record.Description = StoredField(link->Title.isEmpty() ? link->Address : link->Title);
            e.record.Address = address;
            e.record.Checked = link->Checked ? 1 : 0;
            entries.push_back(std::move(e));
            ++added;
        }
        if (added == 0) continue;
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return CompareDescriptions(a.record.Description, b.record.Description) < 0;
        });
        {
            // The work folder is this import's alone: its pair is written in two sequential
            // passes, without the per-record lock, look and stamp a shared folder needs.
            const files::FolderPaths p = files::ResolveFolder(work.path(), name);
            files::File mbb = files::File::Open(p.mbb, O_RDWR | O_CREAT | O_TRUNC);
            files::File dbb = files::File::Open(p.dbb, O_RDWR | O_CREAT | O_TRUNC);
            files::Appender blobs(mbb), records(dbb);
            const auto store = [&](const std::string& bytes, int32_t& offset, int32_t& size) {
                if (blobs.Position() + int64_t(bytes.size()) > INT32_MAX)
                    files::Fail("Blob file would outgrow its 32-bit offsets", p.mbb, EFBIG);
                offset = int32_t(blobs.Position());
                size = int32_t(bytes.size());
                blobs.Append(bytes.data(), bytes.size());
            };
            for (Entry& e : entries) {
                e.record.NotesOffset = e.record.NotesSize = e.record.PictureOffset = e.record.PictureSize = -1;
                if (e.hasNotes) store(e.notes, e.record.NotesOffset, e.record.NotesSize);
                if (e.hasPicture) store(e.picture, e.record.PictureOffset, e.record.PictureSize);
                const TRecordBytes b = PackRecord(e.record);
                records.Append(b.data(), kRecordSize);
            }
            blobs.Flush();
            records.Flush();
            mbb.Close();
            dbb.Close();
        }
        if (merged) merged(name);
        const uint64_t before = write.Generation();
        InstallFolder(write, name, work.path(), name, &*listed);
        // The install's own change is known: a new folder's two files, under its name.
        if (write.Generation() == before + 1) {
            listedAt = write.Generation();
            if (!exists) {
                listed->Add(name + ".dbb");
                listed->Add(name + ".mbb");
            }
        } else {
            listed.reset();
        }
        // Its copy in the work folder has served: the work folder stays as small as one
        // folder, so its own look-ups do not grow with the import.
        DeleteFolder(work.path(), name);
        report.Imported += added;
        ++report.Folders;
        report.Names << name;
    }
    return report;
}

void SweepImportLeftovers(const QString& bookmarksDir) {
    const QLatin1String prefix(kImportWorkPrefix);
    platform::SweepLeftoverFolders(bookmarksDir, [&](const QString& name) {
        // Exactly the names QTemporaryDir makes of the import's template.
        if (name.size() != prefix.size() + 6 || !name.startsWith(prefix)) return false;
        for (qsizetype i = prefix.size(); i < name.size(); ++i)
            if (!(name[i].unicode() < 0x80 && name[i].isLetterOrNumber())) return false;
        return true;
    });
}

QByteArray ExportNetscapeBookmarks(const QString& bookmarksDir, const QStringList& names) {
    QStringList chosen = names;
    if (chosen.isEmpty())
        for (const TFolderEntry& e : ListFolderEntries(bookmarksDir)) chosen << e.Name;
    std::vector<TTravelFolder> folders;
    for (const QString& name : chosen) {
        CheckFolderName(name);
        if (!FolderExists(bookmarksDir, name)) throw BookmarkError("No such folder: " + name.toStdString());
        TBookmarkFolder store(bookmarksDir);
        store.OpenFolder(name);
        TTravelFolder folder{{name}, {}};
        for (int i = 0; i < store.Count(); ++i) {
            const TBookmarkRecord r = store.ReadRecord(i);
            if (r.IsDeleted()) continue;
            TTravelLink link;
            link.Title = ShownText(r.Description);
            link.Address = QString::fromLatin1(r.Address.data(), qsizetype(r.Address.size()));
            link.Checked = r.IsChecked();
            if (r.HasNotes()) link.Notes = NotesFromStored(store.ReadBlob(r.NotesOffset, r.NotesSize));
            if (r.HasPicture()) {
                const std::string jpeg = store.ReadBlob(r.PictureOffset, r.PictureSize);
                link.Picture = QByteArray(jpeg.data(), qsizetype(jpeg.size()));
            }
            folder.Links.push_back(std::move(link));
        }
        store.CloseFolder();
        folders.push_back(std::move(folder));
    }
    return WriteNetscapeBookmarks(folders);
}

} // namespace bookmarks
