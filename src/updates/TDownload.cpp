#include "updates/TDownload.h"

#include "bookmarks/store/BookmarkErrors.h"
#include "bookmarks/store/PackageFolders.h"
#include "cab/TCABFile.h"
#include "platform/cabinet.h"
#include "platform/debug.h"
#include "platform/folderlock.h"
#include "platform/ini.h"
#include "platform/internet.h"
#include "platform/leftovers.h"
#include "platform/messagebox.h"
#include "platform/paths.h"
#include "platform/product.h"
#include "platform/text.h"
#include "updates/TSimpleHTTP.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

std::string PackageFolder(const std::string& package) {
    const size_t dot = package.find('.');
    return dot == std::string::npos ? std::string() : package.substr(0, dot);
}

QString AnnouncementText(const std::vector<QString>& folders) {
    QString text = QString::fromLatin1(kAnnouncementHeading) + QStringLiteral("\r\r");
    for (const QString& f : folders) text += f + QLatin1Char('\r');
    return text;
}

void SweepDownloadLeftovers(const QString& downloadDir) {
    static const QRegularExpression temporary(QStringLiteral("^\\.korrix-[0-9a-f]{16}\\.part$"));
    platform::SweepLeftoverFiles(downloadDir, [](const QString& name) { return temporary.match(name).hasMatch(); });
    // The scratch folders packages are unpacked into before their folders go in.
    static const QRegularExpression scratch(QStringLiteral("^\\.korrix-paquete-[A-Za-z0-9]{6}$"));
    platform::SweepLeftoverFolders(downloadDir, [](const QString& name) { return scratch.match(name).hasMatch(); });
}

TDownload::TDownload(QObject* parent) : QThread(parent) {}

TDownload::~TDownload() {
    Cancel();
    wait();
}

void TDownload::run() {
    // Every transfer of this thread watches the cancel flag.
    platform::InternetAbortScope abortScope(&cancelled_);
    NewPackages.clear();
    ArrivedPackages.clear();
    ArrivedFolders.clear();
    // One check at a time on a download folder, whichever process or thread started it: a
    // second one finds the lock held and does nothing at all.
    std::optional<platform::FileLock> oneCheck;
    try {
        oneCheck.emplace(CheckLockFile(DownloadDir), platform::FileLock::Access::Write, 0);
    } catch (const platform::FileLockError& e) {
        if (e.Error() == EWOULDBLOCK) return;
        // A folder where the lock cannot be made cannot take downloads either: the check
        // goes on and fails there as before.
        platform::DropError("TDownload: the lock of the running check", &e);
    }
    bool listFetched = false;
    if (FileName == kUploadsList) {
        const std::optional<TListValidators> kept = KeptListValidators(DownloadDir);
        const Fetched list = Fetch(FileName, kUploadsListMaxBytes, kept ? &*kept : nullptr);
        listFetched = list.arrived || list.notModified;
        // Kept after the list it belongs to: a check killed in between finds the older
        // validators not matching the new list, and asks for the whole list next time.
        if (list.arrived) KeepListValidators(DownloadDir, list.seen);
    } else if (!FileName.empty()) {
        listFetched = Fetch(FileName, PackageAllowance()).arrived;
    }
    // A list that did not arrive whole is not read: a previous one left in place would
    // only repeat old requests.
    if (FileName == kUploadsList && listFetched) ProcessList();
    if (!ArrivedFolders.empty() && !Cancelled()) {
        const QString text = AnnouncementText(ArrivedFolders).replace('\r', '\n');
        TDownloadHost* host = Host;
        OnUiThread([host, text] {
            platform::ShowMessage(host ? host->AnnouncementParent() : nullptr, QString::fromLatin1(platform::kProductName),
                                  text, platform::MbButtons::Ok, platform::MbIcon::Information);
            if (host) host->RefreshBookmarksFoldersIfVisible();
        });
    } else if (TellOutcome && !Cancelled()) {
        // A person who asked must not be left wondering whether anything happened.
        const QString text = QString::fromUtf8(listFetched ? kNothingNewText : kUnreachableText);
        const platform::MbIcon icon = listFetched ? platform::MbIcon::Information : platform::MbIcon::Warning;
        TDownloadHost* host = Host;
        OnUiThread([host, text, icon] {
            platform::ShowMessage(host ? host->AnnouncementParent() : nullptr, QString::fromLatin1(platform::kProductName),
                                  text, platform::MbButtons::Ok, icon);
        });
    }
}

QString CheckLockFile(const QString& downloadDir) {
    // Beside the download folder, not in it: what the folder holds is what checks received.
    const QString parent = QFileInfo(QDir::cleanPath(downloadDir)).absolutePath();
    return platform::JoinPath(parent, QStringLiteral(".korrix-comprobacion"));
}

