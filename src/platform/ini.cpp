#include "platform/ini.h"

#include "platform/errors.h"
#include "platform/text.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <vector>

namespace platform {
namespace {

struct Line {
    size_t begin;  // first byte of the line
    size_t end;    // one past the last byte before the line break
    size_t next;   // first byte of the following line
};

std::vector<Line> SplitLines(std::string_view s) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < s.size()) {
        size_t nl = s.find('\n', pos);
        size_t next = nl == std::string_view::npos ? s.size() : nl + 1;
        size_t end = nl == std::string_view::npos ? s.size() : nl;
        if (end > pos && s[end - 1] == '\r') --end;
        lines.push_back({pos, end, next});
        pos = next;
    }
    return lines;
}

std::string_view Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

unsigned char Fold(unsigned char c) {
    // Case-blind as the profile functions compare: ASCII letters and the Latin-1
    // accented capitals of Windows-1252 (except the multiplication sign).
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c == 0x8A || c == 0x8C || c == 0x8E) return c + 16;
    if (c == 0x9F) return 0xFF;
    return c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold((unsigned char)a[i]) != Fold((unsigned char)b[i])) return false;
    return true;
}

// Names of a UTF-8 file fold as the same characters do in Windows-1252; characters that
// code page cannot hold compare exactly.
bool SameUtf8Name(std::string_view a, std::string_view b) {
    if (a == b) return true;
    const QString x = QString::fromUtf8(a.data(), qsizetype(a.size()));
    const QString y = QString::fromUtf8(b.data(), qsizetype(b.size()));
    if (x.size() != y.size()) return false;
    for (qsizetype i = 0; i < x.size(); ++i) {
        if (x[i] == y[i]) continue;
        const QChar pair[2] = {x[i], y[i]};
        if (!FitsAnsi(QStringView(pair, 2))) return false;
        const std::string bytes = ToAnsi(QStringView(pair, 2));
        if (Fold((unsigned char)bytes[0]) != Fold((unsigned char)bytes[1])) return false;
    }
    return true;
}

bool SameName(std::string_view a, std::string_view b, IniEncoding encoding) {
    return encoding == IniEncoding::Utf8 ? SameUtf8Name(a, b) : SameName(a, b);
}

// The name of a section header line, or nothing when the line is not one. The profile
// functions take a line as a header only when it also holds a ']'; the name runs to the
// last one. A '[' line without ']' is read as a key line.
std::optional<std::string_view> SectionName(std::string_view line) {
    std::string_view t = Trim(line);
    if (t.empty() || t[0] != '[') return std::nullopt;
    size_t close = t.rfind(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(t.substr(1, close - 1));
}

struct KeyLine {
    std::string_view key;
    std::optional<std::string_view> value; // nothing for a line without '='
};

// Every non-blank line of a section names a key; a line without '=' names a key without
// a value, which reads as absent but still hides later lines of the same name.
std::optional<KeyLine> ParseKey(std::string_view line) {
    if (Trim(line).empty()) return std::nullopt;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return KeyLine{Trim(line), std::nullopt};
    return KeyLine{Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))};
}

struct Located {
    bool sectionFound = false;
    size_t sectionLine = 0;       // index of the header line
    size_t lastValueLine = 0;     // last non-blank line of the section (the header when none)
    std::optional<size_t> keyLine;
};

Located Locate(const std::vector<Line>& lines, std::string_view s, std::string_view section, std::string_view key,
               IniEncoding encoding) {
    Located loc;
    const std::string_view wantSection = Trim(section);
    const std::string_view wantKey = Trim(key);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view text = s.substr(lines[i].begin, lines[i].end - lines[i].begin);
        auto name = SectionName(text);
        if (!loc.sectionFound) {
            if (name && SameName(*name, wantSection, encoding)) {
                loc.sectionFound = true;
                loc.sectionLine = i;
                loc.lastValueLine = i;
            }
            continue;
        }
        if (name) break; // the next section ends ours
        if (!Trim(text).empty()) loc.lastValueLine = i;
        if (!loc.keyLine) {
            auto kv = ParseKey(text);
            if (kv && SameName(kv->key, wantKey, encoding)) loc.keyLine = i;
        }
    }
    return loc;
}

