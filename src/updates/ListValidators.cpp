#include "updates/ListValidators.h"

#include "platform/cabinet.h"
#include "platform/paths.h"
#include "updates/UpdateList.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QList>

namespace {

constexpr char kHeading[] = "korrix-validadores 1";
constexpr qsizetype kTextMax = 4096;

QByteArray DigestHex(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray ReadBounded(const QString& path, qint64 limit, bool* ok) {
    *ok = false;
    const QFileInfo info(path);
    // A link could lead anywhere: only the download folder's own files count.
    if (info.isSymLink() || !info.isFile() || info.size() > limit) return QByteArray();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    QByteArray bytes = f.read(limit + 1);
    *ok = bytes.size() <= limit;
    return bytes;
}

} // namespace

bool UsableValidator(std::string_view value) {
    if (value.empty() || value.size() > kValidatorMaxBytes) return false;
    for (unsigned char c : value)
        if (c < 0x20 || c > 0x7E) return false;
    // Leading or trailing blanks would not survive the header's own trimming.
    return value.front() != ' ' && value.back() != ' ';
}

QByteArray ListValidatorsText(const QByteArray& listBytes, const TListValidators& validators) {
    QByteArray text = QByteArray(kHeading) + "\nsha256 " + DigestHex(listBytes) + "\n";
    if (UsableValidator(validators.ETag)) text += "etag " + QByteArray::fromStdString(validators.ETag) + "\n";
    if (UsableValidator(validators.LastModified))
        text += "last-modified " + QByteArray::fromStdString(validators.LastModified) + "\n";
    return text;
}

std::optional<TListValidators> ParseListValidators(const QByteArray& text, const QByteArray& listBytes) {
    if (text.size() > kTextMax || !text.endsWith('\n')) return std::nullopt;
    const QList<QByteArray> lines = text.chopped(1).split('\n');
    if (lines.size() < 2 || lines[0] != kHeading || lines[1] != "sha256 " + DigestHex(listBytes)) return std::nullopt;
    TListValidators v;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.startsWith("etag ") && v.ETag.empty()) v.ETag = line.mid(5).toStdString();
        else if (line.startsWith("last-modified ") && v.LastModified.empty()) v.LastModified = line.mid(14).toStdString();
        else return std::nullopt;
    }
    if (!UsableValidator(v.ETag)) v.ETag.clear();
    if (!UsableValidator(v.LastModified)) v.LastModified.clear();
    if (v.Empty()) return std::nullopt;
    return v;
}

std::optional<TListValidators> KeptListValidators(const QString& downloadDir) {
    bool listOk = false, textOk = false;
    const QByteArray list =
        ReadBounded(platform::JoinPath(downloadDir, QString::fromLatin1(kUploadsList)), kUploadsListMaxBytes, &listOk);
    if (!listOk) return std::nullopt;
    const QByteArray text = ReadBounded(platform::JoinPath(downloadDir, QString::fromLatin1(kListValidatorsFile)),
                                        kTextMax, &textOk);
    if (!textOk) return std::nullopt;
    return ParseListValidators(text, list);
}

bool KeepListValidators(const QString& downloadDir, const TListValidators& validators) {
    int error = 0;
    const std::unique_ptr<platform::ExtractFolder> folder = platform::ExtractFolder::Open(downloadDir, false, &error);
    if (!folder) return false;
    const QString name = QString::fromLatin1(kListValidatorsFile);
    if (!UsableValidator(validators.ETag) && !UsableValidator(validators.LastModified)) {
        folder->Discard(name);
        return true;
    }
    bool listOk = false;
    const QByteArray list =
        ReadBounded(platform::JoinPath(downloadDir, QString::fromLatin1(kUploadsList)), kUploadsListMaxBytes, &listOk);
    if (!listOk) {
        folder->Discard(name);
        return false;
    }
    return folder->WriteWhole(name, ListValidatorsText(list, validators), &error);
}

std::vector<std::string> ConditionalHeaders(const TListValidators& validators) {
    std::vector<std::string> lines;
    if (UsableValidator(validators.ETag)) lines.push_back("If-None-Match: " + validators.ETag);
    if (UsableValidator(validators.LastModified)) lines.push_back("If-Modified-Since: " + validators.LastModified);
    return lines;
}
