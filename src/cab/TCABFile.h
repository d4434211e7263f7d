#pragma once
// TCABFile: the cabinet extraction component of both programs. It lists a cabinet or
// extracts all, one or the selected files of it into TargetPath, asks before replacing a
// file, reports progress after every block written and gives each file its stored date.
// An extraction is bounded (a size cap and the target's free space) and can be cancelled
// from another thread.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cab {

enum TCompressionType { typNone, typMSZIP, typLZX };

// The bounds an extraction gets unless its caller sets others: what it writes may add up to
// 256 MiB (a skin or a bookmark folder is a few megabytes), and it leaves 64 MiB free on the
// target's file system.
inline constexpr int64_t kDefaultMaxExtractBytes = int64_t(256) << 20;
inline constexpr int64_t kDefaultKeepFreeBytes = int64_t(64) << 20;
// A package holds a few files (a skin's three, a folder's two): a cabinet of more entries
// than this is no package.
inline constexpr int64_t kDefaultMaxEntries = 4096;
// What reaching the selected files may decode: this many bytes per byte that the cabinet's
// files declare, and kDecodeSlackBytes more. The files of a well-made cabinet lie one after
// another in their folder, so it decodes what they declare.
inline constexpr int64_t kMaxDecodedPerDeclared = 2;
inline constexpr int64_t kDecodeSlackBytes = int64_t(1) << 20;
enum TLZXMemory { lzxLowest, lzxLower, lzxLow, lzxMedium, lzxHigh, lzxHigher, lzxHighest };

// One file of the cabinet as the listing mode found it.
struct TCABFileEntry {
    std::string Name;    // the file's path inside the cabinet, bytes as stored ("\" separators)
    int32_t Size = 0;    // uncompressed size
    QDateTime Date;      // the stored DOS date and time, as UTC; invalid when the cabinet's is
    bool Selected = false;
    std::string RelPath; // stored only
};
using TCABFileContents = std::vector<TCABFileEntry>;

class TCABFile;
using TCompressProgress = std::function<void(TCABFile* Sender, int pos, int tot)>;
using TDeCompressProgress = std::function<void(TCABFile* Sender, const QString& FileName, int pos, int tot)>;
using TOverWriteFile = std::function<void(TCABFile* Sender, const QString& FileName, bool& Allow)>;

class TCABFile : public QObject {
    Q_OBJECT
public:
    // The values of ExtractMode.
    static constexpr uint8_t modeList = 0, modeAll = 1, modeSingle = 2, modeSelected = 3;

    explicit TCABFile(QObject* Owner = nullptr);
    ~TCABFile() override;

    QString CABFile;    // the cabinet to read
    QString TargetPath; // the folder to extract into; empty: the current directory
    TCABFileContents CABFileContents;
    TCompressionType CompressionType = typMSZIP; // stored only
    TLZXMemory LZXMemory = lzxLowest;             // stored only

    TCompressProgress OnCompressProgress; // never fired
    // After every block written: the file's name in the cabinet, its bytes so far, its size.
    TDeCompressProgress OnDecompressProgress;
    // Before an existing file is replaced: its path; leave Allow true to replace it.
    TOverWriteFile OnOverWriteFile;

    // When set, the extracting modes take only the entries whose path (folders, then file
    // name, as EntryPath gives it) this answers true for; the bounds weigh only those.
    std::function<bool(const QStringList& parts)> EntryFilter;

    uint8_t ExtractMode = modeList; // the mode RunCabinet works in
    std::string SingleFile;         // the name the single mode extracts (A-Z case-blind)

    // The bounds of one extraction: the sizes the cabinet declares for the files the mode
    // selects may add up to MaxExtractBytes, and to the free space of TargetPath's file
    // system less KeepFreeBytes. A cabinet past either is refused whole: -1, nothing
    // written, no box.
    int64_t MaxExtractBytes = kDefaultMaxExtractBytes;
    int64_t KeepFreeBytes = kDefaultKeepFreeBytes;
    // And a cabinet of more entries than MaxEntries, or whose selected files lie so deep in
    // their folders that reaching them would decode more than kMaxDecodedPerDeclared bytes
    // per byte its files declare (plus kDecodeSlackBytes), is refused the same way.
    int64_t MaxEntries = kDefaultMaxEntries;

    // Not owned. Once *CancelFlag is true (any thread may set it), a running extraction
    // stops before its next block: the file being written is dropped, files written before
    // stay, no error box is shown, and the result is -1.
    const std::atomic<bool>* CancelFlag = nullptr;

    // Extracts every file of CABFile into TargetPath: true on success.
    bool ExtractAll();

    // One pass over CABFile in ExtractMode: the list mode appends every file to
    // CABFileContents; the others extract. 0 on success, -1 on failure (a missing or
    // unreadable cabinet, a file that is not a cabinet, a cabinet past the bounds, a copy
    // that could not be completed or was cancelled). An entry that may not be written (a
    // name EntryPath refuses, a part that names a dot-file, a symbolic link in its folder
    // path) is skipped without a box while the others are extracted, and the result is -1.
    int RunCabinet();

    // The file being extracted: its name in the cabinet, size, and bytes written so far.
    QString CurrentName() const { return currentName_; }
    int32_t CurrentSize() const { return currentSize_; }
    int32_t CurrentWritten() const { return currentWritten_; }

private:
    void WriteProgress(int count);
    bool Wanted(const std::string& name) const;
    bool Chosen(const std::string& name, uint16_t attributes) const;
    bool Cancelled() const { return CancelFlag && CancelFlag->load(); }

    QString currentName_;
    int32_t currentSize_ = 0;
    int32_t currentWritten_ = 0;
};

// The component whose output file is being written, of all components of the program
// (null before the first file and after that component is destroyed).
TCABFile* CurrentCABFile();

// True once any cabinet copy has started in this program.
bool RestoreFileDates();

// The folder parts and the file name that a cabinet entry name stands for, with "\" and "/"
// as separators, "." dropped and ".." folded; nullopt when the name would leave the target
// folder (a leading separator, a drive letter, ".." above the top) or is no usable name
// (empty, ending in a separator, a control character, a part over 255 bytes).
// attributes: the cabinet's, whose 0x80 bit says the name is UTF-8 (else Windows-1252).
std::optional<QStringList> EntryPath(const std::string& name, uint16_t attributes);

// The text of the cabinet name (UTF-8 when attributes say so, else Windows-1252).
QString EntryNameText(const std::string& name, uint16_t attributes);

// The system's text for error in a warning box captioned "Error"; nothing when error is 0.
// From another thread the box is shown by the application's thread, which waits for it.
// Nothing is shown either when *cancelled is true, at the call or when the application's
// thread comes to show the box (a program that is ending shows no late error).
void ShowLastErrorBox(int error, const std::atomic<bool>* cancelled = nullptr);

} // namespace cab