std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

// The value of key, unquoted and not yet cut, in the bytes of content.
std::optional<std::string_view> ReadValue(std::string_view content, std::string_view section, std::string_view key,
                                          IniEncoding encoding) {
    // The profile functions give nothing for an empty key name.
    if (Trim(key).empty()) return std::nullopt;
    const auto lines = SplitLines(content);
    const Located loc = Locate(lines, content, section, key, encoding);
    if (!loc.keyLine) return std::nullopt;
    const Line& l = lines[*loc.keyLine];
    auto kv = ParseKey(content.substr(l.begin, l.end - l.begin));
    if (!kv->value) return std::nullopt;
    return Unquote(*kv->value);
}

std::string WriteValue(std::string_view content, std::string_view section, std::string_view key, std::string_view value,
                       IniEncoding encoding) {
    std::string v(value);
    for (char& c : v)
        if (c == '\r' || c == '\n') c = ' ';
    const std::string keyLine = std::string(Trim(key)) + "=" + v + "\r\n";
    const auto lines = SplitLines(content);
    const Located loc = Locate(lines, content, section, key, encoding);
    std::string out;
    out.reserve(content.size() + keyLine.size() + section.size() + 8);
    if (loc.keyLine) {
        // The key keeps the spelling it has in the file; only its value changes.
        const Line& l = lines[*loc.keyLine];
        auto kv = ParseKey(content.substr(l.begin, l.end - l.begin));
        out.append(content.substr(0, l.begin));
        out.append(kv->key).append("=").append(v).append("\r\n");
        out.append(content.substr(l.next));
        return out;
    }
    if (loc.sectionFound) {
        const Line& l = lines[loc.lastValueLine];
        out.append(content.substr(0, l.next));
        // The section's last line may be the file's last line without a line break (a
        // lone CR included): the new key must start a line of its own.
        if (out.back() != '\n') out.append("\r\n");
        out.append(keyLine);
        out.append(content.substr(l.next));
        return out;
    }
    out.append(content);
    if (!out.empty() && out.back() != '\n') out.append("\r\n");
    out.append("[").append(Trim(section)).append("]\r\n");
    out.append(keyLine);
    return out;
}

