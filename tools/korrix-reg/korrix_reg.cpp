// korrix-reg: reads and changes Korrix's registry file with the command syntax of the
// Windows "reg" tool. Exit status 0 on success, 1 on any failure (a key or value that does
// not exist, a syntax error, a file that cannot be written).
#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/text.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

using platform::RegRoot;
using platform::RegType;
using platform::RegValue;

namespace {

const char kUsage[] =
    "Uso:\n"
    "  korrix-reg query CLAVE [/v NOMBRE | /ve] [/s]\n"
    "  korrix-reg add CLAVE [/v NOMBRE | /ve] [/t REG_SZ|REG_EXPAND_SZ|REG_DWORD] [/d DATOS] [/f]\n"
    "  korrix-reg delete CLAVE [/v NOMBRE | /ve | /va] [/f]\n"
    "  korrix-reg export [CLAVE] ARCHIVO [/y]\n"
    "\n"
    "CLAVE empieza por HKCR, HKCU o HKLM (o HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,\n"
    "HKEY_LOCAL_MACHINE), seguida de los niveles separados por \\.\n"
    "  /v NOMBRE  el valor NOMBRE de la clave     /ve  el valor predeterminado\n"
    "  /va        todos los valores de la clave   /s   también las subclaves\n"
    "  /t TIPO    tipo del valor (REG_SZ si falta) /d DATOS  datos del valor\n"
    "  /f         sin preguntar                    /y   sobrescribe ARCHIVO sin preguntar\n"
    "REG_DWORD admite un número decimal o hexadecimal con 0x.\n"
    "\n"
    "El registro es el archivo $KORRIX_REGISTRY, o si no $XDG_CONFIG_HOME/korrix/registry.reg,\n"
    "o si no ~/.config/korrix/registry.reg.\n";

const char kNotFound[] = "ERROR: el sistema no pudo encontrar la clave o el valor del Registro especificados.";
const char kDone[] = "La operación se completó correctamente.";
const char kCancelled[] = "La operación fue cancelada por el usuario.";
const char kDefaultName[] = "(Predeterminado)";

// Thrown for syntax errors and caught in main, which adds a pointer to the help. It is not a
// std::exception, so it needs a handler of its own. Other refusals are returned through Fail; both
// ways end with status 1.
struct UsageError {
    std::string message;
};

int Fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
}

// Texts of the registry are Windows-1252; the terminal speaks UTF-8.
std::string Out(std::string_view ansi) { return platform::FromAnsi(ansi).toStdString(); }
// Switch values and the keys of query, add and delete pass through here, so they reach the
// registry calls in its own encoding.
std::string In(const char* arg) { return platform::ToAnsi(QString::fromLocal8Bit(arg)); }

// An empty path means the root key itself; Delete relies on this to refuse removing a root.
struct KeyArg {
    RegRoot root;
    std::string path;  // Windows-1252, '\' between levels
    std::string shown; // the long form for output
};

// Splits at the first backslash: "HKCU\Software\Korrix\" gives the root HKCU and the path
// "Software\Korrix", as closing backslashes are dropped. An unknown root name gives nullopt.
std::optional<KeyArg> ParseKey(const std::string& text) {
    const size_t slash = text.find('\\');
    // Without a backslash, slash is npos and substr takes the whole text, so a bare "HKCU" is
    // accepted as the root.
    auto root = platform::RegRootFromName(text.substr(0, slash));
    if (!root) return std::nullopt;
    KeyArg k{*root, slash == std::string::npos ? std::string() : text.substr(slash + 1), {}};
    while (!k.path.empty() && k.path.back() == '\\') k.path.pop_back();
    k.shown = platform::RegRootName(*root) + (k.path.empty() ? "" : "\\" + k.path);
    return k;
}

// Asks on standard output and takes everything but a clear yes as no. End of input also counts as
// no, so a script with no input must pass /f or /y to get past a question.
bool Confirm(const std::string& question) {
    std::printf("%s (S/N) ", question.c_str());
    // The prompt has no line end, so it may stay in the buffer while getline waits unless it is
    // flushed.
    std::fflush(stdout);
    std::string answer;
    if (!std::getline(std::cin, answer)) {
        std::printf("\n");
        return false;
    }
    const QString a = QString::fromStdString(answer).trimmed().toLower();
    return a == "s" || a == "si" || a == QString::fromUtf8("sí") || a == "y" || a == "yes";
}