qint64 TDownload::PackageAllowance() const {
    const qint64 free = platform::FreeBytes(DownloadDir);
    return free < 0 ? PackageMaxBytes : std::min(PackageMaxBytes, free - KeepFreeBytes);
}

TDownload::Fetched TDownload::Fetch(const std::string& name, qint64 maxBytes, const TListValidators* ask) {
    Fetched result;
    const QString fileName = platform::FromAnsi(name);
    // The list's names must not lead outside the download folder.
    if (!platform::IsPlainName(fileName) || maxBytes <= 0) return result;
    // Through the folder's handle: a link at the name is replaced, never written through.
    int error = 0;
    const std::unique_ptr<platform::ExtractFolder> folder = platform::ExtractFolder::Open(DownloadDir, false, &error);
    if (!folder) return result;
    QString temp;
    const int fd = folder->CreateTemp(&temp, &error);
    if (fd < 0) return result;
    // A start that sweeps the leftovers of killed checks leaves this download alone.
    platform::HoldInUse(fd);
    bool ok = false;
    {
        QFile file;
        if (file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
            try {
                TSimpleHTTP http;
                http.HostName = ServerHost;
                http.Port = ServerPort;
                // Stops an oversized body as it streams (at most one block past the bound),
                // or at once when its announced length is already too much.
                http.OnTransferProgress = [maxBytes](QObject*, THTTPProgressInfo& progress) {
                    if (progress.ContentLength > maxBytes || progress.BytesReceived > maxBytes)
                        throw platform::FileError("Download larger than " + std::to_string(maxBytes) + " bytes");
                };
                if (ask) http.SetOptionalHeaders(ConditionalHeaders(*ask));
                ok = http.Get(ServerFolder + name, file);
                // An error page is no package and no list; "not modified" is an answer only
                // to the question the check asked.
                const uint32_t status = ok ? http.HeaderInfo().QueryNumber(platform::inet::HTTP_QUERY_STATUS_CODE) : 0;
                ok = status >= 200 && status < 300;
                result.notModified = ask && status == 304;
                if (ok && name == kUploadsList) {
                    result.seen.ETag = http.HeaderInfo().QueryText(platform::inet::HTTP_QUERY_ETAG, kValidatorMaxBytes);
                    result.seen.LastModified =
                        http.HeaderInfo().QueryText(platform::inet::HTTP_QUERY_LAST_MODIFIED, kValidatorMaxBytes);
                }
                http.Disconnect();
            } catch (const std::exception& e) {
                // A failed transfer is not reported; the check goes on with its next step.
                platform::DropError("TDownload::Fetch", &e);
                ok = false;
            }
            ok = file.flush() && ok;
            file.close();
        }
    }
    // The copy takes the server's time of the list, so that its time is the one the next
    // check asks about.
    if (ok && !result.seen.LastModified.empty()) {
        // HTTP dates end in "GMT", which Qt's RFC 2822 reading does not take for +0000.
        QString date = QString::fromStdString(result.seen.LastModified);
        if (date.endsWith(QLatin1String(" GMT"))) date = date.chopped(4) + QStringLiteral(" +0000");
        const QDateTime modified = QDateTime::fromString(date, Qt::RFC2822Date);
        if (modified.isValid()) platform::SetLastWriteTime(fd, modified.toSecsSinceEpoch());
    }
    ok = platform::CloseHandle(fd) == 0 && ok;
    if (ok && folder->Commit(temp, fileName, QString(), &error)) {
        result.arrived = true;
        return result;
    }
    folder->Discard(temp);
    result.seen = TListValidators();
    return result;
}