std::string DeleteValue(std::string_view content, std::string_view section, std::string_view key, IniEncoding encoding) {
    const auto lines = SplitLines(content);
    const Located loc = Locate(lines, content, section, key, encoding);
    if (!loc.keyLine) return std::string(content);
    const Line& l = lines[*loc.keyLine];
    std::string out(content.substr(0, l.begin));
    out.append(content.substr(l.next));
    return out;
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string Utf8(QStringView text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

std::string Utf8FromAnsi(std::string_view bytes) { return Utf8(FromAnsi(bytes)); }

// A file's bytes split for the profile rules: the byte-order mark a UTF-8 file may begin
// with is no part of its first line.
struct Content {
    IniEncoding encoding;
    std::string_view bom;
    std::string_view text;
};

Content Split(std::string_view content) {
    const IniEncoding encoding = IniEncodingOf(content);
    if (encoding == IniEncoding::Utf8 && content.substr(0, kUtf8Bom.size()) == kUtf8Bom)
        return {encoding, content.substr(0, kUtf8Bom.size()), content.substr(kUtf8Bom.size())};
    return {encoding, {}, content};
}

// A change made to a Windows-1252 file may leave bytes that pass for UTF-8 (the line
// that held the only other high bytes replaced): the file then turns to UTF-8, so that it
// still reads as the same characters.
std::string KeepReading(std::string out) {
    if (IniEncodingOf(out) == IniEncoding::Windows1252) return out;
    return Utf8FromAnsi(out);
}

// The text of value cut to kIniValueMax characters, never between the halves of a pair.
QString CutText(QString value) {
    if (value.size() <= qsizetype(kIniValueMax)) return value;
    qsizetype n = qsizetype(kIniValueMax);
    if (value[n - 1].isHighSurrogate()) --n;
    value.truncate(n);
    return value;
}

} // namespace

IniEncoding IniEncodingOf(std::string_view content) {
    const bool bom = content.substr(0, kUtf8Bom.size()) == kUtf8Bom;
    const std::string_view rest = bom ? content.substr(kUtf8Bom.size()) : content;
    if (!IsUtf8(rest)) return IniEncoding::Windows1252;
    if (bom) return IniEncoding::Utf8;
    for (char c : rest)
        if (static_cast<unsigned char>(c) >= 0x80) return IniEncoding::Utf8;
    return IniEncoding::Windows1252;
}

std::optional<std::string> IniReadBytes(std::string_view content, std::string_view section, std::string_view key) {
    auto value = ReadValue(content, section, key, IniEncoding::Windows1252);
    if (!value) return std::nullopt;
    return std::string(value->substr(0, kIniValueMax));
}

std::string IniWriteBytes(std::string_view content, std::string_view section, std::string_view key, std::string_view value) {
    return WriteValue(content, section, key, value, IniEncoding::Windows1252);
}

std::string IniDeleteBytes(std::string_view content, std::string_view section, std::string_view key) {
    return DeleteValue(content, section, key, IniEncoding::Windows1252);
}

std::vector<IniKeyLine> IniSectionBytes(std::string_view content, std::string_view section) {
    // The lines Locate walks for one key, walked once for all of them.
    std::vector<IniKeyLine> keys;
    const std::string_view wantSection = Trim(section);
    bool inSection = false;
    for (const Line& l : SplitLines(content)) {
        const std::string_view text = content.substr(l.begin, l.end - l.begin);
        const auto name = SectionName(text);
        if (!inSection) {
            inSection = name && SameName(*name, wantSection);
            continue;
        }
        if (name) break;  // the next section ends ours
        const auto kv = ParseKey(text);
        if (!kv) continue;
        IniKeyLine line{std::string(kv->key), std::nullopt};
        if (kv->value) line.value = std::string(Unquote(*kv->value).substr(0, kIniValueMax));
        keys.push_back(std::move(line));
    }
    return keys;
}

std::string IniFoldedName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = char(Fold((unsigned char)c));
    return folded;
}

std::optional<QString> IniReadContent(std::string_view content, std::string_view section, std::string_view key) {
    const Content c = Split(content);
    if (c.encoding == IniEncoding::Windows1252) {
        auto value = IniReadBytes(content, section, key);
        if (!value) return std::nullopt;
        return FromAnsi(*value);
    }
    auto value = ReadValue(c.text, Utf8FromAnsi(section), Utf8FromAnsi(key), IniEncoding::Utf8);
    if (!value) return std::nullopt;
    return CutText(QString::fromUtf8(value->data(), qsizetype(value->size())));
}

std::string IniWriteContent(std::string_view content, std::string_view section, std::string_view key, QStringView value) {
    const Content c = Split(content);
    if (c.encoding == IniEncoding::Windows1252 && FitsAnsi(value))
        return KeepReading(IniWriteBytes(content, section, key, ToAnsi(value)));
    // A UTF-8 file, or a Windows-1252 one given a character that code page cannot hold:
    // the whole file is (or becomes) UTF-8.
    const std::string text = c.encoding == IniEncoding::Utf8 ? std::string(c.text) : Utf8FromAnsi(c.text);
    return std::string(c.bom) +
           WriteValue(text, Utf8FromAnsi(section), Utf8FromAnsi(key), Utf8(value), IniEncoding::Utf8);
}

