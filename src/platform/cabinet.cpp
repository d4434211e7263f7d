#include "platform/cabinet.h"

#include "platform/debug.h"
#include "platform/paths.h"
#include "platform/sharedlibrary.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mspack.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {
namespace {

// The libmspack functions this seam calls, each of the type of its declaration in
// <mspack.h>, so every call through the table is checked as a direct call would be. (The
// decompressor's own operations are pointers in its struct already.)
struct MspackApi {
    decltype(&::mspack_sys_selftest_internal) sys_selftest_internal = nullptr;
    decltype(&::mspack_create_cab_decompressor) create_cab_decompressor = nullptr;
    decltype(&::mspack_destroy_cab_decompressor) destroy_cab_decompressor = nullptr;
};

// libmspack loaded from a file, its functions resolved and the library checked to be built
// for our file offsets; made once and only read afterwards.
struct MspackLibrary {
    explicit MspackLibrary(const std::string& file) : library(file) {
        library.Resolve("mspack_sys_selftest_internal", api.sys_selftest_internal);
        library.Resolve("mspack_create_cab_decompressor", api.create_cab_decompressor);
        library.Resolve("mspack_destroy_cab_decompressor", api.destroy_cab_decompressor);
        if (!library.Loaded()) {
            error = library.Error();
            return;
        }
        // What MSPACK_SYS_SELFTEST asks of a linked library: a library built for another
        // off_t would misread every seek and tell of our mspack_system.
        if (api.sys_selftest_internal(int(sizeof(off_t))) != MSPACK_ERR_OK) {
            error = file + ": built for another size of file offsets";
            return;
        }
        ok = true;
    }