// The switches after the key, each known switch at most once.
struct Switches {
    // These are optional so that an absent switch differs from an empty value: /v "" names the
    // value with the empty name, while no /v leaves v unset.
    std::optional<std::string> v, t, d;
    bool ve = false, va = false, s = false, f = false, y = false;
    std::vector<std::string> positional;
};

// Sorts the arguments from index from onwards into switches and positional ones. The names in
// allowed need a space on both sides, as in " v ve s ", because the search is for " name ";
// without them "v" could match inside "ve".
Switches ParseSwitches(int argc, char** argv, int from, const std::string& allowed) {
    Switches sw;
    auto once = [](bool& seen) {
        if (seen) throw UsageError{"ERROR: sintaxis no válida (opción repetida)."};
        seen = true;
    };
    bool seenV = false, seenT = false, seenD = false;
    for (int i = from; i < argc; ++i) {
        const std::string a = argv[i];
        // A lone "/" or "-" leaves name empty and so becomes positional. An empty argument does
        // too, since a[0] of an empty std::string is the null character.
        const std::string name = a.size() >= 2 ? platform::LowerAZ(a.substr(1)) : std::string();
        // Only the switches of the tool count as switches: "/tmp/x.reg" is a file name.
        const bool isSwitch = (a[0] == '/' || a[0] == '-') && !name.empty() &&
                              std::string(" v ve va s t d f y ").find(" " + name + " ") != std::string::npos;
        if (!isSwitch) {
            sw.positional.push_back(a);
            continue;
        }
        // A switch that the tool knows but this command does not take is an error and not a
        // positional argument: /s with add stops here.
        if (allowed.find(" " + name + " ") == std::string::npos)
            throw UsageError{"ERROR: sintaxis no válida (" + a + " no vale para esta orden)."};
        // Takes the next argument whatever it looks like, so "/d /f" stores "/f" as the data. The
        // ++i keeps the loop from reading that argument again as a switch.
        auto takeArg = [&](std::optional<std::string>& slot, bool& seen) {
            once(seen);
            if (i + 1 >= argc) throw UsageError{"ERROR: sintaxis no válida (" + a + " necesita un argumento)."};
            slot = In(argv[++i]);
        };
        if (name == "v") takeArg(sw.v, seenV);
        else if (name == "t") takeArg(sw.t, seenT);
        else if (name == "d") takeArg(sw.d, seenD);
        else if (name == "ve") once(sw.ve);
        else if (name == "va") once(sw.va);
        else if (name == "s") once(sw.s);
        else if (name == "f") once(sw.f);
        else if (name == "y") once(sw.y);
    }
    // Each one selects a different target, so at most one may be present. Query, Add and Delete
    // rely on this when they test sw.ve before sw.v.
    if (int(bool(sw.v)) + int(sw.ve) + int(sw.va) > 1)
        throw UsageError{"ERROR: sintaxis no válida (/v, /ve y /va se excluyen)."};
    return sw;
}

