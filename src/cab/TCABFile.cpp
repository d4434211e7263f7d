#include "cab/TCABFile.h"

#include "platform/debug.h"
#include "platform/errors.h"
#include "platform/cabinet.h"
#include "platform/messagebox.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <map>

namespace cab {
namespace {

std::atomic<TCABFile*> g_currentCABFile{nullptr};
std::atomic<bool> g_restoreFileDates{false};

// The date packs year since 1980, month and day in 7, 4 and 5 bits, the time hours, minutes and
// two-second units in 5, 6 and 5. So 0x5A21 and 0x6C20 give 2025-01-01 13:33:00. An impossible
// value, such as month 0, gives an invalid QDateTime.
QDateTime DosDateTime(uint16_t dosDate, uint16_t dosTime) {
    const QDate date(1980 + (dosDate >> 9), (dosDate >> 5) & 0x0F, dosDate & 0x1F);
    const QTime time(dosTime >> 11, (dosTime >> 5) & 0x3F, (dosTime & 0x1F) * 2);
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time, Qt::UTC);
}

bool IsSeparator(QChar c) { return c == '\\' || c == '/'; }

void Skipped(const std::string& name, const char* why) {
    if (platform::DebugOutput())
        std::fprintf(stderr, "korrix: cabinet entry \"%s\" skipped: %s\n", name.c_str(), why);
}

} // namespace

TCABFile* CurrentCABFile() { return g_currentCABFile.load(); }
bool RestoreFileDates() { return g_restoreFileDates.load(); }

QString EntryNameText(const std::string& name, uint16_t attributes) {
    return (attributes & platform::kCabNameIsUtf8) ? QString::fromUtf8(name.data(), qsizetype(name.size()))
                                                   : platform::FromAnsi(name);
}

// Splits a stored name into folder parts with the file name last, or gives nullopt when it could
// not stay below the target: "a\.\b\..\c.htm" gives "a", "c.htm", while "..\c.htm" and "C:c.htm"
// are refused.
std::optional<QStringList> EntryPath(const std::string& name, uint16_t attributes) {
    const QString text = EntryNameText(name, attributes);
    if (text.isEmpty() || IsSeparator(text.front()) || IsSeparator(text.back())) return std::nullopt;
    if (text.size() >= 2 && text[1] == ':' && text[0].isLetter()) return std::nullopt;
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    QStringList parts;
    // As in Windows paths, doubled separators and "." parts add nothing and ".." takes the
    // part before it away.
    for (const QString& part : text.split(separators)) {
        if (part.isEmpty() || part == ".") continue;
        if (part == "..") {
            // Nothing is left to take away, so this ".." would climb above the target folder.
            if (parts.isEmpty()) return std::nullopt;
            parts.removeLast();
            continue;
        }
        if (!platform::IsPlainName(part)) return std::nullopt;
        parts << part;
    }
    // The last part is the file itself: "." or ".." there names a folder, not a file.
    const QString last = text.mid(text.lastIndexOf(separators) + 1);
    // Without the test on last, "a\b\.." would come out as a file named "a".
    if (last == "." || last == ".." || parts.isEmpty()) return std::nullopt;
    return parts;
}

