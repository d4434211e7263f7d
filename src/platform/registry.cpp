/*
 * Keeps a tree of keys and typed values under three roots and stores it as .reg text in one file.
 * RegistryTree::Parse reads that text and Serialize writes it; inside the tree names and strings
 * are QString, and FromApi and ToApi convert them at the public calls. Registry keeps no tree
 * between calls: a read loads and parses the file anew, and a change goes through Update, which
 * locks, loads, changes and saves. Ordinary reads take no lock and turn to it only when the text
 * does not parse. Such a damaged file is renamed aside and an empty tree takes its place.
 */
#include "platform/registry.h"

#include "platform/errors.h"
#include "platform/filelock.h"
#include "platform/text.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <cstdio>
#include <cstring>
#include <map>

namespace platform {

namespace {
constexpr int kMaxDepth = 512;       // levels below a root, as the Windows registry allows
// Compared with QString::size(), so a character outside the basic plane counts as two.
constexpr int kMaxKeyName = 255;     // characters of one key name
const char kHeader5[] = "Windows Registry Editor Version 5.00";
const char kHeader4[] = "REGEDIT4";

// Only one of the two payloads counts, chosen by type. A DWord lies in bytes as four bytes, lowest
// first.
struct Val {
    QString name;
    RegType type = RegType::String;
    QString text;       // String and ExpandString
    std::string bytes;  // every other type
};
} // namespace

// One level of the tree, owner of its children. The map is keyed by the folded name while name
// keeps the spelling the key was created with, so lookups ignore case and children come out in
// folded order. Values stay in the order they were added.
struct RegistryTree::Key {
    QString name;
    std::map<QString, std::unique_ptr<Key>> children; // by case-folded name
    std::vector<Val> values;

