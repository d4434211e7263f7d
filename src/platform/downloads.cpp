/*
 * Tracks each transfer's bytes, state and recent speed, and turns them into the Spanish text the
 * windows show. SetProgress and Finish act only on a running item, so a report that comes after
 * its end changes nothing until Restart. Accepted reports emit Changed, which the list passes on
 * as its own signal. The text functions build on one another, from ByteSizeText up to
 * DownloadStatusLine.
 */
#include "platform/downloads.h"

#include <QFileInfo>
#include <algorithm>

namespace platform {

namespace {

// The span the rate is measured over: long enough to smooth the network's bursts, short
// enough that a stalled transfer soon shows no speed.
constexpr qint64 kRateWindowMs = 3000;
constexpr qint64 kRateMinimumMs = 1000;

} // namespace

DownloadItem::DownloadItem(quint32 id, QString path, QString address, QObject* parent)
    : QObject(parent), id_(id), path_(std::move(path)), address_(std::move(address)) {}

QString DownloadItem::FileName() const { return QFileInfo(path_).fileName(); }

int DownloadItem::Percent() const {
    if (total_ <= 0) return state_ == DownloadState::Completed ? 100 : -1;
    // Division rounds down, so 999 of 1000 bytes is 99; the clamp holds 100 when more arrives than
    // was announced.
    return int(std::clamp<qint64>(received_ * 100 / total_, 0, 100));
}

qint64 DownloadItem::BytesPerSecond() const {
    if (state_ != DownloadState::Running || samples_.size() < 2) return 0;
    const auto& [firstMs, firstBytes] = samples_.front();
    const auto& [lastMs, lastBytes] = samples_.back();
    if (lastMs - firstMs < kRateMinimumMs) return 0;
    // Samples (1000 ms, 50000) and (3000 ms, 250000) give 200000 * 1000 / 2000 = 100000 bytes per
    // second. A count that went back reads as 0, not as a negative speed.
    return std::max<qint64>(0, (lastBytes - firstBytes) * 1000 / (lastMs - firstMs));
}

void DownloadItem::Cancel() {
    if (state_ != DownloadState::Running) return;
    // Should the engine report the end from within this call, that end stands and the Finish below
    // does nothing.
    if (Canceller) Canceller();
    // The engine tells the end by itself; a request already gone never would.
    Finish(DownloadState::Cancelled);
}

void DownloadItem::SetProgress(qint64 received, qint64 total, qint64 elapsedMs) {
    if (state_ != DownloadState::Running) return;
    received_ = std::max<qint64>(0, received);
    total_ = total > 0 ? total : -1;
    // With samples at 0, 1000, 2000 and 3000 ms, one at 4000 drops the one at 0, since 4000 - 1000
    // reaches the window; the one at 1000 is then the front.
    samples_.emplace_back(elapsedMs, received_);
    // One sample older than the window stays, so the window is always spanned.
    while (samples_.size() > 2 && samples_.back().first - samples_[1].first >= kRateWindowMs) samples_.pop_front();
    emit Changed(this);
}

void DownloadItem::Finish(DownloadState state, const QString& failure) {
    if (state_ != DownloadState::Running || state == DownloadState::Running) return;
    state_ = state;
    failure_ = state == DownloadState::Failed ? failure : QString();
    if (state == DownloadState::Completed && total_ < 0) total_ = received_;
    // A restarted item thus shows no speed until a second of new samples is in, and the two runs
    // are not mixed.
    samples_.clear();
    emit Changed(this);
}

void DownloadItem::Restart() {
    if (state_ == DownloadState::Running) return;
    state_ = DownloadState::Running;
    failure_.clear();
    emit Changed(this);
}

void DownloadItem::SetPath(const QString& path) {
    path_ = path;
    emit Changed(this);
}

void DownloadItem::SetNote(const QString& note) {
    note_ = note;
    emit Changed(this);
}

DownloadList::DownloadList(QObject* parent) : QObject(parent) {}

DownloadItem* DownloadList::Add(quint32 id, const QString& path, const QString& address) {
    // The list is the parent and nothing takes items out of items_, so an item must not be deleted
    // before the list.
    auto* item = new DownloadItem(id, path, address, this);
    items_.append(item);
    // Connected before Added goes out, so a change made by a handler of Added is passed on too.
    connect(item, &DownloadItem::Changed, this, &DownloadList::Changed);
    emit Added(item);
    return item;
}

DownloadItem* DownloadList::Find(quint32 id) const {
    for (DownloadItem* item : items_)
        if (item->Id() == id) return item;
    return nullptr;
}

int DownloadList::RunningCount() const {
    return int(std::count_if(items_.begin(), items_.end(), [](const DownloadItem* i) { return i->Running(); }));
}

DownloadItem* DownloadList::NewestRunning() const {
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        if ((*it)->Running()) return *it;
    return nullptr;
}

void DownloadList::CancelAll() {
    // A copy: a cancel may end in handlers that look at the list.
    const QList<DownloadItem*> items = items_;
    for (DownloadItem* item : items) item->Cancel();
}

QString ByteSizeText(qint64 bytes) {
    if (bytes < 1024) return QStringLiteral("%1 bytes").arg(std::max<qint64>(0, bytes));
    static const char* const units[] = {"kB", "MB", "GB", "TB"};
    double value = double(bytes) / 1024;
    int unit = 0;
    // Stops at TB, the last of units, so bigger sizes stay in TB. For 1536 bytes value is 1.5 and
    // the text "1,5 kB"; 10752 gives 10.5, cut to "10 kB".
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    // Spanish writes the decimal comma; one decimal only where it tells something.
    QString number = value < 10 ? QString::number(value, 'f', 1).replace('.', ',') : QString::number(qint64(value));
    return number + ' ' + QString::fromLatin1(units[unit]);
}

QString DownloadStateText(const DownloadItem& item) {
    switch (item.State()) {
    case DownloadState::Completed:
        return item.Note().isEmpty() ? QStringLiteral("Terminada") : item.Note();
    case DownloadState::Cancelled: return QStringLiteral("Cancelada");
    case DownloadState::Failed: return QStringLiteral("Error: ") + item.Failure();
    case DownloadState::Running: break;
    }
    if (item.Percent() < 0) return ByteSizeText(item.Received());
    return QStringLiteral("%1 % · %2 de %3")
        .arg(item.Percent())
        .arg(ByteSizeText(item.Received()), ByteSizeText(item.Total()));
}

QString SpeedText(qint64 bytesPerSecond) {
    return bytesPerSecond > 0 ? ByteSizeText(bytesPerSecond) + QStringLiteral("/s") : QString();
}

QString DownloadStatusLine(const DownloadItem& item) {
    // Both texts go in by one call, so a file name that holds "%2" is not taken for a place to
    // fill.
    QString line = QStringLiteral("Descargando %1: %2").arg(item.FileName(), DownloadStateText(item));
    const QString speed = SpeedText(item.BytesPerSecond());
    if (!speed.isEmpty()) line += QStringLiteral(", ") + speed;
    return line;
}

bool IsPackageName(const QString& fileName) {
    // A bare ".twb" names no package.
    const QString name = QFileInfo(fileName).fileName();
    if (name.lastIndexOf('.') <= 0) return false;
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == QLatin1String("tws") || suffix == QLatin1String("twb");
}

QString PackageName(const QString& fileName) {
    const QFileInfo info(fileName);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf('.');
    // "a.b.tws" gives "a.b"; a name with no dot, or only a leading one, comes back whole.
    return dot > 0 ? name.left(dot) : name;
}

} // namespace platform
