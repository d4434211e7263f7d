#include "updates/TDownload.h"

#include "bookmarks/store/BookmarkErrors.h"
#include "bookmarks/store/PackageFolders.h"
#include "cab/TCABFile.h"
#include "platform/cabinet.h"
#include "platform/debug.h"
#include "platform/folderlock.h"
#include "platform/ini.h"
#include "platform/internet.h"
#include "platform/messagebox.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "updates/TSimpleHTTP.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>

namespace {

constexpr char kListSection[] = "bookmarks";

bool SameSectionName(std::string_view a, std::string_view b) { return platform::SameTextAZ(a, b); }

std::string TrimBlanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return std::string(s.substr(b, e - b));
}

// The key names of the first section named section, in file order (spelling as written).
std::vector<std::string> SectionKeys(std::string_view bytes, std::string_view section) {
    std::vector<std::string> keys;
    bool inSection = false, seen = false;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string line = TrimBlanks(bytes.substr(pos, end - pos));
        pos = end + 1;
        if (!line.empty() && line.front() == '[') {
            if (inSection) break;
            const size_t close = line.find(']');
            const std::string name = TrimBlanks(std::string_view(line).substr(1, close == std::string::npos ? std::string::npos : close - 1));
            inSection = !seen && SameSectionName(name, section);
            seen = seen || inSection;
            continue;
        }
        if (!inSection) continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = TrimBlanks(std::string_view(line).substr(0, eq));
        if (!key.empty()) keys.push_back(key);
    }
    return keys;
}

} // namespace

std::string PackageFolder(const std::string& package) {
    const size_t dot = package.find('.');
    return dot == std::string::npos ? std::string() : package.substr(0, dot);
}

QString AnnouncementText(const std::vector<QString>& folders) {
    QString text = QString::fromLatin1(kAnnouncementHeading) + QStringLiteral("\r\r");
    for (const QString& f : folders) text += f + QLatin1Char('\r');
    return text;
}

std::vector<std::string> ListedPackages(std::string_view listBytes) {
    // Keys are told apart as the reader matches them: A-Z case-blind.
    std::set<std::string> distinct;
    for (const std::string& key : SectionKeys(listBytes, kListSection)) {
        const std::string folded = platform::LowerAZ(key);
        if (distinct.count(folded)) continue;
        auto value = platform::IniReadBytes(listBytes, kListSection, key);
        if (value && !value->empty()) distinct.insert(folded);
    }
    std::vector<std::string> names;
    for (size_t i = 1; i <= distinct.size(); ++i)
        names.push_back(platform::IniReadBytes(listBytes, kListSection, std::to_string(i)).value_or(""));
    return names;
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
    bool listFetched = false;
    if (!FileName.empty())
        listFetched = Fetch(FileName, FileName == kUploadsList ? kUploadsListMaxBytes : PackageAllowance());
    // A list that did not arrive whole is not read: a previous one left in place would
    // only repeat old requests.
    if (FileName == kUploadsList && listFetched) ProcessList();
    if (!ArrivedFolders.empty() && !Cancelled()) {
        const QString text = AnnouncementText(ArrivedFolders).replace('\r', '\n');
        TDownloadHost* host = Host;
        OnUiThread([host, text] {
            platform::ShowMessage(host ? host->AnnouncementParent() : nullptr, QString::fromUtf8(kAnnouncementCaption),
                                  text, platform::MbButtons::Ok, platform::MbIcon::Information);
            if (host) host->RefreshBookmarksFoldersIfVisible();
        });
    }
}

qint64 TDownload::PackageAllowance() const {
    const qint64 free = platform::FreeBytes(DownloadDir);
    return free < 0 ? PackageMaxBytes : std::min(PackageMaxBytes, free - KeepFreeBytes);
}

bool TDownload::Fetch(const std::string& name, qint64 maxBytes) {
    const QString fileName = platform::FromAnsi(name);
    // The list's names must not lead outside the download folder.
    if (!platform::IsPlainName(fileName) || maxBytes <= 0) return false;
    // Through the folder's handle: a link at the name is replaced, never written through.
    int error = 0;
    const std::unique_ptr<platform::ExtractFolder> folder = platform::ExtractFolder::Open(DownloadDir, false, &error);
    if (!folder) return false;
    QString temp;
    const int fd = folder->CreateTemp(&temp, &error);
    if (fd < 0) return false;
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
                ok = http.Get(ServerFolder + name, file);
                // An error page is no package and no list.
                const uint32_t status = ok ? http.HeaderInfo().QueryNumber(platform::inet::HTTP_QUERY_STATUS_CODE) : 0;
                ok = status >= 200 && status < 300;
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
    ok = platform::CloseHandle(fd) == 0 && ok;
    if (ok && folder->Commit(temp, fileName, QString(), &error)) return true;
    folder->Discard(temp);
    return false;
}

void TDownload::ProcessList() {
    QFile list(platform::JoinPath(DownloadDir, QString::fromLatin1(kUploadsList)));
    if (list.size() > kUploadsListMaxBytes || !list.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = list.readAll();
    list.close();

    for (const std::string& name : ListedPackages(std::string_view(bytes.constData(), size_t(bytes.size())))) {
        const QString fileName = platform::FromAnsi(name);
        if (name.empty()) {
            NewPackages.push_back(name);  // a gap in the keys: new, but never fetched nor announced
            continue;
        }
        if (!platform::IsPlainName(fileName)) continue;
        if (QFileInfo::exists(platform::ResolveCaseBlind(platform::JoinPath(DownloadDir, fileName)))) continue;
        NewPackages.push_back(name);
    }

    for (const std::string& name : NewPackages) {
        if (Cancelled()) return;
        FileName = name;
        // Only a package that arrived whole is opened; a missing file would only produce
        // the extraction component's error box, and an older folder of that name must not
        // look new.
        if (!Fetch(name, PackageAllowance()) || !CABFile) continue;
        if (!InstallPackage(name)) {
            if (Cancelled()) return;
            continue;
        }
        ArrivedPackages.push_back(name);
    }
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