    // Copies the whole subtree. The recursion is bounded, since MakeKey admits no more than
    // kMaxDepth levels.
    std::unique_ptr<Key> Clone() const {
        auto k = std::make_unique<Key>();
        k->name = name;
        k->values = values;
        for (const auto& [folded, child] : children) k->children.emplace(folded, child->Clone());
        return k;
    }
    Key* Child(const QString& n) const {
        auto it = children.find(n.toCaseFolded());
        return it == children.end() ? nullptr : it->second.get();
    }
    // An empty name finds the default value. The pointer leads into the vector and holds only
    // until values are added or erased. Both places that add a value look here first, which keeps
    // names that differ only in case from standing side by side.
    Val* FindVal(const QString& n) {
        for (Val& v : values)
            if (v.name.compare(n, Qt::CaseInsensitive) == 0) return &v;
        return nullptr;
    }
};

namespace {
using Key = RegistryTree::Key;

// Both tables and roots_ are indexed by the number of a RegRoot, so all three must keep the order
// of that enum.
const char* const kRootNames[3] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};
const char* const kRootShort[3] = {"HKCR", "HKCU", "HKLM"};

// A key path split into levels: one leading and one trailing '\' are ignored; nothing
// when a level is empty.
std::optional<QStringList> SplitPath(const QString& path) {
    QString p = path;
    if (p.startsWith('\\')) p.remove(0, 1);
    if (p.endsWith('\\')) p.chop(1);
    // An empty list means the root itself and is not a failure: "\" ends here, while "\\a" keeps
    // an empty first level after one '\' is removed and gives nothing.
    if (p.isEmpty()) return QStringList();
    QStringList parts = p.split('\\');
    for (const QString& part : parts)
        if (part.isEmpty()) return std::nullopt;
    return parts;
}

bool HasControl(const QString& s) {
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
    return false;
}

// A key name is written between '[' and ']' with no escapes, so a line break in it would split its
// line in the file.
void CheckKeyName(const QString& name) {
    if (name.size() > kMaxKeyName)
        throw RegistryError("Invalid key name: longer than 255 characters");
    if (HasControl(name)) throw RegistryError("Invalid key name: it holds a control character");
}

// Lines of the file hold one value each; a name that would break its line is refused.
bool ValueNameOk(const QString& name) {
    return !(name.contains(QChar('\r')) || name.contains(QChar('\n')) || name.contains(QChar(0)));
}

// The throwing form for callers of the tree. The parser asks ValueNameOk itself, so that it can
// answer with a line number.
void CheckValueName(const QString& name) {
    if (!ValueNameOk(name)) throw RegistryError("Invalid value name: it holds a line break or a NUL");
}

// Looks up without creating; an empty list of parts gives root itself.
Key* FindKey(Key* root, const QStringList& parts) {
    Key* k = root;
    for (const QString& part : parts) {
        k = k->Child(part);
        if (!k) return nullptr;
    }
    return k;
}

Key* MakeKey(Key* root, const QStringList& parts) {
    if (parts.size() > kMaxDepth) throw RegistryError("Invalid key name: deeper than 512 levels");
    // Every level is checked before any is created: a refused path leaves nothing behind.
    for (const QString& part : parts) CheckKeyName(part);
    // Levels that exist are reused with the spelling they have: asking for "software\x" beside an
    // existing "Software" adds only x, under "Software".
    Key* k = root;
    for (const QString& part : parts) {
        Key* c = k->Child(part);
        if (!c) {
            auto fresh = std::make_unique<Key>();
            fresh->name = part;
            c = fresh.get();
            k->children.emplace(part.toCaseFolded(), std::move(fresh));
        }
        k = c;
    }
    return k;
}

RegValue ToApi(const Val& v) {
    RegValue r;
    r.name = ToAnsi(v.name);
    r.type = v.type;
    r.data = (v.type == RegType::String || v.type == RegType::ExpandString) ? ToAnsi(v.text) : v.bytes;
    return r;
}

// The reverse of ToApi. Both choose the field by the same test on type, so a type that moves to
// text in one must move in the other too.
Val FromApi(const RegValue& r) {
    Val v;
    v.name = FromAnsi(r.name);
    v.type = r.type;
    if (r.type == RegType::String || r.type == RegType::ExpandString)
        v.text = FromAnsi(r.data);
    else
        v.bytes = r.data;
    return v;
}

// ---- Writing the .reg text -------------------------------------------------------------

QString Escape(const QString& s) {
    QString out;
    out.reserve(s.size() + 2);
    for (QChar c : s) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

// hex bytes as regedit lays them out: comma separated, lines continued with '\' so that
// no line grows past 80 characters.
void AppendHex(QString& line, QString& out, const QByteArray& bytes) {
    // Finished lines go to out, and the last, still open one stays in line for the caller to end.
    static const char digits[] = "0123456789abcdef";
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        line += QChar(digits[b >> 4]);
        line += QChar(digits[b & 15]);
        // The last byte gets neither comma nor break, since a comma at the end would read back as
        // an empty item and fail the list.
        if (i + 1 < bytes.size()) {
            line += ',';
            // A byte and its comma take three characters. A line at 76 still takes one more byte,
            // which makes 79, and the '\' makes 80. A continuation line breaks after 25 bytes: 2 +
            // 25 * 3 = 77.
            if (line.size() > 76) {
                out += line + "\\\r\n";
                line = "  ";
            }
        }
    }
}

// Low byte first whatever the machine, with a two-byte NUL at the end: "A" gives 41 00 00 00.
// Surrogate pairs pass through as two units.
QByteArray Utf16Z(const QString& s) {
    QByteArray b;
    b.reserve((s.size() + 1) * 2);
    for (QChar c : s) {
        b.append(char(c.unicode() & 0xFF));
        b.append(char(c.unicode() >> 8));
    }
    b.append('\0').append('\0');
    return b;
}

void AppendValue(QString& out, const Val& v) {
    QString line = v.name.isEmpty() ? QStringLiteral("@=") : "\"" + Escape(v.name) + "\"=";
    // A quoted text has to stay on one line, so a string holding a line break or a NUL takes the
    // hex form below instead.
    const bool plainText = v.type == RegType::String && !v.text.contains(QChar('\r')) &&
                           !v.text.contains(QChar('\n')) && !v.text.contains(QChar(0));
    if (plainText) {
        line += "\"" + Escape(v.text) + "\"";
    } else if (v.type == RegType::DWord && v.bytes.size() == 4) {
        // dword() reads the lowest byte first: bytes 2a 01 00 00 print as dword:0000012a. A DWord
        // that does not hold four bytes goes to the hex branch, which keeps its bytes as they are.
        line += QString::asprintf("dword:%08x", RegValue{"", v.type, v.bytes}.dword());
    } else {
        // Strings in hex form carry a terminator, which ParseData takes off again. Bytes of other
        // types are written with nothing added.
        QByteArray bytes;
        if (v.type == RegType::String || v.type == RegType::ExpandString)
            bytes = Utf16Z(v.text);
        else
            bytes = QByteArray(v.bytes.data(), qsizetype(v.bytes.size()));
        if (v.type == RegType::Binary)
            line += "hex:";
        else
            line += QString::asprintf("hex(%x):", unsigned(v.type));
        AppendHex(line, out, bytes);
    }
    out += line + "\r\n";
}

void AppendKey(QString& out, const Key& k, const QString& path, bool isRoot) {
    // A root without values needs no line, because its children name it in their paths. Any other
    // key gets its line even when empty, or it would be gone after the next load.
    if (!isRoot || !k.values.empty()) {
        out += "[" + path + "]\r\n";
        for (const Val& v : k.values) AppendValue(out, v);
        out += "\r\n";
    }
    for (const auto& [folded, child] : k.children) AppendKey(out, *child, path + "\\" + child->name, false);
}

// ---- Reading the .reg text -------------------------------------------------------------

struct Parser {
    QStringList lines;
    int at = 0;     // index of the next line
    // Set by the REGEDIT4 header: hex strings then hold one-byte text instead of UTF-16.
    bool ansi = false;
    std::string error;