// The loop variable is unsigned so that a byte above 0x7F cannot give a negative index into
// digits. Byte 0x2F gives "2F".
std::string HexBytes(const std::string& bytes) {
    std::string out;
    static const char digits[] = "0123456789ABCDEF";
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Formats the data by type. Numbers whose data has the wrong length, and types without a case of
// their own, are shown as plain hex bytes.
std::string ShowData(const RegValue& v) {
    char buf[32];
    switch (v.type) {
    case RegType::String:
    case RegType::ExpandString:
        return Out(v.data);
    case RegType::DWord:
        if (v.data.size() == 4) {
            std::snprintf(buf, sizeof buf, "0x%x", v.dword());
            return buf;
        }
        return HexBytes(v.data);
    case RegType::QWord:
        if (v.data.size() == 8) {
            unsigned long long n = 0;
            // The lowest byte is stored first, so the loop starts at the last: bytes 01 02
            // followed by six zeros give 0x201.
            for (int i = 7; i >= 0; --i) n = n << 8 | static_cast<unsigned char>(v.data[size_t(i)]);
            std::snprintf(buf, sizeof buf, "0x%llx", n);
            return buf;
        }
        return HexBytes(v.data);
    case RegType::MultiString: {
        QString s;
        // Joins each pair of bytes, low byte first, into one UTF-16 unit: 41 00 becomes "A". The
        // bound i + 1 leaves out an odd byte at the end instead of reading past the data.
        for (size_t i = 0; i + 1 < v.data.size(); i += 2)
            s += QChar(char16_t(static_cast<unsigned char>(v.data[i]) | static_cast<unsigned char>(v.data[i + 1]) << 8));
        while (s.endsWith(QChar(0))) s.chop(1);
        // The closing nulls are already gone, so the ones left lie inside the list and are shown
        // as \0: "a", null, "b", null, null prints as a\0b.
        s.replace(QChar(0), QStringLiteral("\\0"));
        return s.toStdString();
    }
    default:
        return HexBytes(v.data);
    }
}

void PrintValue(const RegValue& v) {
    std::printf("    %s    %s    %s\n", v.name.empty() ? kDefaultName : Out(v.name).c_str(),
                platform::RegTypeName(v.type).c_str(), ShowData(v).c_str());
}

// A path must not begin with a backslash, so a sub-key directly under a root is its name alone.
std::string Join(const std::string& path, const std::string& name) { return path.empty() ? name : path + "\\" + name; }

// Prints the key and its values (all, or only the one named), then its sub-keys: as
// names when not recursing, as blocks of their own when recursing. Returns how many
// blocks were printed.
int QueryKey(const platform::RegistryTree& tree, RegRoot root, const std::string& path,
             const std::optional<std::string>& only, bool recurse) {
    const std::string shown = platform::RegRootName(root) + (path.empty() ? "" : "\\" + path);
    int printed = 0;
    std::vector<RegValue> values = tree.Values(root, path);
    if (only) {
        // Names are compared without regard to case, after conversion so that accented letters
        // fold too. An empty name in only matches the default value.
        std::vector<RegValue> match;
        for (const RegValue& v : values)
            if (platform::FromAnsi(v.name).compare(platform::FromAnsi(*only), Qt::CaseInsensitive) == 0)
                match.push_back(v);
        values = match;
    }
    const std::vector<std::string> subkeys = tree.SubKeys(root, path);
    // When a named value is absent the key prints no block and is not counted, though its sub-keys
    // are still searched when recursing. A total of 0 is how Query learns that nothing matched.
    if (!only || !values.empty()) {
        std::printf("\n%s\n", Out(shown).c_str());
        for (const RegValue& v : values) PrintValue(v);
        ++printed;
        // Sub-key names are listed only for a plain query: recursion prints them as blocks, and a
        // query for one value leaves them out.
        if (!recurse && !only && !subkeys.empty()) {
            if (!values.empty()) std::printf("\n");
            for (const std::string& k : subkeys) std::printf("%s\n", Out(shown + "\\" + k).c_str());
        }
    }
    if (recurse)
        for (const std::string& k : subkeys) printed += QueryKey(tree, root, Join(path, k), only, true);
    return printed;
}

int Query(int argc, char** argv) {
    if (argc < 3) throw UsageError{"ERROR: sintaxis no válida (falta la clave)."};
    auto key = ParseKey(In(argv[2]));
    if (!key) return Fail("ERROR: clave no válida.");
    Switches sw = ParseSwitches(argc, argv, 3, " v ve s ");
    if (!sw.positional.empty())
        throw UsageError{"ERROR: sintaxis no válida (argumento de más: " + sw.positional[0] + ")."};
    const platform::RegistryTree tree = platform::Registry().Load();
    if (!tree.KeyExists(key->root, key->path)) return Fail(kNotFound);
    // /ve becomes a search for the empty name; without /ve or /v, only stays unset and all values
    // are shown.
    std::optional<std::string> only = sw.ve ? std::optional<std::string>("") : sw.v;
    if (QueryKey(tree, key->root, key->path, only, sw.s) == 0) return Fail(kNotFound);
    std::printf("\n");
    return 0;
}

// Reads a decimal number, or a hexadecimal one after 0x, and gives nullopt for anything else,
// signs and spaces included. Empty text counts as 0, so add with REG_DWORD and no /d stores 0.
std::optional<uint32_t> ParseDWord(const std::string& text) {
    if (text.empty()) return 0u;
    // Needs more than two characters, so "0x" alone is read as decimal and refused at the x.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    // The length limit keeps n far from overflowing 64 bits, as ten decimal digits reach
    // 9999999999 at most. Leading zeros count towards it.
    if (digits.empty() || digits.size() > (hex ? 8u : 10u)) return std::nullopt;
    unsigned long long n = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        n = n * (hex ? 16 : 10) + unsigned(d);
    }
    // Only decimal input can get here too large: 4294967295 passes and 4294967296 does not, while
    // eight hexadecimal digits always fit.
    if (n > 0xFFFFFFFFull) return std::nullopt;
    return uint32_t(n);
}

