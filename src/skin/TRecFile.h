#pragma once
// TRecFile: the reader of a skin resource file, an index file (.dbr) of fixed 116-byte
// records and a data file (.mbr) of raw bytes beside it. The byte layout is described at
// the top of TRecFile.cpp. Names and info texts are Windows-1252 byte strings
// (std::string); convert with platform::FromAnsi / ToAnsi at the user interface.
#include "skin/SkinErrors.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace skin {

class TDecodedSkin;
struct TDecodedPicture;

// The kind of picture entries, the only kind the browser asks for.
inline constexpr uint8_t kPictureKind = 2;
// Size of one index record and of its two counted-string fields.
inline constexpr int kRecEntrySize = 116;
inline constexpr int kRecNameMax = 50;

// One index record as stored (lengths above 50 are cut to 50 on reading).
struct TRecEntry {
    std::string Name; // Windows-1252 bytes, at most 50
    std::string Info; // Windows-1252 bytes, at most 50
    uint8_t Kind = 0;
    int32_t DataOffset = 0;
    int32_t DataSize = 0;
};

class TRecFile : public QObject {
    Q_OBJECT
public:
    // Closed, with an empty Filename. Destroyed with its owner (QObject parent).
    explicit TRecFile(QObject* owner = nullptr);
    // Closes both files if they are open.
    ~TRecFile() override;

    // Full path of the index file. Writing while Active is refused (the old name stays;
    // in design mode a message says so); writing opens nothing.
    const QString& Filename() const { return filename_; }
    void SetFilename(const QString& filename);

    // Writing true opens the index file named by Filename (resolved case-blind) and its
    // data file (DataPathFor); Active stays false when either is missing or cannot be
    // opened. Writing false closes both. Writing the current value does nothing.
    bool Active() const { return active_; }
    void SetActive(bool active);

    // The number of the first record whose Name equals name (cut to 50 bytes; byte for
    // byte, case counts) and whose Kind equals kind; -1 when none or when closed.
    // The first lookup after opening reads the index once; later ones read one record.
    // Throws RecFileError when the open index file cannot be read.
    int FindEntry(std::string_view name, uint8_t kind);

    // Sets info to "" and, when the entry exists, to its Info; fills data with the entry's
    // bytes. data is replaced only when at least one byte was read: a DataSize of 0, a
    // negative DataSize or DataOffset, or an offset at or past the end of the data file
    // leave data untouched; data running past the end deliver the bytes that are there.
    // Never allocates more than the data file holds. Nothing happens while closed.
    void LoadEntry(std::string_view name, uint8_t kind, QByteArray& data, std::string& info);

    // The Info of record number (as FindEntry returned it). Throws RecFileError when the
    // number names no whole record or the file is closed.
    std::string EntryInfo(int number);

    // Pictures decoded ahead for this file (SkinAhead.h): while the files open are the
    // ones decoded, DecodedAhead answers for the pictures the windows load. May be given
    // before or while the file is open; nullptr drops it.
    void SetDecodedAhead(std::shared_ptr<const TDecodedSkin> decoded);
    // The picture name decoded ahead, or nullptr: no decoding given, the file closed, its
    // files not the decoded ones, or a name the decoding does not hold. A caller without
    // an answer loads the entry (LoadEntry) and decodes it itself.
    const TDecodedPicture* DecodedAhead(std::string_view name) const;

    // Beyond the design, for the authoring tool: the number of whole records (0 when
    // closed), one record by number, and the data of a record by number (as LoadEntry).
    // Record and RecordData throw RecFileError like EntryInfo.
    int RecordCount() const;
    TRecEntry Record(int number);
    void RecordData(int number, QByteArray& data);

    // The data file that pairs with an index file: the file-name part up to its first "."
    // followed by ".mbr" (".mbr" is appended to a name without "."); folders untouched.
    // The same rule with "ini" gives the settings file: SiblingPath(path, "ini").
    static QString DataPathFor(const QString& indexPath);
    static QString SiblingPath(const QString& indexPath, const QString& extension);

    // Set only while the component is hosted by a designer (never while the programs
    // run): then failures to open, a refused Filename and lookups while closed are also
    // shown in message boxes.
    bool DesignMode() const { return designMode_; }
    void SetDesignMode(bool on) { designMode_ = on; }

private:
    void ReadRecord(int number); // into record_; throws RecFileError
    void DeliverData(QByteArray& data);
    void DesignMessage(const char* text);

    QString filename_;
    bool active_ = false;
    bool designMode_ = false;
    QFile index_;
    QFile data_;
    TRecEntry record_; // the record read last
    // The first record of each kind and name ("kind byte" + name), made by the first
    // FindEntry after opening; empty until then and when closed.
    std::unordered_map<std::string, int> firstOf_;
    bool indexed_ = false;
    std::shared_ptr<const TDecodedSkin> ahead_;
    bool aheadOfOpenFiles_ = false; // ahead_ is of the files open now
};

} // namespace skin