std::string IniDeleteContent(std::string_view content, std::string_view section, std::string_view key) {
    const Content c = Split(content);
    if (c.encoding == IniEncoding::Windows1252) return KeepReading(IniDeleteBytes(content, section, key));
    return std::string(c.bom) + DeleteValue(c.text, Utf8FromAnsi(section), Utf8FromAnsi(key), IniEncoding::Utf8);
}

std::string IniUpdateContent(std::string_view content, std::string_view section, const std::vector<IniChange>& changes) {
    // Change by change, each on the bytes the one before left: a change may turn the file
    // to UTF-8, and the next one must then be made in UTF-8.
    std::string out(content);
    for (const IniChange& change : changes) {
        if (change.value)
            out = IniWriteContent(out, section, change.key, FromAnsi(*change.value));
        else if (IniReadContent(out, section, change.key)) // as IniDelete: only a key that reads as present
            out = IniDeleteContent(out, section, change.key);
    }
    return out;
}

std::optional<QString> IniReadText(const QString& file, std::string_view section, std::string_view key) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = f.readAll();
    return IniReadContent(std::string_view(bytes.constData(), size_t(bytes.size())), section, key);
}

std::optional<std::string> IniRead(const QString& file, std::string_view section, std::string_view key) {
    auto value = IniReadText(file, section, key);
    if (!value) return std::nullopt;
    return ToAnsi(*value);
}

namespace {

// The file's bytes before a change; empty when it does not exist.
QByteArray ReadForChange(const QString& file) {
    QByteArray old;
    QFile f(file);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly))
            throw IniError("Cannot read " + file.toStdString());
        old = f.readAll();
    }
    // A file without its owner's write bit is read-only even for root, as on the design's
    // file system where the read-only attribute stopped every writer.
    if (QFile::exists(file) && (!(QFile::permissions(file) & QFileDevice::WriteOwner) || !QFileInfo(file).isWritable()))
        throw IniError("Cannot write " + file.toStdString() + ": the file is read-only");
    return old;
}

void ReplaceFile(const QString& file, const std::string& updated) {
    QSaveFile out(file);
    // A writable settings file in a folder the user may not create files in is still
    // written, in place.
    out.setDirectWriteFallback(true);
    if (!out.open(QIODevice::WriteOnly))
        throw IniError("Cannot write " + file.toStdString() + ": " + out.errorString().toStdString());
    if (out.write(updated.data(), qint64(updated.size())) != qint64(updated.size()) || !out.commit())
        throw IniError("Cannot write " + file.toStdString() + ": " + out.errorString().toStdString());
}

} // namespace

void IniWrite(const QString& file, std::string_view section, std::string_view key, std::string_view value) {
    const QByteArray old = ReadForChange(file);
    ReplaceFile(file, IniWriteContent(std::string_view(old.constData(), size_t(old.size())), section, key, FromAnsi(value)));
}

void IniDelete(const QString& file, std::string_view section, std::string_view key) {
    if (!IniRead(file, section, key)) return;
    const QByteArray old = ReadForChange(file);
    ReplaceFile(file, IniDeleteContent(std::string_view(old.constData(), size_t(old.size())), section, key));
}

void IniUpdate(const QString& file, std::string_view section, const std::vector<IniChange>& changes) {
    const bool writes = std::any_of(changes.begin(), changes.end(), [](const IniChange& c) { return c.value.has_value(); });
    if (!writes) {
        // Removals only: as IniDelete, a file without any of the keys is not touched (a
        // read-only one included).
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return;
        const QByteArray bytes = f.readAll();
        const std::string_view content(bytes.constData(), size_t(bytes.size()));
        if (IniUpdateContent(content, section, changes) == content) return;
    }
    const QByteArray old = ReadForChange(file);
    ReplaceFile(file, IniUpdateContent(std::string_view(old.constData(), size_t(old.size())), section, changes));
}

} // namespace platform