int Add(int argc, char** argv) {
    if (argc < 3) throw UsageError{"ERROR: sintaxis no válida (falta la clave)."};
    auto key = ParseKey(In(argv[2]));
    if (!key) return Fail("ERROR: clave no válida.");
    Switches sw = ParseSwitches(argc, argv, 3, " v ve t d f ");
    if (!sw.positional.empty())
        throw UsageError{"ERROR: sintaxis no válida (argumento de más: " + sw.positional[0] + ")."};
    platform::Registry reg;
    // With no value named, the command just creates the key; /t and /d would have nothing to apply
    // to, so they are refused.
    if (!sw.v && !sw.ve) {
        if (sw.t || sw.d) throw UsageError{"ERROR: sintaxis no válida (/t y /d piden /v o /ve)."};
        reg.CreateKey(key->root, key->path);
        std::printf("%s\n", kDone);
        return 0;
    }
    // The default value is the one with the empty name, so /ve and /v "" lead to the same value.
    const std::string name = sw.ve ? std::string() : *sw.v;
    const std::string type = platform::LowerAZ(sw.t.value_or("REG_SZ"));
    RegValue value;
    if (type == "reg_sz") {
        value = RegValue::Text(name, sw.d.value_or(""));
    } else if (type == "reg_expand_sz") {
        value = RegValue::Text(name, sw.d.value_or(""), RegType::ExpandString);
    } else if (type == "reg_dword") {
        auto n = ParseDWord(sw.d.value_or(""));
        if (!n) return Fail("ERROR: datos no válidos para REG_DWORD (un número de 0 a 4294967295, o 0x y hasta 8 cifras hexadecimales).");
        value = RegValue::Number(name, *n);
    } else {
        return Fail("ERROR: tipo no válido; se admiten REG_SZ, REG_EXPAND_SZ y REG_DWORD.");
    }
    // Asked only when the value exists and /f is absent. Type and data have been checked by now,
    // so bad data is refused without a question.
    if (!sw.f && reg.ReadValue(key->root, key->path, name) &&
        !Confirm("El valor " + (name.empty() ? std::string(kDefaultName) : Out(name)) + " ya existe. ¿Desea sobrescribirlo?"))
        return Fail(kCancelled);
    reg.SetValue(key->root, key->path, value);
    std::printf("%s\n", kDone);
    return 0;
}

