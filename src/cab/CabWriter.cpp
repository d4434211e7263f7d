/*
 * Collects disk files with their cabinet names and writes them as one MSZIP cabinet through
 * libgcab. Add only records a pair; Write checks each input, fills one folder, builds the whole
 * cabinet in memory and then saves it through QSaveFile. Ref holds the GLib objects, so they are
 * released on every way out, including the exception Fail throws.
 */
#include "cab/CabWriter.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>
// Qt defines "signals" as a keyword; GLib uses it as a field name.
#pragma push_macro("signals")
#undef signals
#include <libgcab.h>
#pragma pop_macro("signals")

namespace cab {
namespace {

// Owns one GObject reference.
template <typename T>
struct Ref {
    T* p = nullptr;
    explicit Ref(T* q) : p(q) {}
    ~Ref() {
        if (p) g_object_unref(p);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
};

// Takes over error: its message is appended after ": " and it is freed before the throw, so a
// caller must not touch it again. With a null error the text is what alone.
[[noreturn]] void Fail(const QString& what, GError* error) {
    QString text = what;
    if (error) {
        text += QStringLiteral(": ") + QString::fromUtf8(error->message);
        g_error_free(error);
    }
    throw CabWriteError(text.toStdString());
}

} // namespace

// Nothing is checked here: a missing file or an unusable name comes to light only in Write.
void CabWriter::Add(const QString& diskPath, const QString& nameInCabinet) {
    QString name = nameInCabinet;
    name.replace('/', '\\');
    items_.push_back({diskPath, name});
}

void CabWriter::Write(const QString& outPath) const {
    Ref<GCabCabinet> cabinet(gcab_cabinet_new());
    Ref<GCabFolder> folder(gcab_folder_new(GCAB_COMPRESSION_MSZIP));
    for (const Item& item : items_) {
        const QFileInfo info(item.diskPath);
        if (!info.isFile()) Fail(QStringLiteral("Cannot read %1").arg(item.diskPath), nullptr);
        // The limit counts UTF-8 bytes, not characters: 128 letters "é" take 256 bytes and are
        // refused.
        if (item.name.isEmpty() || item.name.toUtf8().size() > 255)
            Fail(QStringLiteral("A cabinet cannot hold the name \"%1\"").arg(item.name), nullptr);
        Ref<GFile> source(g_file_new_for_path(QFile::encodeName(item.diskPath).constData()));
        Ref<GCabFile> file(gcab_file_new_with_file(item.name.toUtf8().constData(), source.p));
        GError* error = nullptr;
        if (!gcab_folder_add_file(folder.p, file.p, FALSE, nullptr, &error))
            Fail(QStringLiteral("Cannot add %1").arg(item.diskPath), error);
        // The extracting side reads the stored date as UTC.
        GDateTime* stamp = g_date_time_new_from_unix_utc(info.lastModified().toSecsSinceEpoch());
        if (stamp) {
            gcab_file_set_date_time(file.p, stamp);
            g_date_time_unref(stamp);
        }
    }
    GError* error = nullptr;
    if (!gcab_cabinet_add_folder(cabinet.p, folder.p, &error)) Fail(QStringLiteral("Cannot build the cabinet"), error);

    Ref<GOutputStream> memory(g_memory_output_stream_new_resizable());
    if (!gcab_cabinet_write_simple(cabinet.p, memory.p, nullptr, nullptr, nullptr, &error))
        Fail(QStringLiteral("Cannot write the cabinet"), error);
    if (!g_output_stream_close(memory.p, nullptr, &error)) Fail(QStringLiteral("Cannot write the cabinet"), error);
    auto* stream = G_MEMORY_OUTPUT_STREAM(memory.p);
    // The bytes still belong to the memory stream, so it must live until out has written them.
    const char* data = static_cast<const char*>(g_memory_output_stream_get_data(stream));
    const qint64 size = qint64(g_memory_output_stream_get_data_size(stream));

    QSaveFile out(outPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(data, size) != size || !out.commit())
        Fail(QStringLiteral("Cannot write %1: %2").arg(outPath, out.errorString()), nullptr);
}

} // namespace cab
