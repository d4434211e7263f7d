#pragma once
// The cabinet seam: Microsoft Cabinet files read with libmspack through our own
// mspack_system of plain file handles, so every decompressed block passes through our
// write callback (libmspack is loaded when the first reader is made, not with the
// program); and the folder side of an extraction, which creates and replaces files
// inside one folder through directory handles and never follows a symbolic link.
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// One file of a cabinet as its CFFILE entry holds it.
struct CabFileInfo {
    std::string name;        // name bytes as stored ("\" separates folders), no NUL
    uint32_t size = 0;       // uncompressed size
    uint16_t dosDate = 0;    // MS-DOS date: bits 15-9 year-1980, 8-5 month, 4-0 day
    uint16_t dosTime = 0;    // MS-DOS time: bits 15-11 hour, 10-5 minute, 4-0 seconds/2
    uint16_t attributes = 0; // 0x01 read-only ... 0x80 name is UTF-8 (else Windows-1252)
    uint32_t folder = 0;     // which folder of the cabinet holds it (0, 1, ... in file order)
    uint32_t offset = 0;     // where it starts in its folder's uncompressed bytes
};

// The attribute bit that says a cabinet name is UTF-8.
constexpr uint16_t kCabNameIsUtf8 = 0x80;

enum class CabOpenResult { Ok, Unreadable, NotCabinet };

// A cabinet open for reading. Not copyable; one thread at a time.
class CabinetReader {
public:
    // A reader that decompresses with the process's libmspack ("libmspack.so.0"), loaded once,
    // by the first reader made.
    CabinetReader();
    // A reader with a libmspack of its own, loaded from libraryFile (a name the dynamic loader
    // looks up, or a path). When it cannot be loaded, lacks a function or was built for other
    // file offsets, Open answers NotCabinet for every readable file, as for a damaged one.
    explicit CabinetReader(const std::string& libraryFile);
    ~CabinetReader();
    CabinetReader(const CabinetReader&) = delete;
    CabinetReader& operator=(const CabinetReader&) = delete;

    // Opens path (a regular file; FIFOs and devices count as unreadable) and reads its file
    // list. Unreadable: missing or not readable; NotCabinet: readable but not a cabinet (or
    // no cabinet can be read: the library is missing).
    CabOpenResult Open(const QString& path);

    // The files in cabinet order (empty before a successful Open).
    const std::vector<CabFileInfo>& Files() const;

    // Outcome of one Extract: ok, or the errno of the failed system call (0 when the
    // cabinet's data was at fault or the decompression budget ran out); cancelled when it
    // stopped because *cancel became true.
    struct ExtractResult {
        bool ok = false;
        int sysError = 0;
        bool cancelled = false;
    };

    // Decompresses file `index` into the open, writable handle fd, calling afterBlock with
    // the byte count after every block written. A cabinet whose files overlap so that
    // extracting them would decompress more than twice the cabinet's content stops with
    // !ok. With cancel given, every read and write first looks at *cancel (set from any
    // thread) and the extraction stops with !ok and cancelled once it is true. The handle
    // stays open; its position is wherever the last write left it.
    ExtractResult Extract(size_t index, int fd, const std::function<void(int count)>& afterBlock,
                          const std::atomic<bool>* cancel = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// True when path is a regular, readable file that libmspack accepts as a cabinet.
bool IsCabinet(const QString& path);

// What a name inside an ExtractFolder refers to (the entry itself, links not followed).
enum class EntryKind { None, File, Folder, Link, Other };

// A folder that extracted or downloaded files go into, held by its directory handle: names are looked up
// case-blind (the exact name first), sub-folders are entered without following symbolic
// links, and files are written under a temporary name and renamed when complete.
class ExtractFolder {
public:
    ~ExtractFolder();
    ExtractFolder(const ExtractFolder&) = delete;
    ExtractFolder& operator=(const ExtractFolder&) = delete;

    // Opens path (empty: the current directory), following links as the caller chose it;
    // when it is missing and createIfMissing, creates it (that one level only). Null on
    // failure with the errno in *error.
    static std::unique_ptr<ExtractFolder> Open(const QString& path, bool createIfMissing, int* error);

    // The entry of this folder named name: exact match first, else the first case-blind
    // match in name order; its name on disk in *actual (name itself when nothing matches).
    EntryKind Find(const QString& name, QString* actual) const;

    // Enters the sub-folder name (found case-blind); a link, a file or a missing folder
    // fails unless createIfMissing and nothing of that name exists. Null with *error set;
    // *error is ELOOP when a symbolic link stood in the way.
    std::unique_ptr<ExtractFolder> Sub(const QString& name, bool createIfMissing, int* error) const;

    // Creates a new empty file under a temporary name, for writing: its handle, or -1 with
    // *error set. The name goes to *tempName.
    int CreateTemp(QString* tempName, int* error) const;

    // Moves the temporary file onto name, replacing what is there (a link is replaced, never
    // followed); then removes replaced when it differs from name (an older spelling of the
    // name in another letter case). False with *error set.
    bool Commit(const QString& tempName, const QString& name, const QString& replaced, int* error) const;

    // Removes a temporary file left by a failed extraction.
    void Discard(const QString& tempName) const;

    // Writes bytes under name through this folder, durably and whole: a temporary file is
    // written, synced and moved onto name (a link there is replaced, never followed). False
    // with *error set, and name as it was, when any step fails.
    bool WriteWhole(const QString& name, const QByteArray& bytes, int* error) const;

    // The path this folder was opened by, and its sub-folders joined with '/'.
    QString Path() const { return path_; }

private:
    ExtractFolder(int fd, QString path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    QString path_;
};

// The bytes an unprivileged writer may still put on the file system that holds path, or
// its nearest existing parent folder when path does not exist yet; -1 when that cannot be
// told.
int64_t FreeBytes(const QString& path);

// Sets the last-write time of the open file fd to secondsUtc (access time untouched).
// Returns 0 or the errno.
int SetLastWriteTime(int fd, int64_t secondsUtc);

// Closes a handle from CreateTemp. Returns 0 or the errno (data may not have been written).
int CloseHandle(int fd);

} // namespace platform
