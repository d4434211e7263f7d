#include "CabBuilder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <stdexcept>

namespace testing_helpers {
namespace {

void Put32(QByteArray& b, int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char(uint8_t(v >> (8 * i)));
}

void Run(const QString& program, const QStringList& args, const QString& folder) {
    QProcess p;
    if (!folder.isEmpty()) p.setWorkingDirectory(folder);
    // gcab stores local times and cabextract restores them as local times: UTC for both keeps
    // the stored dates equal to the files' times.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    // A program that can't be started also lands here, as waitForFinished then returns false; so
    // does one still running after two minutes.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error((program + " " + args.join(' ') + " failed: " +
                                  QString::fromLocal8Bit(p.readAllStandardError()))
                                     .toStdString());
}

} // namespace

// Years count from 1980 in seven bits, so 1980 to 2107 fit: 15 March 2024 gives 44 << 9 | 3 << 5 |
// 15 = 0x586F.
uint16_t DosDate(int year, int month, int day) { return uint16_t((year - 1980) << 9 | month << 5 | day); }
// Seconds are halved to fit five bits, so an odd second is rounded down: 13:45:31 and 13:45:30
// both give 0x6DAF.
uint16_t DosTime(int hour, int minute, int second) { return uint16_t(hour << 11 | minute << 5 | second / 2); }

// Layout, all integers little-endian: CFHEADER (36 bytes: "MSCF", 0, cabinet size, 0,
// offset of the first CFFILE, 0, version 1.3, folder count, file count, flags, set id,
// cabinet index), one CFFOLDER (offset of the first CFDATA, block count, compression 0),
// the CFFILEs (size, offset in folder, folder 0, date, time, attributes, name, NUL), then
// the CFDATA blocks (checksum 0 = unchecked, stored size, uncompressed size, bytes).
QByteArray StoredCabinet(const std::vector<StoredEntry>& entries, int badChecksumAt) {
    QByteArray folderData;
    for (const StoredEntry& e : entries) folderData += e.data;
    std::vector<QByteArray> blocks;
    // The entries' data is cut as one stream, so a block may span files: 70000 bytes give blocks
    // of 32768, 32768 and 4464. No data gives no blocks.
    for (qsizetype at = 0; at < folderData.size(); at += 32768) blocks.push_back(folderData.mid(at, 32768));

    QByteArray files;
    uint32_t offset = 0;
    for (const StoredEntry& e : entries) {
        U32(files, uint32_t(e.data.size()));
        U32(files, offset);
        U16(files, 0);
        U16(files, e.date);
        U16(files, e.time);
        U16(files, e.attributes);
        files.append(e.name.data(), qsizetype(e.name.size()));
        U8(files, 0);
        offset += uint32_t(e.data.size());
    }

    const uint32_t headerSize = 36, folderSize = 8;
    const uint32_t filesAt = headerSize + folderSize;
    // One entry named "a.txt" takes 16 + 5 + 1 = 22 bytes, which puts the first block at 44 + 22 =
    // 66.
    const uint32_t dataAt = filesAt + uint32_t(files.size());
    QByteArray cab;
    cab.append("MSCF", 4);
    U32(cab, 0);
    U32(cab, 0); // size, patched below
    U32(cab, 0);
    U32(cab, filesAt);
    U32(cab, 0);
    U8(cab, 3);
    U8(cab, 1);
    U16(cab, 1);
    U16(cab, uint16_t(entries.size()));
    U16(cab, 0);
    U16(cab, 0x4B52);
    U16(cab, 0);
    U32(cab, dataAt);
    U16(cab, uint16_t(blocks.size()));
    U16(cab, 0);
    cab += files;
    for (size_t i = 0; i < blocks.size(); ++i) {
        // An index that matches no block, such as -1, leaves every block unchecked.
        U32(cab, int(i) == badChecksumAt ? 0xDEADBEEF : 0);
        U16(cab, uint16_t(blocks[i].size()));
        U16(cab, uint16_t(blocks[i].size()));
        cab += blocks[i];
    }
    Put32(cab, 8, uint32_t(cab.size()));
    return cab;
}

// The names are relative to the folder, which is gcab's working directory; a relative cab path
// would resolve there too.
void MakeGcabCabinet(const QString& folder, const QString& cab, const QStringList& names) {
    Run(QStringLiteral("gcab"), QStringList{"-c", "-z", cab} + names, folder);
}

void Cabextract(const QString& cab, const QString& dir) {
    QDir().mkpath(dir);
    Run(QStringLiteral("cabextract"), {"-q", "-d", dir, cab}, QString());
}

std::vector<std::pair<QString, QByteArray>> TreeContents(const QString& root) {
    std::vector<std::pair<QString, QByteArray>> out;
    const QDir base(root);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString rel = base.relativeFilePath(path);
        // Links are tested first because isFile follows them and would record the target's
        // contents instead. Plain directories match neither branch, so empty ones leave no trace
        // in the result.
        if (info.isSymLink())
            out.emplace_back(rel, "-> " + QFile::encodeName(info.symLinkTarget()));
        else if (info.isFile()) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
            out.emplace_back(rel, f.readAll());
        }
    }
    // Directory iteration has no fixed order; sorting makes two equal trees compare equal.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace testing_helpers