    bool Fail(const std::string& why) {
        error = "line " + std::to_string(at) + ": " + why;
        return false;
    }
};

bool HexDigit(QChar c, int& v) {
    // Comparing code units lets only the ASCII digits through; v is left alone when c is no digit.
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') v = u - '0';
    else if (u >= 'a' && u <= 'f') v = u - 'a' + 10;
    else if (u >= 'A' && u <= 'F') v = u - 'A' + 10;
    else return false;
    return true;
}

// A quoted text starting at s[pos] == '"'; pos ends after the closing quote.
std::optional<QString> ReadQuoted(const QString& s, qsizetype& pos) {
    QString out;
    ++pos;
    while (pos < s.size()) {
        const QChar c = s[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        // A '\' before any other character stands for itself, so "C:\dir" written without doubling
        // still reads as C:\dir.
        if (c == '\\' && pos + 1 < s.size() && (s[pos + 1] == '\\' || s[pos + 1] == '"')) {
            out += s[pos + 1];
            pos += 2;
            continue;
        }
        out += c;
        ++pos;
    }
    return std::nullopt;
}

std::optional<QByteArray> ReadHexList(QString data) {
    QByteArray out;
    data.remove(' ').remove('\t');
    // No text at all is a value of zero bytes. Splitting it would give one empty item, which the
    // loop refuses, as it does for the empty item after a closing comma.
    if (data.isEmpty()) return out;
    for (const QString& item : data.split(',')) {
        int hi = 0, lo = 0;
        // A single digit is a whole byte: "a" reads as 0a.
        if (item.size() == 1 && HexDigit(item[0], lo)) {
            out.append(char(lo));
        } else if (item.size() == 2 && HexDigit(item[0], hi) && HexDigit(item[1], lo)) {
            out.append(char(hi * 16 + lo));
        } else {
            return std::nullopt;
        }
    }
    return out;
}

QString FromUtf16Z(const QByteArray& b) {
    QString s;
    for (qsizetype i = 0; i + 1 < b.size(); i += 2)
        s += QChar(char16_t(static_cast<unsigned char>(b[i]) | (static_cast<unsigned char>(b[i + 1]) << 8)));
    // Only one NUL is taken off, the one Utf16Z adds. A string that ends in a NUL of its own
    // therefore comes back whole: 61 00 00 00 00 00 gives "a" and one NUL.
    if (s.endsWith(QChar(0))) s.chop(1);
    return s;
}

QString FromAnsiZ(const QByteArray& b) {
    QString s = FromAnsi(std::string_view(b.constData(), size_t(b.size())));
    if (s.endsWith(QChar(0))) s.chop(1);
    return s;
}

// The value of one "name"=data line (with its continuation lines already joined).
bool ParseData(Parser& p, const QString& rhs, Val& v, bool& remove) {
    remove = false;
    // A bare '-' asks for the value to be deleted; v is left unfilled and ParseValueLine must look
    // at remove first.
    if (rhs == "-") {
        remove = true;
        return true;
    }
    if (rhs.startsWith('"')) {
        qsizetype pos = 0;
        auto text = ReadQuoted(rhs, pos);
        if (!text) return p.Fail("unterminated string");
        // Only blanks may follow the closing quote, so a comment after a string fails the line.
        if (!rhs.mid(pos).trimmed().isEmpty()) return p.Fail("text after a string");
        v.type = RegType::String;
        v.text = *text;
        return true;
    }
    if (rhs.startsWith("dword:", Qt::CaseInsensitive)) {
        const QString digits = rhs.mid(6).trimmed();
        // Eight digits are the most that fit 32 bits, so the sum below cannot overflow. Fewer are
        // fine: "1f" gives 31.
        if (digits.isEmpty() || digits.size() > 8) return p.Fail("bad dword");
        uint32_t n = 0;
        for (QChar c : digits) {
            int d = 0;
            if (!HexDigit(c, d)) return p.Fail("bad dword");
            n = n * 16 + uint32_t(d);
        }
        v.type = RegType::DWord;
        // Lowest byte first, the order that dword() reads and RegValue::Number writes.
        v.bytes = std::string{char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char(n >> 24)};
        return true;
    }
    if (rhs.startsWith("hex", Qt::CaseInsensitive)) {
        qsizetype colon = rhs.indexOf(':');
        if (colon < 0) return p.Fail("bad hex value");
        const QString kind = rhs.mid(3, colon - 3);
        // Plain "hex:" is Binary; a number in brackets replaces it.
        uint32_t type = uint32_t(RegType::Binary);
        if (!kind.isEmpty()) {
            // Three characters are the least, as in "(7)", and ten leave eight digits between the
            // brackets, so type cannot overflow.
            if (kind.size() < 3 || kind.front() != '(' || kind.back() != ')' || kind.size() > 10)
                return p.Fail("bad hex type");
            type = 0;
            for (QChar c : kind.mid(1, kind.size() - 2)) {
                int d = 0;
                if (!HexDigit(c, d)) return p.Fail("bad hex type");
                type = type * 16 + uint32_t(d);
            }
        }
        auto bytes = ReadHexList(rhs.mid(colon + 1));
        if (!bytes) return p.Fail("bad hex bytes");
        // A number without a named RegType is kept, and AppendValue writes the same number back,
        // so values of unknown types survive a load and save.
        v.type = RegType(type);
        if (v.type == RegType::String || v.type == RegType::ExpandString) {
            // FromUtf16Z reads whole pairs and would silently drop an odd last byte, so the line
            // is refused instead.
            if (!p.ansi && bytes->size() % 2 != 0) return p.Fail("odd UTF-16 text");
            v.text = p.ansi ? FromAnsiZ(*bytes) : FromUtf16Z(*bytes);
        } else {
            v.bytes.assign(bytes->constData(), size_t(bytes->size()));
        }
        return true;
    }
    return p.Fail("unknown value data");
}

bool ParseValueLine(Parser& p, Key* key, const QString& line) {
    // There is no key before the first key line, nor after a line that removes one.
    if (!key) return p.Fail("value outside a key");
    QString name;
    qsizetype pos = 0;
    if (line.startsWith('@')) {
        // '@' leaves name empty, which is the default value; a quoted empty name means the same.
        pos = 1;
    } else if (line.startsWith('"')) {
        auto n = ReadQuoted(line, pos);
        if (!n) return p.Fail("unterminated value name");
        name = *n;
        if (!ValueNameOk(name)) return p.Fail("NUL in a value name");
    } else {
        return p.Fail("unexpected text");
    }
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos >= line.size() || line[pos] != '=') return p.Fail("missing '='");
    QString rhs = line.mid(pos + 1).trimmed();
    // Hex lists go on over lines that end in '\'.
    if (rhs.startsWith("hex", Qt::CaseInsensitive)) {
        // Moving p.at on consumes the continuation lines, so the main loop of Parse does not meet
        // them as lines of their own. Trimming removes their indent.
        while (rhs.endsWith('\\')) {
            rhs.chop(1);
            if (p.at >= p.lines.size()) return p.Fail("hex list continued past the end of the file");
            rhs += p.lines[p.at++].trimmed();
        }
    }
    Val v;
    v.name = name;
    bool remove = false;
    // The data is parsed in full before the key is touched, so a bad line changes no value.
    if (!ParseData(p, rhs, v, remove)) return false;
    if (Val* old = key->FindVal(name)) {
        if (remove) {
            // old points into the vector's own storage, so its distance from data() is the index
            // to erase.
            key->values.erase(key->values.begin() + (old - key->values.data()));
        } else {
            // When a name comes twice the later data wins, but the first spelling and place stay:
            // "SIZE" after "Size" changes the data of "Size".
            v.name = old->name;
            *old = std::move(v);
        }
    } else if (!remove) {
        key->values.push_back(std::move(v));
    }
    return true;
}

QString RootPath(RegRoot root) { return QString::fromLatin1(kRootNames[int(root)]); }

// For calls that create: a malformed path is an error there, while lookups and deletions treat it
// as something that does not exist.
QStringList PathOrThrow(std::string_view path) {
    auto parts = SplitPath(FromAnsi(path));
    if (!parts) throw RegistryError("Invalid key path: it has an empty level");
    return *parts;
}


} // namespace

