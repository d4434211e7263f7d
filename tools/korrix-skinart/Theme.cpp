/*
 * Parses a theme text into a Theme in one pass and hands it back only when complete. Each line is
 * handled by the section header above it, so a value before the first header is refused. Malformed
 * lines fail at once with their own line number, while required values are tested after the loop.
 * The lookups read the filled maps later: a missing colour throws, a missing decoration gives an
 * empty or fallback value.
 */
#include "Theme.h"

#include <QFile>
#include <QRegularExpression>
#include <stdexcept>

namespace skinart {

namespace {

// Ends the whole load: LoadTheme doesn't catch this exception, so a partly filled Theme never
// reaches the caller.
[[noreturn]] void Fail(const QString& path, int line, const QString& why) {
    throw std::runtime_error(QStringLiteral("%1:%2: %3").arg(path).arg(line).arg(why).toStdString());
}

// The pattern takes digits only, so a sign or a space is refused. A zero such as "0x40" passes
// here and is caught by the isEmpty test at the end of LoadTheme.
QSize ParseSize(const QString& path, int line, const QString& v) {
    static const QRegularExpression re(QStringLiteral("^(\\d+)x(\\d+)$"));
    const auto m = re.match(v);
    if (!m.hasMatch()) Fail(path, line, QStringLiteral("expected WxH, got \"%1\"").arg(v));
    return {m.captured(1).toInt(), m.captured(2).toInt()};
}

// Left and top may be negative, width and height may not. "10,-4,38,38*home" gives a 38 x 38
// rectangle at (10,-4) with the link "home"; without the star the link stays empty.
Place ParsePlace(const QString& path, int line, const QString& v) {
    static const QRegularExpression re(QStringLiteral("^(-?\\d+),(-?\\d+),(\\d+),(\\d+)(?:\\*(.+))?$"));
    const auto m = re.match(v);
    if (!m.hasMatch()) Fail(path, line, QStringLiteral("expected left,top,width,height[*link], got \"%1\"").arg(v));
    Place p;
    p.rect = QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    p.link = m.captured(5);
    if (p.rect.width() == 0 || p.rect.height() == 0) Fail(path, line, QStringLiteral("empty rectangle"));
    return p;
}

} // namespace

QColor Theme::color(const QString& key) const {
    auto it = colors.find(key);
    if (it == colors.end()) throw std::runtime_error(("theme " + name + " has no colour " + key).toStdString());
    return *it;
}

// A missing key yields an empty string, which splits into one field and so fails the count of
// four. A field that is no number becomes 0.
QRect Theme::decorRect(const QString& key) const {
    const QStringList v = decor.value(key).split(QLatin1Char(','));
    if (v.size() != 4) return {};
    return QRect(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt());
}

// An empty string and plain text both fail toInt, so either one gives the fallback.
int Theme::decorInt(const QString& key, int fallback) const {
    bool ok = false;
    const int v = decor.value(key).toInt(&ok);
    return ok ? v : fallback;
}

Theme LoadTheme(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(("cannot read " + path).toStdString());
    Theme t;
    QString section;
    int lineNo = 0;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        ++lineNo;
        line = line.trimmed();
        // Only the start of the line marks a comment, so a colour value like "#102030" after the
        // equals sign is kept whole.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';'))) continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            static const QStringList known = {"Skin", "Colors", "Sizes", "Address", "Layout", "Book", "Decor"};
            if (!known.contains(section)) Fail(path, lineNo, "unknown section " + section);
            continue;
        }
        // The first equals sign splits the line, so a value may hold more of them. An index of -1
        // means no sign at all, and 0 means an empty key.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || section.isEmpty()) Fail(path, lineNo, "expected key=value inside a section");
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (section == "Skin") {
            if (key == "Name") t.name = value;
            else if (key == "Title") t.title = value;
            else if (key == "Style") t.style = value;
            else if (key == "Quality") {
                bool ok = false;
                t.quality = value.toInt(&ok);
                if (!ok || t.quality < 1 || t.quality > 100) Fail(path, lineNo, "quality must be 1..100");
            } else Fail(path, lineNo, "unknown key " + key);
        } else if (section == "Colors") {
            const QColor c = QColor::fromString(value);
            if (!c.isValid()) Fail(path, lineNo, "not a colour: " + value);
            t.colors.insert(key, c);
        } else if (section == "Sizes") {
            const QSize s = ParseSize(path, lineNo, value);
            if (key == "Top") t.top = s;
            else if (key == "Bottom") t.bottom = s;
            else if (key == "Side") t.side = s;
            else if (key == "Logo") t.logo = s;
            else if (key == "Book") t.book = s;
            else Fail(path, lineNo, "unknown size " + key);
        } else if (section == "Address") {
            if (key != "Rect") Fail(path, lineNo, "unknown key " + key);
            t.address = ParsePlace(path, lineNo, value).rect;
        } else if (section == "Decor") {
            t.decor.insert(key, value);
        } else if (section == "Layout" || section == "Book") {
            // Map and order list are picked by the same test and filled together, so each key in
            // the list has its place in the map.
            auto& map = section == "Layout" ? t.layout : t.bookLayout;
            auto& order = section == "Layout" ? t.layoutOrder : t.bookOrder;
            // A second insert would replace the place but list its key twice.
            if (map.contains(key)) Fail(path, lineNo, "duplicate place " + key);
            map.insert(key, ParsePlace(path, lineNo, value));
            order << key;
        }
    }
    // From here lineNo is the number of the last line, so a missing value is reported at the end
    // of the file.
    if (t.name.isEmpty() || t.title.isEmpty()) Fail(path, lineNo, "[Skin] needs Name and Title");
    if (t.style != "graphite" && t.style != "aqua") Fail(path, lineNo, "Style must be graphite or aqua");
    // A size that was never set is negative, and isEmpty catches that as well as a zero side.
    for (const QSize* s : {&t.top, &t.bottom, &t.side, &t.logo, &t.book})
        if (s->isEmpty()) Fail(path, lineNo, "[Sizes] needs Top, Bottom, Side, Logo and Book");
    if (t.address.isEmpty()) Fail(path, lineNo, "[Address] needs Rect");
    return t;
}

} // namespace skinart