void ShowLastErrorBox(int error, const std::atomic<bool>* cancelled) {
    if (error == 0 || (cancelled && cancelled->load())) return;
    const QString text = QString::fromLocal8Bit(platform::ErrnoText(error));
    const auto show = [text, cancelled] {
        // The worker that asked waits for this, so the flag is still alive here.
        if (cancelled && cancelled->load()) return;
        platform::ShowMessage(nullptr, QStringLiteral("Error"), text, platform::MbButtons::Ok,
                              platform::MbIcon::Warning);
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        QMetaObject::invokeMethod(app, show, Qt::BlockingQueuedConnection);
    else
        show();
}

TCABFile::TCABFile(QObject* Owner) : QObject(Owner) { setObjectName(QStringLiteral("CABFile")); }

TCABFile::~TCABFile() {
    // Nobody may reach a destroyed component through the program-wide pointer.
    TCABFile* self = this;
    // Clears the pointer only while it still names this object; another component registered since
    // then stays. The exchange overwrites its first argument on a mismatch, hence the local copy.
    g_currentCABFile.compare_exchange_strong(self, nullptr);
}

bool TCABFile::ExtractAll() {
    ExtractMode = modeAll;
    return RunCabinet() == 0;
}

void TCABFile::WriteProgress(int count) {
    currentWritten_ += count;
    if (OnDecompressProgress) OnDecompressProgress(this, currentName_, currentWritten_, currentSize_);
}

// Names are compared as stored, before any decoding or splitting. In modeSelected the first list
// entry with the name decides, also for duplicates; listing wants nothing and so writes nothing.
bool TCABFile::Wanted(const std::string& name) const {
    switch (ExtractMode) {
    case modeAll: return true;
    case modeSingle: return platform::SameTextAZ(name, SingleFile);
    case modeSelected:
        for (const TCABFileEntry& e : CABFileContents)
            if (platform::SameTextAZ(e.Name, name)) return e.Selected;
        return false;
    default: return false;
    }
}

bool TCABFile::Chosen(const std::string& name, uint16_t attributes) const {
    if (!Wanted(name)) return false;
    if (!EntryFilter) return true;
    // A name that is no usable path is left to the extraction, which refuses it.
    const std::optional<QStringList> parts = EntryPath(name, attributes);
    return !parts || EntryFilter(*parts);
}

int TCABFile::RunCabinet() {
    platform::CabinetReader reader;
    if (reader.Open(CABFile) != platform::CabOpenResult::Ok) return -1;
    g_restoreFileDates = true;

    // "dir" and "dir\" (or "dir/") name the same folder.
    QString root = TargetPath;
    while (root.size() > 1 && IsSeparator(root.back())) root.chop(1);

    // A small cabinet may declare gigabytes: what it would write is weighed before the
    // first byte, so a refused cabinet leaves nothing behind.
    if (int64_t(reader.Files().size()) > MaxEntries) return -1;
    int64_t declared = 0, content = 0;
    // The decoder reaches a file by decoding its folder from the start: each folder costs
    // the end of the last selected file in it.
    std::map<uint32_t, int64_t> folderEnds;
    for (const platform::CabFileInfo& f : reader.Files()) {
        content += f.size;
        if (!Chosen(f.name, f.attributes)) continue;
        declared += f.size;
        int64_t& end = folderEnds[f.folder];
        end = std::max(end, int64_t(f.offset) + int64_t(f.size));
    }
    int64_t decoded = 0;
    for (const auto& [folder, end] : folderEnds) decoded += end;
    if (decoded > kMaxDecodedPerDeclared * content + kDecodeSlackBytes) return -1;
    if (declared > 0) {
        if (declared > MaxExtractBytes) return -1;
        const int64_t free = platform::FreeBytes(root);
        if (free >= 0 && declared > free - KeepFreeBytes) return -1;
    }

    const auto afterBlock = [](int count) {
        if (TCABFile* current = g_currentCABFile.load()) current->WriteProgress(count);
    };

    // An entry that may not be written is skipped, and the extraction then fails: the
    // package did not arrive whole.
    bool skipped = false;
    const std::vector<platform::CabFileInfo>& files = reader.Files();
    for (size_t i = 0; i < files.size(); ++i) {
        const platform::CabFileInfo& f = files[i];
        if (ExtractMode == modeList)
            CABFileContents.push_back({f.name, int32_t(f.size), DosDateTime(f.dosDate, f.dosTime), false, {}});

        if (!Chosen(f.name, f.attributes)) continue;
        if (Cancelled()) return -1;

        std::optional<QStringList> parts = EntryPath(f.name, f.attributes);
        if (!parts) {
            Skipped(f.name, "the name leaves the target folder or is no usable name");
            skipped = true;
            continue;
        }
        // Dot-files are the programs' own (the writers' lock, the package record, work
        // files): no package brings one.
        if (std::any_of(parts->begin(), parts->end(), [](const QString& part) { return part.startsWith('.'); })) {
            Skipped(f.name, "it names a dot-file");
            skipped = true;
            continue;
        }
        const QString fileName = parts->takeLast();

        // The folder: the target itself (created when missing), or its sub-folders, of
        // which only the last may be created.
        int err = 0;
        std::unique_ptr<platform::ExtractFolder> dir = platform::ExtractFolder::Open(root, parts->isEmpty(), &err);
        for (qsizetype k = 0; dir && k < parts->size(); ++k)
            dir = dir->Sub(parts->at(k), k == parts->size() - 1, &err);
        if (!dir && err == ELOOP) {
            Skipped(f.name, "a symbolic link stands in its folder path");
            skipped = true;
            continue;
        }
        if (!dir) {
            ShowLastErrorBox(err, CancelFlag);
            return -1;
        }

        QString existing;
        const platform::EntryKind kind = dir->Find(fileName, &existing);
        bool Allow = true;
        if (kind != platform::EntryKind::None && OnOverWriteFile)
            OnOverWriteFile(this, platform::JoinPath(dir->Path(), existing), Allow);

        currentName_ = EntryNameText(f.name, f.attributes);
        currentSize_ = int32_t(f.size);
        currentWritten_ = 0;
        g_currentCABFile = this;

        if (!Allow) continue;
        if (kind == platform::EntryKind::Folder || kind == platform::EntryKind::Other) {
            // Only files and links are replaced; a folder of that name makes the copy fail.
            ShowLastErrorBox(EISDIR, CancelFlag);
            return -1;
        }

        QString temp;
        const int fd = dir->CreateTemp(&temp, &err);
        if (fd < 0) {
            ShowLastErrorBox(err, CancelFlag);
            return -1;
        }
        const platform::CabinetReader::ExtractResult result = reader.Extract(i, fd, afterBlock, CancelFlag);
        if (!result.ok) {
            platform::CloseHandle(fd);
            dir->Discard(temp);
            ShowLastErrorBox(result.sysError, CancelFlag);
            return -1;
        }
        if (g_restoreFileDates) {
            const QDateTime stamp = DosDateTime(f.dosDate, f.dosTime);
            // A date the cabinet cannot express leaves the time of writing.
            if (stamp.isValid()) platform::SetLastWriteTime(fd, stamp.toSecsSinceEpoch());
        }
        if (const int closeError = platform::CloseHandle(fd)) {
            dir->Discard(temp);
            ShowLastErrorBox(closeError, CancelFlag);
            return -1;
        }
        const QString replaced = kind == platform::EntryKind::None ? QString() : existing;
        if (!dir->Commit(temp, fileName, replaced, &err)) {
            dir->Discard(temp);
            ShowLastErrorBox(err, CancelFlag);
            return -1;
        }
    }
    return skipped ? -1 : 0;
}

} // namespace cab
