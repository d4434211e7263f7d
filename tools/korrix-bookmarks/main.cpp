// korrix-bookmarks: one subcommand per run, chosen from the table below.
#include "BookmarkCommands.h"

#include "cab/CabWriter.h"
#include "platform/paths.h"

#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <exception>

using namespace bookmark_tool;

namespace {

// pack DIR NAME OUT.twb: the folder's record and blob files (found case-blind) in one
// MSZIP cabinet, under their names on disk, for tessaro to install.
int RunPack(const QStringList& args) {
    if (args.size() != 3) throw UsageError("faltan o sobran argumentos");
    // NAME is joined to DIR below, so it must pass as a plain name before a path is built from it.
    if (!platform::IsPlainName(args[1])) throw UsageError("NAME no es un nombre de carpeta");
    cab::CabWriter writer;
    // Both files must exist. A missing one throws inside the loop, so Write is reached only with
    // the pair complete; for NAME viajes that is viajes.dbb and viajes.mbb.
    for (const char* suffix : {".dbb", ".mbb"}) {
        const QString path = platform::ResolveCaseBlind(platform::JoinPath(args[0], args[1] + suffix));
        if (!QFileInfo(path).isFile()) throw ToolError(("no existe " + path).toStdString());
        writer.Add(path, QFileInfo(path).fileName());
    }
    writer.Write(args[2]);
    return 0;
}

// Both the dispatch in main and PrintUsage walk this table, so one new row makes a command
// reachable and listed. The values follow the field order of Command.
const Command kCommands[] = {
    {"list", "DIR NAME", "lista los bookmarks de la carpeta", RunList},
    {"add", "DIR NAME --description D --address A [--notes FILE] [--picture FILE.jpg] [--checked]",
     "añade un bookmark en su sitio y escribe su índice", RunAdd},
    {"describe", "DIR NAME INDEX TEXT", "cambia la descripción y escribe el nuevo índice", RunDescribe},
    {"remove", "DIR NAME INDEX", "elimina un bookmark", RunRemove},
    {"notes", "DIR NAME INDEX FILE|-", "escribe las anotaciones de un bookmark", RunNotes},
    {"picture", "DIR NAME INDEX OUT.jpg", "escribe la imagen de un bookmark", RunPicture},
    {"compact", "DIR NAME", "compacta la carpeta", RunCompact},
    {"folders", "DIR", "lista las carpetas (sin tocar el contador de cambios)", RunFolders},
    {"pack", "DIR NAME OUT.twb", "empaqueta la carpeta (.dbb y .mbb) para tessaro", RunPack},
    {"import", "DIR FILE", "importa un archivo de favoritos de otro navegador (formato Netscape)", RunImport},
    {"export", "DIR FILE [FOLDER...]", "exporta las carpetas (todas, o las nombradas) en formato Netscape", RunExport},
    {"publish", "[--dry-run] BOOKMARKS OUT [FOLDER...]",
     "escribe en OUT los paquetes de las carpetas y uploads.cfg para un servidor de actualizaciones", RunPublish},
};

// The caller picks the stream: standard output when help was asked for, standard error when the
// command line was wrong.
void PrintUsage(std::FILE* to) {
    std::fprintf(to, "Uso: korrix-bookmarks ORDEN ARGUMENTOS\n");
    for (const Command& c : kCommands) std::fprintf(to, "  %s %s\n      %s\n", c.name, c.usage, c.help);
}

} // namespace

// Exit codes: 2 for a missing or unknown command and for UsageError, 1 for other exceptions
// derived from std::exception, else what the command's run returns.
int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        PrintUsage(stdout);
        return 0;
    }
    for (const Command& c : kCommands) {
        if (std::strcmp(argv[1], c.name) != 0) continue;
        QStringList args;
        // argv[2] is the first argument after the command name, so "list DIR NAME" hands over DIR
        // and NAME.
        for (int k = 2; k < argc; ++k) args << QString::fromUtf8(argv[k]);
        // UsageError also derives from std::exception, so its handler has to come first; in the
        // other order bad usage would exit with 1 and show no usage line.
        try {
            return c.run(args);
        } catch (const UsageError& e) {
            std::fprintf(stderr, "korrix-bookmarks %s: %s\nUso: korrix-bookmarks %s %s\n", c.name, e.what(), c.name,
                         c.usage);
            return 2;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "korrix-bookmarks %s: %s\n", c.name, e.what());
            return 1;
        }
    }
    // Reached only when no row matched, since a match leaves main from inside the loop.
    std::fprintf(stderr, "korrix-bookmarks: orden desconocida \"%s\"\n", argv[1]);
    PrintUsage(stderr);
    return 2;
}
