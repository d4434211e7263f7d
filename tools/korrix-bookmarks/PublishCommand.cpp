/*
 * Turns the arguments of publish into one PublishFolders call and prints its report as
 * tab-separated UTF-8 lines: folders first, then withdrawn packages, then the list. Printing
 * starts only after that call returns, so when it throws nothing reaches standard output from
 * here.
 */
#include "BookmarkCommands.h"

#include "updates/UpdatePublishing.h"

#include <cstdio>
#include <string>

namespace bookmark_tool {

namespace {

void Line(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    std::fputc('\n', stdout);
}

} // namespace

int RunPublish(const QStringList& args) {
    QStringList rest;
    bool dryRun = false;
    for (const QString& a : args) {
        // The flag counts wherever it stands among the arguments, before or after the two folders.
        if (a == QLatin1String("--dry-run")) dryRun = true;
        else if (a.startsWith(QLatin1String("--"))) throw UsageError("opción desconocida: " + a.toStdString());
        else rest << a;
    }
    if (rest.size() < 2) throw UsageError("faltan BOOKMARKS y OUT");
    // With exactly two positionals mid(2) is empty, which asks for all folders.
    const TPublishReport report = PublishFolders(rest[0], rest[1], rest.mid(2), dryRun);
    for (const TPublishedFolder& f : report.Folders)
        Line((f.Made ? QStringLiteral("nuevo\t") : QStringLiteral("igual\t")) + f.Package + QLatin1Char('\t') + f.Folder);
    for (const QString& name : report.Withdrawn)
        Line(QStringLiteral("retirado\t") + name +
             (report.Removed.contains(name) ? QStringLiteral("\tborrado") : QStringLiteral("\tse queda")));
    Line(QStringLiteral("lista\tuploads.cfg\t") + (report.ListChanged ? QStringLiteral("nueva") : QStringLiteral("igual")));
    if (dryRun) Line(QStringLiteral("prueba: no se ha escrito nada"));
    return 0;
}

} // namespace bookmark_tool