    SharedLibrary library;
    MspackApi api;
    bool ok = false;
    std::string error;
};

// The process's libmspack, loaded by the first reader that needs it.
const MspackLibrary& ProcessMspack() {
    static const MspackLibrary library("libmspack.so.0");
    return library;
}

// Our mspack_system: plain file handles. The cabinet is the only file libmspack opens by
// name; the output handle is one we opened ourselves inside the target folder and hand over
// through pendingOut, so libmspack never creates a file anywhere.
struct SysState {
    // Has to stay the first member: libmspack passes back a pointer to base, and SysOpen casts it
    // to the whole SysState.
    mspack_system base;
    // The handle for the next write open, or -1 when none is waiting; SysOpen takes it once and
    // resets it.
    int pendingOut = -1;
    const std::function<void(int)>* afterBlock = nullptr;
    // The errno of the latest failed call in the callbacks; Extract sets it to 0 before each file.
    int sysError = 0;
    // Set for the length of one Extract: reads and writes stop once *cancel is true.
    const std::atomic<bool>* cancel = nullptr;
    // Tells a cancelled run from a real read or write failure, which look the same in libmspack's
    // error code.
    bool cancelled = false;
};

// True when the running extraction has been cancelled; libmspack then gets a failed
// read or write and gives up the file.
bool StopRequested(SysState* sys) {
    if (!sys->cancel || !sys->cancel->load()) return false;
    sys->cancelled = true;
    return true;
}

// What libmspack sees as an opaque file. owned is false for the output, whose descriptor stays the
// caller's: SysClose then frees only this record.
struct SysFile {
    int fd;
    bool owned;
    SysState* sys;
};

mspack_file* SysOpen(mspack_system* self, const char* filename, int mode) {
    auto* sys = reinterpret_cast<SysState*>(self);
    if (mode == MSPACK_SYS_OPEN_WRITE) {
        // The file name is ignored for writing; without a waiting handle the open fails instead of
        // creating anything.
        if (sys->pendingOut < 0) return nullptr;
        auto* f = new SysFile{sys->pendingOut, false, sys};
        sys->pendingOut = -1;
        return reinterpret_cast<mspack_file*>(f);
    }
    if (mode != MSPACK_SYS_OPEN_READ || !filename) return nullptr;
    // O_NONBLOCK so that a FIFO swapped in for the cabinet cannot block the open.
    const int fd = ::open(filename, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        sys->sysError = errno;
        return nullptr;
    }
    // Checks the opened descriptor, not the name, so the file tested is the very one that will be
    // read.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return reinterpret_cast<mspack_file*>(new SysFile{fd, true, sys});
}

void SysClose(mspack_file* file) {
    auto* f = reinterpret_cast<SysFile*>(file);
    if (!f) return;
    if (f->owned) ::close(f->fd);
    delete f;
}

int SysRead(mspack_file* file, void* buffer, int bytes) {
    auto* f = reinterpret_cast<SysFile*>(file);
    if (bytes <= 0) return 0;
    if (StopRequested(f->sys)) return -1;
    // libmspack takes a short read for the end of the file, so only the end may stop us.
    int done = 0;
    while (done < bytes) {
        const ssize_t n = ::read(f->fd, static_cast<char*>(buffer) + done, size_t(bytes - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            f->sys->sysError = errno;
            // Bytes already read are delivered before the error: if 4096 were asked for and the
            // read fails after 1000, the result is 1000 and sysError keeps the cause.
            return done > 0 ? done : -1;
        }
        if (n == 0) break;
        done += int(n);
    }
    return done;
}

int SysWrite(mspack_file* file, void* buffer, int bytes) {
    auto* f = reinterpret_cast<SysFile*>(file);
    if (bytes < 0 || StopRequested(f->sys)) return -1;
    int done = 0;
    while (done < bytes) {
        const ssize_t n = ::write(f->fd, static_cast<const char*>(buffer) + done, size_t(bytes - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            f->sys->sysError = errno;
            return done > 0 ? done : -1;
        }
        // A write that accepts nothing would loop forever, so it is reported as a full disk.
        if (n == 0) {
            f->sys->sysError = ENOSPC;
            return done;
        }
        done += int(n);
    }
    // Progress is reported only for the output, and only once the whole block has been written.
    if (!f->owned && f->sys->afterBlock && *f->sys->afterBlock && bytes > 0) (*f->sys->afterBlock)(bytes);
    return done;
}

int SysSeek(mspack_file* file, off_t offset, int mode) {
    auto* f = reinterpret_cast<SysFile*>(file);
    int whence = SEEK_SET;
    switch (mode) {
    case MSPACK_SYS_SEEK_START: whence = SEEK_SET; break;
    case MSPACK_SYS_SEEK_CUR: whence = SEEK_CUR; break;
    case MSPACK_SYS_SEEK_END: whence = SEEK_END; break;
    default: return -1;
    }
    if (::lseek(f->fd, offset, whence) == off_t(-1)) {
        f->sys->sysError = errno;
        return -1;
    }
    return 0;
}

off_t SysTell(mspack_file* file) {
    auto* f = reinterpret_cast<SysFile*>(file);
    return ::lseek(f->fd, 0, SEEK_CUR);
}

void SysMessage(mspack_file*, const char* format, ...) {
    if (!DebugOutput()) return;
    va_list ap;
    va_start(ap, format);
    std::fputs("korrix: libmspack: ", stderr);
    std::vfprintf(stderr, format, ap);
    std::fputc('\n', stderr);
    va_end(ap);
}

void* SysAlloc(mspack_system*, size_t bytes) { return std::malloc(bytes); }
void SysFree(void* p) { std::free(p); }
// libmspack passes the source first, the reverse of memcpy.
void SysCopy(void* src, void* dest, size_t bytes) { std::memcpy(dest, src, bytes); }

// Packs years since 1980 in 7 bits, the month in 4 and the day in 5: 15 March 2024 gives 44 << 9 |
// 3 << 5 | 15 = 0x586F.
uint16_t DosDate(const mscabd_file* f) {
    return uint16_t(((f->date_y - 1980) & 0x7F) << 9 | (f->date_m & 0x0F) << 5 | (f->date_d & 0x1F));
}
// Hours take 5 bits, minutes 6 and seconds 5 in steps of two: 13:45:31 gives 13 << 11 | 45 << 5 |
// 15 = 0x6DAF, which reads back as 13:45:30.
uint16_t DosTime(const mscabd_file* f) {
    return uint16_t((f->time_h & 0x1F) << 11 | (f->time_m & 0x3F) << 5 | ((f->time_s >> 1) & 0x1F));
}

QByteArray Encoded(const QString& name) { return QFile::encodeName(name); }

// A name this folder can take as one directory entry.
bool Usable(const QString& name) { return IsPlainName(name); }

} // namespace

struct CabinetReader::Impl {
    // A library of the reader's own (a test's), else null; library is the one in use.
    std::unique_ptr<const MspackLibrary> ownLibrary;
    const MspackLibrary* library = nullptr;
    SysState sys{};
    mscab_decompressor* cabd = nullptr;
    mscabd_cabinet* cab = nullptr;
    QByteArray filename; // libmspack keeps this pointer for the life of cab
    std::vector<CabFileInfo> files;
    // Parallel to files, so one index serves both. The records belong to cab and die when it is
    // closed.
    std::vector<mscabd_file*> entries;
    // What libmspack has to decompress for each extraction, mirrored so that a cabinet
    // whose entries all point back into a large folder cannot make it work for hours.
    std::map<const mscabd_folder*, uint64_t> folderSizes;
    uint64_t budget = 0;
    uint64_t spent = 0;
    // Where libmspack's decompression stands: the folder last worked on and the offset reached in
    // it. Null means the next file is charged from its folder's beginning.
    const mscabd_folder* curFolder = nullptr;
    uint64_t curPos = 0;

    explicit Impl(const MspackLibrary& shared) : library(&shared) { Create(); }
    explicit Impl(std::unique_ptr<const MspackLibrary> own) : ownLibrary(std::move(own)), library(ownLibrary.get()) {
        Create();
    }
    ~Impl() {
        CloseCab();
        if (cabd) library->api.destroy_cab_decompressor(cabd);
    }
    // The decompressor over our mspack_system; none when the library could not be had.
    void Create() {
        sys.base.open = SysOpen;
        sys.base.close = SysClose;
        sys.base.read = SysRead;
        sys.base.write = SysWrite;
        sys.base.seek = SysSeek;
        sys.base.tell = SysTell;
        sys.base.message = SysMessage;
        sys.base.alloc = SysAlloc;
        sys.base.free = SysFree;
        sys.base.copy = SysCopy;
        sys.base.null_ptr = nullptr;
        if (library->ok) cabd = library->api.create_cab_decompressor(&sys.base);
    }
    void CloseCab() {
        if (cab && cabd) cabd->close(cabd, cab);
        cab = nullptr;
        files.clear();
        entries.clear();
        folderSizes.clear();
        budget = spent = curPos = 0;
        curFolder = nullptr;
    }
};

CabinetReader::CabinetReader() : d(std::make_unique<Impl>(ProcessMspack())) {}
CabinetReader::CabinetReader(const std::string& libraryFile)
    : d(std::make_unique<Impl>(std::make_unique<const MspackLibrary>(libraryFile))) {}
CabinetReader::~CabinetReader() = default;

CabOpenResult CabinetReader::Open(const QString& path) {
    d->CloseCab();
    d->filename = Encoded(path);
    const int fd = ::open(d->filename.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return CabOpenResult::Unreadable;
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular) return CabOpenResult::Unreadable;
    if (!d->cabd) {
        // Without its library no cabinet can be read: each fails as a damaged one does.
        if (DebugOutput())
            std::fprintf(stderr, "korrix: libmspack: %s\n",
                         d->library->ok ? "no decompressor" : d->library->error.c_str());
        return CabOpenResult::NotCabinet;
    }

    d->cab = d->cabd->open(d->cabd, d->filename.constData());
    if (!d->cab) return d->cabd->last_error(d->cabd) == MSPACK_ERR_OPEN ? CabOpenResult::Unreadable
                                                                        : CabOpenResult::NotCabinet;
    std::map<const mscabd_folder*, uint32_t> folders; // numbered in the order files name them
    for (mscabd_file* f = d->cab->files; f; f = f->next) {
        CabFileInfo info;
        info.name = f->filename ? std::string(f->filename) : std::string();
        info.size = f->length;
        info.dosDate = DosDate(f);
        info.dosTime = DosTime(f);
        info.attributes = uint16_t(f->attribs);
        info.offset = f->offset;
        info.folder = folders.emplace(f->folder, uint32_t(folders.size())).first->second;
        d->files.push_back(std::move(info));
        d->entries.push_back(f);
        uint64_t& size = d->folderSizes[f->folder];
        size = std::max<uint64_t>(size, uint64_t(f->offset) + f->length);
    }
    for (const auto& [folder, size] : d->folderSizes) d->budget += 2 * size;
    d->budget += 1u << 20;
    return CabOpenResult::Ok;
}

const std::vector<CabFileInfo>& CabinetReader::Files() const { return d->files; }

// Writes entry index to fd, which stays open and the caller's whatever the outcome. Taking entries
// in their folder order is cheapest, since going backwards is charged from the folder's start.
CabinetReader::ExtractResult CabinetReader::Extract(size_t index, int fd, const std::function<void(int)>& afterBlock,
                                                    const std::atomic<bool>* cancel) {
    ExtractResult result;
    if (!d->cab || index >= d->entries.size() || fd < 0) return result;
    mscabd_file* f = d->entries[index];

    // libmspack restarts the folder from its beginning whenever a file lies behind what it
    // has decompressed already.
    uint64_t work = f->length;
    // With curPos at 1000, a file of 500 bytes at offset 4000 costs 3000 + 500; one at offset 200
    // lies behind and costs 200 + 500.
    if (f->folder != d->curFolder || f->offset < d->curPos)
        work += f->offset;
    else
        work += f->offset - d->curPos;
    // Refused before libmspack is called, so nothing has been written to fd.
    if (d->spent + work > d->budget) return result;
    d->spent += work;

    d->sys.pendingOut = fd;
    d->sys.afterBlock = &afterBlock;
    d->sys.sysError = 0;
    d->sys.cancel = cancel;
    d->sys.cancelled = false;
    const int err = d->cabd->extract(d->cabd, f, "output");
    // The handle may still be waiting if libmspack failed before opening its output; the two
    // pointers are only good for the length of this call.
    d->sys.pendingOut = -1;
    d->sys.afterBlock = nullptr;
    d->sys.cancel = nullptr;
    // Looked at before err, since a cancelled read or write comes back as an ordinary failure. How
    // far the decompressor got is unknown then, so the next file is charged from the start.
    if (d->sys.cancelled) {
        d->curFolder = nullptr;
        d->curPos = 0;
        result.cancelled = true;
        return result;
    }
    if (err == MSPACK_ERR_OK) {
        d->curFolder = f->folder;
        d->curPos = uint64_t(f->offset) + f->length;
        result.ok = true;
    } else {
        d->curFolder = nullptr;
        d->curPos = 0;
        // Stays 0 when no system call failed, for instance when the cabinet's data is damaged.
        result.sysError = d->sys.sysError;
    }
    return result;
}

bool IsCabinet(const QString& path) {
    CabinetReader reader;
    return reader.Open(path) == CabOpenResult::Ok;
}

// ---- the folder side ----

ExtractFolder::~ExtractFolder() {
    if (fd_ >= 0) ::close(fd_);
}

// An empty path means the current folder. Links in path are followed here, unlike in Sub, and only
// the last component is created when missing.
std::unique_ptr<ExtractFolder> ExtractFolder::Open(const QString& path, bool createIfMissing, int* error) {
    const QByteArray p = path.isEmpty() ? QByteArray(".") : Encoded(path);
    int fd = ::open(p.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && createIfMissing) {
        // EEXIST means someone else created it in between; the second open then decides whether it
        // is a folder.
        if (::mkdir(p.constData(), 0777) != 0 && errno != EEXIST) {
            if (error) *error = errno;
            return nullptr;
        }
        fd = ::open(p.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0) {
        if (error) *error = errno;
        return nullptr;
    }
    return std::unique_ptr<ExtractFolder>(new ExtractFolder(fd, path));
}

// Prefers the exact spelling and only then scans for one that differs in case. Links are reported
// as such, never followed.
EntryKind ExtractFolder::Find(const QString& name, QString* actual) const {
    if (actual) *actual = name;
    if (!Usable(name)) return EntryKind::Other;
    QString found = name;
    struct stat st {};
    if (::fstatat(fd_, Encoded(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // An entry that cannot be examined counts as Other, not as absent, so the name is not
        // taken for free.
        if (errno != ENOENT) return EntryKind::Other;
        // Opens the folder afresh because closedir closes the descriptor it was given; fd_ and its
        // reading position stay untouched.
        const int dfd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd < 0) return EntryKind::None;
        DIR* dir = ::fdopendir(dfd);
        if (!dir) {
            ::close(dfd);
            return EntryKind::None;
        }
        QStringList matches;
        while (dirent* e = ::readdir(dir)) {
            const QString n = QFile::decodeName(e->d_name);
            if (n != "." && n != ".." && n.compare(name, Qt::CaseInsensitive) == 0) matches << n;
        }
        ::closedir(dir);
        if (matches.isEmpty()) return EntryKind::None;
        // Makes the choice independent of directory order: for "readme", "README" wins over
        // "Readme".
        matches.sort();
        found = matches.first();
        if (::fstatat(fd_, Encoded(found).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::None;
    }
    if (actual) *actual = found;
    if (S_ISLNK(st.st_mode)) return EntryKind::Link;
    if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
    if (S_ISREG(st.st_mode)) return EntryKind::File;
    return EntryKind::Other;
}

// Enters one level below this folder, reusing a folder whose name differs only in case. Failures
// set an errno value: ELOOP for a link, ENOTDIR for anything else in the way.
std::unique_ptr<ExtractFolder> ExtractFolder::Sub(const QString& name, bool createIfMissing, int* error) const {
    int dummy = 0;
    if (!error) error = &dummy;
    if (!Usable(name)) {
        *error = EINVAL;
        return nullptr;
    }
    QString actual;
    switch (Find(name, &actual)) {
    case EntryKind::Folder: break;
    case EntryKind::Link: *error = ELOOP; return nullptr;
    case EntryKind::File:
    case EntryKind::Other: *error = ENOTDIR; return nullptr;
    case EntryKind::None:
        if (!createIfMissing) {
            *error = ENOENT;
            return nullptr;
        }
        // A folder that appeared since the lookup is accepted; the open below still checks what it
        // is.
        if (::mkdirat(fd_, Encoded(name).constData(), 0777) != 0 && errno != EEXIST) {
            *error = errno;
            return nullptr;
        }
        actual = name;
        break;
    }
    // O_NOFOLLOW: a link put in place since the lookup is refused, not entered.
    const int fd = ::openat(fd_, Encoded(actual).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return nullptr;
    }
    return std::unique_ptr<ExtractFolder>(new ExtractFolder(fd, JoinPath(path_, actual)));
}

// Returns a descriptor the caller must close, or -1. O_EXCL guarantees a new file; only a name
// already taken is worth another random try, and other errors end the loop at once.
int ExtractFolder::CreateTemp(QString* tempName, int* error) const {
    int err = EEXIST;
    for (int attempt = 0; attempt < 32; ++attempt) {
        const QString name = QStringLiteral(".korrix-%1.part")
                                 .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        const int fd = ::openat(fd_, Encoded(name).constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (tempName) *tempName = name;
            return fd;
        }
        err = errno;
        if (err != EEXIST) break;
    }
    if (error) *error = err;
    return -1;
}

bool ExtractFolder::Commit(const QString& tempName, const QString& name, const QString& replaced, int* error) const {
    if (!Usable(name) || !Usable(tempName)) {
        if (error) *error = EINVAL;
        return false;
    }
    // The rename replaces an existing file of that name in one step, so a failure leaves the old
    // one intact.
    if (::renameat(fd_, Encoded(tempName).constData(), fd_, Encoded(name).constData()) != 0) {
        if (error) *error = errno;
        return false;
    }
    // Removes the old file when its spelling differed, such as "README.TXT" replaced by
    // "Readme.txt". With equal names the rename has already replaced it, and unlinking would
    // delete the new file.
    if (!replaced.isEmpty() && replaced != name && Usable(replaced))
        ::unlinkat(fd_, Encoded(replaced).constData(), 0);
    return true;
}

void ExtractFolder::Discard(const QString& tempName) const {
    if (Usable(tempName)) ::unlinkat(fd_, Encoded(tempName).constData(), 0);
}

bool ExtractFolder::WriteWhole(const QString& name, const QByteArray& bytes, int* error) const {
    QString temp;
    const int fd = CreateTemp(&temp, error);
    if (fd < 0) return false;
    qsizetype done = 0;
    int err = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            break;
        }
        done += n;
    }
    if (!err && ::fsync(fd) != 0) err = errno;
    const int closed = CloseHandle(fd);
    if (!err) err = closed;
    if (!err && Commit(temp, name, QString(), &err)) return true;
    Discard(temp);
    if (error) *error = err;
    return false;
}

// Climbs to the nearest existing parent, so a target not created yet can be asked about: for
// "/a/b/c" with only "/a" present, the third try answers. Gives -1 when it cannot tell.
int64_t FreeBytes(const QString& path) {
    QString at = path.isEmpty() ? QStringLiteral(".") : path;
    for (;;) {
        struct statvfs st {};
        // f_bavail counts the blocks ordinary users may fill, without those reserved for root.
        if (::statvfs(Encoded(at).constData(), &st) == 0) return int64_t(st.f_bavail) * int64_t(st.f_frsize);
        if (errno != ENOENT) return -1;
        const QString parent = QFileInfo(at).path();
        // The top of a path is its own parent, which ends the climb.
        if (parent == at) return -1;
        at = parent;
    }
}

// Leaves the access time alone. Returns 0 or an errno value; a later write to fd would change the
// time again, so it belongs after the last one.
int SetLastWriteTime(int fd, int64_t secondsUtc) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(secondsUtc);
    times[1].tv_nsec = 0;
    return ::futimens(fd, times) == 0 ? 0 : errno;
}

// The result matters because some file systems report a failed write only on close.
int CloseHandle(int fd) {
    // On Linux the handle is gone even when close reports EINTR.
    if (::close(fd) == 0 || errno == EINTR) return 0;
    return errno;
}


} // namespace platform