// ---- Names -------------------------------------------------------------------------------

std::optional<RegRoot> RegRootFromName(std::string_view name) {
    // Long and short names give the same root: "HKCU" and "HKEY_CURRENT_USER" both match at index
    // 1.
    for (int i = 0; i < 3; ++i)
        if (SameTextAZ(name, kRootNames[i]) || SameTextAZ(name, kRootShort[i])) return RegRoot(i);
    return std::nullopt;
}

std::string RegRootName(RegRoot root) { return kRootNames[int(root)]; }

std::string RegTypeName(RegType type) {
    switch (type) {
    case RegType::None: return "REG_NONE";
    case RegType::String: return "REG_SZ";
    case RegType::ExpandString: return "REG_EXPAND_SZ";
    case RegType::Binary: return "REG_BINARY";
    case RegType::DWord: return "REG_DWORD";
    case RegType::MultiString: return "REG_MULTI_SZ";
    case RegType::QWord: return "REG_QWORD";
    }
    // Reached by types without a name of their own, since the file may carry any number: 0x20
    // gives "REG_0x20". Eight digits at most fit buf with room to spare.
    char buf[24];
    std::snprintf(buf, sizeof buf, "REG_0x%x", unsigned(type));
    return buf;
}

uint32_t RegValue::dword() const {
    // Data of another length also gives 0, so a caller who must tell that from a stored zero has
    // to look at type and size.
    if (data.size() != 4) return 0;
    // Read as unsigned, since a plain char of 0x80 or more could be negative and spill ones into
    // the higher bytes.
    const auto* b = reinterpret_cast<const unsigned char*>(data.data());
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

RegValue RegValue::Text(std::string name, std::string text, RegType type) {
    return RegValue{std::move(name), type, std::move(text)};
}

RegValue RegValue::Number(std::string name, uint32_t n) {
    // 300 is 0x12c and is stored as 2c 01 00 00.
    return RegValue{std::move(name), RegType::DWord,
                    std::string{char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char(n >> 24)}};
}

// ---- RegistryTree ------------------------------------------------------------------------

RegistryTree::RegistryTree() {
    // The three root keys exist from the start, and the other methods use them without testing for
    // null.
    for (int i = 0; i < 3; ++i) {
        roots_[i] = std::make_unique<Key>();
        roots_[i]->name = QString::fromLatin1(kRootNames[i]);
    }
}

// Defaulted here, where Key is a complete type, as destroying a unique_ptr to it requires.
RegistryTree::~RegistryTree() = default;
// Moving takes the roots along and leaves the source with null ones, so a moved-from tree may only
// be assigned to or destroyed.
RegistryTree::RegistryTree(RegistryTree&&) noexcept = default;
RegistryTree& RegistryTree::operator=(RegistryTree&&) noexcept = default;

RegistryTree::RegistryTree(const RegistryTree& other) {
    // A deep copy: a change in one tree does not show in the other.
    for (int i = 0; i < 3; ++i) roots_[i] = other.roots_[i]->Clone();
}

RegistryTree& RegistryTree::operator=(const RegistryTree& other) {
    if (this != &other)
        for (int i = 0; i < 3; ++i) roots_[i] = other.roots_[i]->Clone();
    return *this;
}

// Settles the encoding first, then works through the lines, with current as the key that value
// lines belong to. It is all or nothing: one bad line drops the whole tree. error may be null and
// is written only on failure.
std::optional<RegistryTree> RegistryTree::Parse(std::string_view bytes, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<RegistryTree> {
        if (error) *error = why;
        return std::nullopt;
    };
    QString text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        // After the mark FF FE the text is UTF-16, whose units take two bytes each.
        if (bytes.size() % 2 != 0) return fail("UTF-16 text of odd length");
        std::u16string units((bytes.size() - 2) / 2, u'\0');
        // Copied rather than cast, because the bytes of a string_view need not be aligned for
        // char16_t.
        std::memcpy(units.data(), bytes.data() + 2, units.size() * 2);
        text = QString::fromUtf16(units.data(), qsizetype(units.size()));
    } else {
        std::string_view b = bytes;
        if (b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF") b.remove_prefix(3);
        // The header is looked for in the raw bytes, because it decides how they are to be
        // decoded. The sizeof counts the closing NUL, hence the - 1.
        if (b.substr(0, sizeof kHeader4 - 1) == kHeader4) {
            text = FromAnsi(b);
        } else {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            text = decoder(QByteArrayView(b.data(), qsizetype(b.size())));
            // Without this check bad bytes would turn into replacement characters, and the next
            // save would make that loss permanent.
            if (decoder.hasError()) return fail("the text is not UTF-8");
        }
    }

    RegistryTree tree;
    Parser p;
    p.lines = text.split('\n');
    for (QString& l : p.lines)
        if (l.endsWith('\r')) l.chop(1);

    // The header is the first line that is not blank; a file of blanks is an empty registry.
    while (p.at < p.lines.size() && p.lines[p.at].trimmed().isEmpty()) ++p.at;
    if (p.at == p.lines.size()) return tree;
    const QString header = p.lines[p.at++].trimmed();
    if (header == kHeader4) p.ansi = true;
    else if (header != kHeader5) return fail("line 1: not a registry file (no \"" + std::string(kHeader5) + "\" line)");

    // Adds the line number to why. Errors from ParseValueLine carry theirs already, so they go to
    // fail directly.
    auto failAt = [&](const std::string& why) {
        p.Fail(why);
        return fail(p.error);
    };
    Key* current = nullptr;
    while (p.at < p.lines.size()) {
        // Trimmed before any test, so indented lines are read too; blanks inside quotes are not
        // touched.
        const QString line = p.lines[p.at++].trimmed();
        if (line.isEmpty() || line.startsWith(';')) continue;
        if (line.startsWith('[')) {
            if (!line.endsWith(']')) return failAt("key line without ']'");
            QString path = line.mid(1, line.size() - 2);
            const bool remove = path.startsWith('-');
            if (remove) path.remove(0, 1);
            const qsizetype slash = path.indexOf('\\');
            const QString rootName = slash < 0 ? path : path.left(slash);
            auto root = RegRootFromName(ToAnsi(rootName));
            if (!root) return failAt("unknown root \"" + rootName.toStdString() + "\"");
            // The part from the first '\' on goes to SplitPath, which drops that '\': "HKCU\A\B"
            // gives A and B. Without a '\' the root itself is meant.
            auto parts = SplitPath(slash < 0 ? QString() : path.mid(slash));
            if (!parts) return failAt("empty level in a key path");
            Key* rootKey = tree.roots_[int(*root)].get();
            if (remove) {
                // Values that follow a removal line have no key to go to and are refused.
                current = nullptr;
                // Removing a root is accepted but does nothing, since the roots must stay.
                if (!parts->isEmpty()) {
                    const QString last = parts->takeLast();
                    // Erasing the child frees everything below it; a key that does not exist is
                    // passed over.
                    if (Key* parent = FindKey(rootKey, *parts)) parent->children.erase(last.toCaseFolded());
                }
                continue;
            }
            try {
                // A key that appears twice is found again, so its values are merged.
                current = MakeKey(rootKey, *parts);
            } catch (const RegistryError& e) {
                // A refused key name becomes an ordinary parse error with its line number, as
                // Parse reports by its result.
                return failAt(e.what());
            }
            continue;
        }
        if (!ParseValueLine(p, current, line)) return fail(p.error);
    }
    return tree;
}

// Children go out in folded order and values in stored order, so the same tree gives the same
// text. The output is UTF-8 without a mark under the version 5 header, also for a tree that was
// read from REGEDIT4 text.
std::string RegistryTree::Serialize() const {
    QString out = QString::fromLatin1(kHeader5) + "\r\n\r\n";
    for (int i = 0; i < 3; ++i) AppendKey(out, *roots_[i], RootPath(RegRoot(i)), true);
    const QByteArray utf8 = out.toUtf8();
    return std::string(utf8.constData(), size_t(utf8.size()));
}

std::optional<std::string> RegistryTree::SerializeKey(RegRoot root, std::string_view path) const {
    auto parts = SplitPath(FromAnsi(path));
    if (!parts) return std::nullopt;
    const Key* k = roots_[int(root)].get();
    QString full = RootPath(root);
    for (const QString& part : *parts) {
        k = k->Child(part);
        if (!k) return std::nullopt;
        // Built from the stored names, so the export shows the tree's spelling and not the
        // caller's.
        full += "\\" + k->name;
    }
    QString out = QString::fromLatin1(kHeader5) + "\r\n\r\n";
    // A root asked for by itself is written with its own line so the export names it.
    out += "[" + full + "]\r\n";
    for (const Val& v : k->values) AppendValue(out, v);
    out += "\r\n";
    for (const auto& [folded, child] : k->children) AppendKey(out, *child, full + "\\" + child->name, false);
    const QByteArray utf8 = out.toUtf8();
    return std::string(utf8.constData(), size_t(utf8.size()));
}

bool RegistryTree::KeyExists(RegRoot root, std::string_view path) const {
    auto parts = SplitPath(FromAnsi(path));
    return parts && FindKey(roots_[int(root)].get(), *parts);
}

// A malformed path, a missing key and a missing value all give nothing. An empty name asks for the
// default value.
std::optional<RegValue> RegistryTree::FindValue(RegRoot root, std::string_view path, std::string_view name) const {
    auto parts = SplitPath(FromAnsi(path));
    if (!parts) return std::nullopt;
    Key* k = FindKey(roots_[int(root)].get(), *parts);
    if (!k) return std::nullopt;
    const Val* v = k->FindVal(FromAnsi(name));
    if (!v) return std::nullopt;
    return ToApi(*v);
}

// Creates the missing levels too; a key that exists stays as it is.
void RegistryTree::CreateKey(RegRoot root, std::string_view path) {
    MakeKey(roots_[int(root)].get(), PathOrThrow(path));
}

void RegistryTree::SetValue(RegRoot root, std::string_view path, RegValue value) {
    Val v = FromApi(value);
    // Checked before MakeKey, so a refused name leaves no new key behind.
    CheckValueName(v.name);
    Key* k = MakeKey(roots_[int(root)].get(), PathOrThrow(path));
    if (Val* old = k->FindVal(v.name)) {
        // The value keeps its first spelling and its place among the others.
        v.name = old->name;
        *old = std::move(v);
    } else {
        k->values.push_back(std::move(v));
    }
}

// True only when a value was removed; its key stays, even with no values left.
bool RegistryTree::DeleteValue(RegRoot root, std::string_view path, std::string_view name) {
    auto parts = SplitPath(FromAnsi(path));
    if (!parts) return false;
    Key* k = FindKey(roots_[int(root)].get(), *parts);
    if (!k) return false;
    Val* v = k->FindVal(FromAnsi(name));
    if (!v) return false;
    k->values.erase(k->values.begin() + (v - k->values.data()));
    return true;
}

bool RegistryTree::DeleteKey(RegRoot root, std::string_view path) {
    auto parts = SplitPath(FromAnsi(path));
    // An empty list is the root itself, which cannot be deleted, because roots_ must not hold
    // null.
    if (!parts || parts->isEmpty()) return false;
    const QString last = parts->takeLast();
    Key* parent = FindKey(roots_[int(root)].get(), *parts);
    // erase gives 1 or 0, and the subkeys go with their parent.
    return parent && parent->children.erase(last.toCaseFolded()) > 0;
}

// Names of the direct children only, in folded order. A missing key looks the same as one without
// children; KeyExists tells them apart.
std::vector<std::string> RegistryTree::SubKeys(RegRoot root, std::string_view path) const {
    std::vector<std::string> out;
    auto parts = SplitPath(FromAnsi(path));
    if (!parts) return out;
    if (Key* k = FindKey(roots_[int(root)].get(), *parts))
        for (const auto& [folded, child] : k->children) out.push_back(ToAnsi(child->name));
    return out;
}

std::vector<RegValue> RegistryTree::Values(RegRoot root, std::string_view path) const {
    std::vector<RegValue> out;
    auto parts = SplitPath(FromAnsi(path));
    if (!parts) return out;
    if (Key* k = FindKey(roots_[int(root)].get(), *parts))
        for (const Val& v : k->values) out.push_back(ToApi(v));
    return out;
}

// ---- The file ----------------------------------------------------------------------------

QString DefaultRegistryFile() {
    // An explicit file is taken as given, even when its path is relative.
    const QString explicitFile = qEnvironmentVariable("KORRIX_REGISTRY");
    if (!explicitFile.isEmpty()) return explicitFile;
    // XDG base-directory rules: a relative XDG_CONFIG_HOME is ignored.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config)) config = QDir::homePath() + "/.config";
    return config + "/korrix/registry.reg";
}

namespace {

// The FileLock of "<file>.lock" (platform/filelock.h), held for the lifetime of the
// object; a lock that cannot be taken is the registry's error.
class RegistryLock {
public:
    // The lock is taken while lock_ is initialised, before the body, so only a try around the
    // initialiser can catch its error.
    explicit RegistryLock(const QString& file) try : lock_(file + ".lock") {
    } catch (const FileLockError& e) {
        throw RegistryError("Cannot lock the registry file " + file.toStdString() + ": " + e.what());
    }

private:
    FileLock lock_;
};

// The file's bytes, or nothing when there is no file.
std::optional<QByteArray> ReadBytes(const QString& file) {
    QFile f(file);
    // No file means an empty registry, but a file that cannot be opened throws. Were it taken for
    // empty, the next Update would save over its contents.
    if (!f.exists()) return std::nullopt;
    if (!f.open(QIODevice::ReadOnly))
        throw RegistryError("Cannot read the registry file " + file.toStdString() + ": " + f.errorString().toStdString());
    return f.readAll();
}

std::optional<RegistryTree> ParseBytes(const QByteArray& bytes, std::string* error) {
    return RegistryTree::Parse(std::string_view(bytes.constData(), size_t(bytes.size())), error);
}

void Save(const QString& file, const RegistryTree& tree) {
    const std::string text = tree.Serialize();
    // QSaveFile writes beside the target and puts the new file in its place on commit. A reader
    // without the lock therefore sees the old text or the new one, and a failed save leaves the
    // old file.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
        !out.commit())
        throw RegistryError("Cannot save the registry file " + file.toStdString() + ": " + out.errorString().toStdString());
}

// Renames a file that cannot be parsed to "<file>.damaged-YYYYMMDD-HHMMSS" (with "-2",
// "-3" ... when that name is taken) and says so on stderr, where a user starting the
// program from a terminal sees it. False when the rename failed.
bool MoveAside(const QString& file, const std::string& why) {
    const QString base = file + ".damaged-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    QString aside = base;
    for (int n = 2; QFileInfo::exists(aside); ++n) aside = base + "-" + QString::number(n);
    // QFile::rename does not replace an existing file, so if the name was taken since the test
    // above, this fails and overwrites nothing.
    if (!QFile::rename(file, aside)) return false;
    std::fprintf(stderr, "korrix: el registro %s estaba dañado (%s); se ha guardado como %s y se empieza uno nuevo.\n",
                 qPrintable(file), why.c_str(), qPrintable(aside));
    return true;
}

} // namespace