int Delete(int argc, char** argv) {
    if (argc < 3) throw UsageError{"ERROR: sintaxis no válida (falta la clave)."};
    auto key = ParseKey(In(argv[2]));
    if (!key) return Fail("ERROR: clave no válida.");
    Switches sw = ParseSwitches(argc, argv, 3, " v ve va f ");
    if (!sw.positional.empty())
        throw UsageError{"ERROR: sintaxis no válida (argumento de más: " + sw.positional[0] + ")."};
    platform::Registry reg;
    if (!reg.KeyExists(key->root, key->path)) return Fail(kNotFound);
    if (sw.va) {
        if (!sw.f && !Confirm("¿Eliminar definitivamente todos los valores de la clave " + Out(key->shown) + "?"))
            return Fail(kCancelled);
        // All the values go in one Update. The |= calls DeleteValue for every value, where ||
        // would stop calling it after the first success. The result tells Update whether anything
        // was deleted.
        reg.Update([&](platform::RegistryTree& t) {
            bool any = false;
            for (const RegValue& v : t.Values(key->root, key->path)) any |= t.DeleteValue(key->root, key->path, v.name);
            return any;
        });
    } else if (sw.v || sw.ve) {
        const std::string name = sw.ve ? std::string() : *sw.v;
        // Looked up before the question, so nobody is asked about a value that is not there. The
        // result of DeleteValue is still tested, since the value may go while the question waits.
        if (!reg.ReadValue(key->root, key->path, name)) return Fail(kNotFound);
        if (!sw.f && !Confirm("¿Eliminar definitivamente el valor del Registro " +
                              (name.empty() ? std::string(kDefaultName) : Out(name)) + "?"))
            return Fail(kCancelled);
        if (!reg.DeleteValue(key->root, key->path, name)) return Fail(kNotFound);
    } else {
        // Applies to removing the key itself; the values of a root can still be deleted with /v,
        // /ve or /va. ParseKey drops closing backslashes, so "HKLM\" is refused here as well.
        if (key->path.empty()) return Fail("ERROR: no se puede eliminar una clave raíz.");
        if (!sw.f && !Confirm("¿Eliminar definitivamente la clave del Registro " + Out(key->shown) + "?"))
            return Fail(kCancelled);
        if (!reg.DeleteKey(key->root, key->path)) return Fail(kNotFound);
    }
    std::printf("%s\n", kDone);
    return 0;
}

int Export(int argc, char** argv) {
    // Starts at 2, not 3, because the key is optional here and arrives as a positional argument.
    Switches sw = ParseSwitches(argc, argv, 2, " y ");
    if (sw.positional.empty() || sw.positional.size() > 2)
        throw UsageError{"ERROR: sintaxis no válida (export [CLAVE] ARCHIVO)."};
    // The file is the last positional argument in both forms, with or without a key before it.
    const QString file = QString::fromLocal8Bit(sw.positional.back().c_str());
    const platform::RegistryTree tree = platform::Registry().Load();
    std::string text;
    if (sw.positional.size() == 2) {
        // Positional arguments are kept as typed, unlike switch values, so the key gets the same
        // conversion here that In makes elsewhere.
        auto key = ParseKey(platform::ToAnsi(QString::fromLocal8Bit(sw.positional[0].c_str())));
        if (!key) return Fail("ERROR: clave no válida.");
        auto part = tree.SerializeKey(key->root, key->path);
        if (!part) return Fail(kNotFound);
        text = *part;
    } else {
        text = tree.Serialize();
    }
    // By now the text is ready and the key has been found, so a wrong key is reported before any
    // question about the file.
    if (QFileInfo::exists(file) && !sw.y && !Confirm("El archivo ya existe. ¿Desea sobrescribirlo?"))
        return Fail(kCancelled);
    // The target is replaced only at commit, so a failed write keeps the file that was there.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
        !out.commit())
        return Fail("ERROR: no se pudo escribir " + file.toStdString() + ": " + out.errorString().toStdString());
    std::printf("%s\n", kDone);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "ERROR: sintaxis no válida.\n%s", kUsage);
        return 1;
    }
    // Lowercased so that QUERY and query are the same command, as they are for the Windows tool.
    const std::string command = platform::LowerAZ(argv[1]);
    if (command == "/?" || command == "-?" || command == "-h" || command == "--help") {
        std::printf("%s", kUsage);
        return 0;
    }
    try {
        if (command == "query") return Query(argc, argv);
        if (command == "add") return Add(argc, argv);
        if (command == "delete") return Delete(argc, argv);
        if (command == "export") return Export(argc, argv);
        // Thrown inside the try so that an unknown command gets the same message form and help
        // pointer as the syntax errors of the commands.
        throw UsageError{"ERROR: sintaxis no válida (orden desconocida " + std::string(argv[1]) + ")."};
    } catch (const UsageError& e) {
        std::fprintf(stderr, "%s\nEscriba \"korrix-reg /?\" para ver la sintaxis.\n", e.message.c_str());
        return 1;
    } catch (const platform::KorrixError& e) {
        return Fail(std::string("ERROR: ") + e.what());
    }
}