void TDownload::ProcessList() {
    QFile list(platform::JoinPath(DownloadDir, QString::fromLatin1(kUploadsList)));
    if (list.size() > kUploadsListMaxBytes || !list.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = list.readAll();
    list.close();

    // The download folder is listed once, not once per name: a package is there when a
    // file of its name, told apart case-blind, is (a link counts when it leads to one).
    QSet<QString> present;
    const QDir down(DownloadDir);
    for (const QString& entry : down.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (Cancelled()) return;
        if (QFileInfo::exists(down.filePath(entry))) present.insert(entry.toCaseFolded());
    }
    for (const std::string& name : ListedPackages(std::string_view(bytes.constData(), size_t(bytes.size())))) {
        if (Cancelled()) return;
        const QString fileName = platform::FromAnsi(name);
        if (name.empty()) {
            NewPackages.push_back(name);  // a gap in the keys: new, but never fetched nor announced
            continue;
        }
        if (!platform::IsPlainName(fileName)) continue;
        if (present.contains(fileName.toCaseFolded())) continue;
        NewPackages.push_back(name);
    }

    for (const std::string& name : NewPackages) {
        if (Cancelled()) return;
        FileName = name;
        // Only a package that arrived whole is opened; a missing file would only produce
        // the extraction component's error box, and an older folder of that name must not
        // look new.
        if (!Fetch(name, PackageAllowance()).arrived) continue;
        if (!CABFile) {
            Forget(name);
            continue;
        }
        if (!InstallPackage(name)) {
            // Not in whole: removed from the download folder, so the next check asks again.
            Forget(name);
            if (Cancelled()) return;
            continue;
        }
        ArrivedPackages.push_back(name);
    }
}

void TDownload::Forget(const std::string& name) {
    // A package counts as received while it is in the download folder: one that did not
    // go in whole (no cabinet, damaged, stopped) is removed, so the next check fetches
    // it again. Through the folder's handle: a link at the name goes, not what it names.
    int error = 0;
    if (const auto folder = platform::ExtractFolder::Open(DownloadDir, false, &error))
        folder->Discard(platform::FromAnsi(name));
}

bool TDownload::InstallPackage(const std::string& name) {
    TDownloadHost* host = Host;
    if (!OnUiThread([host] {
            if (host) host->CloseBookmarksFolder();
        }))
        return false;
    // The package is unpacked whole beside itself first (one cut short installs nothing);
    // its folders go in from there.
    QTemporaryDir scratch(platform::JoinPath(DownloadDir, QStringLiteral(".korrix-paquete-XXXXXX")));
    if (!scratch.isValid()) return false;
    // A korrix starting meanwhile sweeps only scratch folders nobody holds.
    const platform::InUseFolder held(scratch.path());
    // The windows, tessaro and the tools write these folders too: none of them writes
    // while the package's files go in, and each reads its folders again afterwards.
    std::optional<platform::FolderLock> writers;
    try {
        writers.emplace(BookmarksDir);
    } catch (const platform::FolderLockError& e) {
        platform::DropError("TDownload: holding off the folders' other writers", &e);
    }
    CABFile->CancelFlag = &cancelled_;
    CABFile->CABFile = platform::JoinPath(DownloadDir, platform::FromAnsi(name));
    CABFile->TargetPath = scratch.path();
    bool extracted = CABFile->ExtractAll();
    std::vector<QString> folders;
    if (extracted && !Cancelled()) {
        try {
            // The folders only under the writers' lock: without it they are not touched.
            if (writers) folders = bookmarks::InstallPackageFolders(*writers, BookmarksDir, scratch.path());
            else extracted = false;
        } catch (const bookmarks::BookmarkError& e) {
            platform::DropError("TDownload: putting a package's folders in place", &e);
            extracted = false;
        }
        if (extracted) {
            // The package's other files, as they are.
            CABFile->TargetPath = BookmarksDir;
            CABFile->EntryFilter = [](const QStringList& parts) { return !bookmarks::IsPackageFolderFile(parts); };
            extracted = CABFile->ExtractAll();
            CABFile->EntryFilter = nullptr;
        }
        for (const QString& folder : folders) Redate(folder);
    } else {
        extracted = false;
    }
    CABFile->CancelFlag = nullptr;
    try {
        if (writers) writers->Advance();
    } catch (const platform::FolderLockError& e) {
        platform::DropError("TDownload: holding off the folders' other writers", &e);
    }
    // Folders that went in are announced even when a later file of their package failed.
    ArrivedFolders.insert(ArrivedFolders.end(), folders.begin(), folders.end());
    return extracted;
}

void TDownload::Redate(const QString& base) {
    if (!platform::IsPlainName(base)) return;
    const QDateTime midnight(QDate::currentDate(), QTime(0, 0));
    for (const char* ext : {".dbb", ".mbb"}) {
        const QString path = platform::ResolveCaseBlind(platform::JoinPath(BookmarksDir, base + QString::fromLatin1(ext)));
        const QFileInfo info(path);
        // A link could point anywhere: only the folder's own files are touched.
        if (info.isSymLink() || !info.isFile()) continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) continue;
        f.setFileTime(midnight, QFileDevice::FileModificationTime);
        f.close();
    }
}

bool TDownload::OnUiThread(std::function<void()> step) {
    struct HandOver {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        bool abandoned = false;
    };
    if (!UiContext) return false;
    auto state = std::make_shared<HandOver>();
    QMetaObject::invokeMethod(
        UiContext,
        [state, step] {
            {
                std::lock_guard lock(state->m);
                if (state->abandoned) return;
            }
            try {
                step();
            } catch (const std::exception& e) {
                // The worker goes on whatever the window did with the step.
                platform::DropError("TDownload hand-over", &e);
            }
            {
                std::lock_guard lock(state->m);
                state->done = true;
            }
            state->cv.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(state->m);
    while (!state->done) {
        if (Cancelled()) {
            state->abandoned = true;
            return false;
        }
        state->cv.wait_for(lock, std::chrono::milliseconds(50));
    }
    return true;
}