Registry::Registry(QString file) : file_(std::move(file)) {}

RegistryTree Registry::Load() const {
    // Outside the try below, so a file that cannot be read throws to the caller instead of passing
    // for an empty registry.
    auto bytes = ReadBytes(file_);
    if (!bytes) return RegistryTree();
    if (auto tree = ParseBytes(*bytes, nullptr)) return std::move(*tree);
    // Damaged: look again under the lock, since a writer may just have replaced it.
    try {
        RegistryLock lock(file_);
        // Another process may have replaced the file, or moved it aside, while this one waited for
        // the lock.
        bytes = ReadBytes(file_);
        if (!bytes) return RegistryTree();
        std::string why;
        if (auto tree = ParseBytes(*bytes, &why)) return std::move(*tree);
        // The fresh file is written only once the damaged one has its new name, so the damaged
        // bytes are not overwritten.
        if (MoveAside(file_, why)) Save(file_, RegistryTree());
    } catch (const RegistryError&) {
        // Readers see an empty registry when the damaged file cannot be moved aside or
        // the fresh one written; the next change reports the failure.
    }
    return RegistryTree();
}

// Runs change on the current tree and saves when it returns true. The result is change's own
// answer, also when the file was saved for another reason.
bool Registry::Update(const std::function<bool(RegistryTree&)>& change) {
    const QString folder = QFileInfo(file_).absolutePath();
    // The folder comes first, because the lock file lies in it too.
    if (!QDir().mkpath(folder))
        throw RegistryError("Cannot create the folder of the registry file " + file_.toStdString());
    // Held to the end of the function, across read, change and save. With less, two writers could
    // start from the same text and the later save would lose the other's change.
    RegistryLock lock(file_);
    RegistryTree tree;
    bool fresh = false;
    if (auto bytes = ReadBytes(file_)) {
        std::string why;
        if (auto parsed = ParseBytes(*bytes, &why)) {
            tree = std::move(*parsed);
        } else {
            if (!MoveAside(file_, why))
                throw RegistryError("Cannot move the damaged registry file " + file_.toStdString() + " aside");
            // The damaged file has been moved away, so a new one is written even when change
            // alters nothing.
            fresh = true;
        }
    }
    // If change throws, nothing is saved.
    const bool changed = change(tree);
    if (changed || fresh) Save(file_, tree);
    return changed;
}

