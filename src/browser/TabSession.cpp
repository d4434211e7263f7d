/*
 * Packs a list of open tabs into one digest-sealed byte string, unpacks it again, and keeps a
 * short stack of closed tabs. Writing runs through EncodeSession, which trims whatever breaks a
 * bound; reading runs through DecodeSession, which gives up at the first broken rule instead of
 * repairing. The fields carry no tags, so both functions must walk them in the same order, and a
 * change to the layout needs both sides changed together with kVersion.
 */
#include "browser/TabSession.h"

#include "platform/filecopy.h"
#include "platform/shell.h"
#include "platform/singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {

constexpr char kMark[] = "KRXS";
constexpr quint32 kVersion = 1;
constexpr int kDigestBytes = 32;

void PutU32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void PutBytes(QByteArray& out, const QByteArray& bytes) {
    PutU32(out, quint32(bytes.size()));
    out.append(bytes);
}

// Reads the session's fields in order; any read past the end or over a bound fails it.
class Reader {
public:
    explicit Reader(QByteArray bytes) : bytes_(std::move(bytes)) {}
    bool U32(quint32& v) {
        // at_ never passes the end, so the difference is never negative; with three bytes left the
        // read fails and at_ stays put.
        if (bytes_.size() - at_ < 4) return false;
        v = qFromLittleEndian<quint32>(bytes_.constData() + at_);
        at_ += 4;
        return true;
    }
    bool Bytes(QByteArray& out, int max) {
        quint32 n = 0;
        // The length is checked before anything is copied, because mid() would quietly return a
        // shorter piece. A failure here can leave at_ past the length field, so the caller must
        // stop reading.
        if (!U32(n) || n > quint32(max) || quint64(bytes_.size() - at_) < n) return false;
        out = bytes_.mid(at_, qsizetype(n));
        at_ += qsizetype(n);
        return true;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    const QByteArray bytes_;
    qsizetype at_ = 0;
};

QByteArray Digest(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

} // namespace

QString SessionFilePath(const QString& installPath) {
    return platform::XdgConfigHome() + QStringLiteral("/korrix/sesion-") + platform::InstallationDigest(installPath) +
           QStringLiteral(".dat");
}

QByteArray EncodeSession(const TSession& session) {
    QList<TKeptTab> kept;
    int active = 0;
    for (int i = 0; i < session.Tabs.size() && kept.size() < kSessionMaxTabs; ++i) {
        const TKeptTab& t = session.Tabs[i];
        if (t.Address.isEmpty() || t.Address.toUtf8().size() > kSessionMaxAddress) continue;
        // The position is counted among the kept tabs: with Active 2 and tab 1 left out, the tab
        // lands at 1 and active becomes 1.
        if (i == session.Active) active = int(kept.size());
        kept << t;
    }
    // The fixed part, and each tab without its history, always fit the bound: 255 tabs of
    // two 8 KiB addresses are 4 MiB less a little.
    qint64 total = 4 + 4 * 4 + kDigestBytes;
    // Addresses are summed for all tabs before any history is admitted, so histories share only
    // what is left. The 12 is three u32 length fields.
    for (TKeptTab& t : kept) {
        if (t.Origin.toUtf8().size() > kSessionMaxAddress) t.Origin.clear();
        total += 12 + t.Address.toUtf8().size() + t.Origin.toUtf8().size();
    }
    for (TKeptTab& t : kept) {
        // Earlier tabs get room first; a cleared history adds nothing to total, so a smaller one
        // further on may still fit.
        if (t.History.size() > kSessionMaxHistory || total + t.History.size() > kSessionMaxBytes) t.History.clear();
        total += t.History.size();
    }
    QByteArray out(kMark, 4);
    PutU32(out, kVersion);
    PutU32(out, session.Ended ? 1 : 0);
    PutU32(out, quint32(active));
    PutU32(out, quint32(kept.size()));
    for (const TKeptTab& t : kept) {
        PutBytes(out, t.Address.toUtf8());
        PutBytes(out, t.Origin.toUtf8());
        PutBytes(out, t.History);
    }
    // The digest is computed before the append, so it covers everything but itself.
    out.append(Digest(out));
    return out;
}

std::optional<TSession> DecodeSession(const QByteArray& bytes) {
    // The lower bound keeps the size passed to left() from going negative.
    if (bytes.size() > kSessionMaxBytes || bytes.size() < 4 + kDigestBytes) return std::nullopt;
    const QByteArray body = bytes.left(bytes.size() - kDigestBytes);
    if (Digest(body) != bytes.right(kDigestBytes) || !body.startsWith(kMark)) return std::nullopt;
    Reader in(body.mid(4));
    quint32 version = 0, ended = 0, active = 0, count = 0;
    if (!in.U32(version) || version != kVersion || !in.U32(ended) || ended > 1 || !in.U32(active) || !in.U32(count) ||
        count > quint32(kSessionMaxTabs))
        return std::nullopt;
    TSession s;
    s.Ended = ended == 1;
    for (quint32 i = 0; i < count; ++i) {
        QByteArray address, origin, history;
        // EncodeSession never writes an empty address, so one here refuses the whole session.
        if (!in.Bytes(address, kSessionMaxAddress) || !in.Bytes(origin, kSessionMaxAddress) ||
            !in.Bytes(history, kSessionMaxHistory) || address.isEmpty())
            return std::nullopt;
        s.Tabs << TKeptTab{QString::fromUtf8(address), QString::fromUtf8(origin), history};
    }
    if (!in.AtEnd()) return std::nullopt;
    // With three tabs, active may be 0 to 2; with none it must be 0.
    if (count == 0 ? active != 0 : active >= count) return std::nullopt;
    s.Active = int(active);
    return s;
}

std::optional<TSession> ReadSessionFile(const QString& path) {
    QFile file(path);
    // Only a plain file is read: a link or a fifo in its place is no session.
    const QFileInfo info(path);
    // isFile() follows links, hence the separate link test. Both come before open(), which could
    // block on a fifo.
    if (info.isSymLink() || !info.isFile()) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // One byte past the bound tells an oversized file without reading all of it.
    return DecodeSession(file.read(kSessionMaxBytes + 1));
}

bool WriteSessionFile(const QString& path, const TSession& session) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    return platform::ReplaceFileDurably(path, EncodeSession(session));
}

void TClosedTabs::Push(TKeptTab tab) {
    if (tab.Address.isEmpty()) return;
    // Pop takes from this same end, so trimming the back drops the oldest.
    tabs_.prepend(std::move(tab));
    while (tabs_.size() > kClosedTabsMax) tabs_.removeLast();
}

std::optional<TKeptTab> TClosedTabs::Pop() {
    if (tabs_.isEmpty()) return std::nullopt;
    return tabs_.takeFirst();
}