// Each of these reads parses the whole file again, and two calls may see different states. Several
// values that must fit together are better read from one tree got from Load.
bool Registry::KeyExists(RegRoot root, std::string_view path) const { return Load().KeyExists(root, path); }

std::optional<RegValue> Registry::ReadValue(RegRoot root, std::string_view path, std::string_view name) const {
    return Load().FindValue(root, path, name);
}

void Registry::CreateKey(RegRoot root, std::string_view path) {
    Update([&](RegistryTree& t) {
        t.CreateKey(root, path);
        return true;
    });
}

void Registry::SetValue(RegRoot root, std::string_view path, RegValue value) {
    Update([&](RegistryTree& t) {
        // The same value again changes nothing: the file is not rewritten (and synced) for it.
        if (const auto old = t.FindValue(root, path, value.name); old && old->type == value.type && old->data == value.data)
            return false;
        // Reached for a new value and for one whose type or data differ. A name that differs only
        // in case counts as the same value.
        t.SetValue(root, path, value);
        return true;
    });
}

void Registry::SetString(RegRoot root, std::string_view path, std::string_view name, std::string_view text) {
    SetValue(root, path, RegValue::Text(std::string(name), std::string(text)));
}

void Registry::SetExpandString(RegRoot root, std::string_view path, std::string_view name, std::string_view text) {
    SetValue(root, path, RegValue::Text(std::string(name), std::string(text), RegType::ExpandString));
}

void Registry::SetDWord(RegRoot root, std::string_view path, std::string_view name, uint32_t number) {
    SetValue(root, path, RegValue::Number(std::string(name), number));
}

bool Registry::DeleteValue(RegRoot root, std::string_view path, std::string_view name) {
    // Nothing to delete: leave the file, its folder and the lock file alone.
    if (!Load().FindValue(root, path, name)) return false;
    // The value is looked up again under the lock, so if another process deleted it meanwhile the
    // answer is false and nothing is saved.
    return Update([&](RegistryTree& t) { return t.DeleteValue(root, path, name); });
}

bool Registry::DeleteKey(RegRoot root, std::string_view path) {
    // Tested before Update for the same reason as in DeleteValue: Update would create the folder
    // and take the lock even with nothing to delete.
    if (!Load().KeyExists(root, path)) return false;
    return Update([&](RegistryTree& t) { return t.DeleteKey(root, path); });
}

std::vector<std::string> Registry::SubKeys(RegRoot root, std::string_view path) const {
    return Load().SubKeys(root, path);
}

std::vector<RegValue> Registry::Values(RegRoot root, std::string_view path) const {
    return Load().Values(root, path);
}

// The text is made anew from the tree, so comments and layout of the file are not in it. Without a
// file it is the header alone.
std::string Registry::Export() const { return Load().Serialize(); }

} // namespace platform
