#include "settings/UserInstallation.h"

#include "platform/paths.h"
#include "platform/text.h"
#include "settings/ProgramSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryFile>
#include <exception>

#ifndef KORRIX_SHARED_FROM_PROGRAM
#define KORRIX_SHARED_FROM_PROGRAM "../../share/korrix"
#endif

namespace settings {
namespace {

const QString kPrefsName = QStringLiteral("Prefs.ini");

bool ExistsCaseBlind(const QString& folder, const QString& name) {
    return QFileInfo::exists(platform::ResolveCaseBlind(platform::JoinPath(folder, name)));
}

// Writes bytes as folder/name with the shipped file's permissions (a scratch file is the
// owner's alone) unless something of that name is already there; the file appears whole or
// not at all. A rename never replaces: when another program made the file in between, its
// file stays.
bool CreateNew(const QString& folder, const QString& name, const QByteArray& bytes, QFileDevice::Permissions mode) {
    QTemporaryFile temp(platform::JoinPath(folder, QStringLiteral(".korrix-XXXXXX")));
    if (!temp.open() || temp.write(bytes) != bytes.size() || !temp.flush()) return false;
    temp.close();
    temp.setPermissions(mode | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!QFile::rename(temp.fileName(), platform::JoinPath(folder, name))) return false;
    temp.setAutoRemove(false);
    return true;
}

QSet<QString> ReadShippedList(const QString& path) {
    QSet<QString> names;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return names;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty()) names.insert(QString::fromUtf8(line.trimmed()));
    return names;
}

bool WriteShippedList(const QString& path, const QSet<QString>& names) {
    QStringList sorted(names.begin(), names.end());
    sorted.sort();
    QSaveFile f(path);
    const QByteArray bytes = sorted.isEmpty() ? QByteArray() : (sorted.join('\n') + '\n').toUtf8();
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

// The first Prefs.ini of a user: the shipped one (or nothing) with Path naming userDir.
bool CreatePrefs(const QString& sharedDir, const QString& userDir) {
    QByteArray shipped;
    QFile source(platform::ResolveCaseBlind(platform::JoinPath(sharedDir, kPrefsName)));
    if (source.open(QIODevice::ReadOnly)) shipped = source.readAll();
    QTemporaryFile temp(platform::JoinPath(userDir, QStringLiteral(".korrix-XXXXXX")));
    if (!temp.open() || temp.write(shipped) != shipped.size() || !temp.flush()) return false;
    temp.close();
    try {
        ProgramSettings(temp.fileName()).SetPath(userDir);
    } catch (const std::exception&) {
        // A folder that takes no new files: the user's installation is not there.
        return false;
    }
    if (!QFile::rename(temp.fileName(), platform::JoinPath(userDir, kPrefsName))) return false;
    temp.setAutoRemove(false);
    return true;
}

} // namespace

QString SharedDataRelative() { return QStringLiteral(KORRIX_SHARED_FROM_PROGRAM); }

QString SharedDataDir(const QString& programDir) {
    if (programDir.isEmpty()) return {};
    const QString dir = QDir::cleanPath(QDir(programDir).absoluteFilePath(SharedDataRelative()));
    return QFileInfo(platform::JoinPath(dir, QStringLiteral("skins"))).isDir() ? dir : QString();
}

QString UserInstallationDir() {
    // The XDG base-directory rules: an unset, empty or relative value means the default.
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || !QDir::isAbsolutePath(data)) data = QDir::homePath() + QStringLiteral("/.local/share");
    return platform::JoinPath(QDir::cleanPath(data), QStringLiteral("korrix"));
}

bool UsesUserInstallation(const QString& programDir) {
    return !ExistsCaseBlind(programDir, kPrefsName) && !SharedDataDir(programDir).isEmpty();
}

QString LayOutUserInstallation(const QString& sharedDir, const QString& userDir) {
    // Path is stored in Windows-1252: a folder it cannot spell cannot be the installation.
    if (!platform::FitsAnsi(userDir) || !QDir().mkpath(userDir)) return {};
    QLockFile lock(platform::JoinPath(userDir, QStringLiteral(".lock")));
    // Every step below refuses to overwrite: without the lock (a folder that takes none)
    // two programs starting at once can at worst both copy a file one of them then keeps.
    lock.tryLock(10000);

    const QString listPath = platform::JoinPath(userDir, QString::fromLatin1(kShippedList));
    QSet<QString> given = ReadShippedList(listPath);
    const int before = given.size();
    for (const char* folder : kShippedFolders) {
        const QString name = QString::fromLatin1(folder);
        const QDir source(platform::JoinPath(sharedDir, name));
        const QString target = platform::ResolveCaseBlind(platform::JoinPath(userDir, name));
        const QStringList files = source.entryList(QDir::Files | QDir::Hidden, QDir::Name);
        if (!files.isEmpty() && !QDir().mkpath(target)) continue;
        for (const QString& file : files) {
            const QString entry = name + '/' + file;
            if (given.contains(entry)) continue;
            if (!ExistsCaseBlind(target, file)) {
                QFile f(source.filePath(file));
                if (!f.open(QIODevice::ReadOnly)) continue;
                const QByteArray bytes = f.readAll();
                // A file that could not be read or copied whole is offered again at the next
                // start: a short copy would stand for it for good.
                if (f.error() != QFileDevice::NoError || bytes.size() != f.size()) continue;
                if (!CreateNew(target, file, bytes, f.permissions()) && !ExistsCaseBlind(target, file)) continue;
            }
            given.insert(entry);
        }
    }
    if (given.size() != before) WriteShippedList(listPath, given);

    if (!ExistsCaseBlind(userDir, kPrefsName)) CreatePrefs(sharedDir, userDir);
    const QString prefs = platform::ResolveCaseBlind(platform::JoinPath(userDir, kPrefsName));
    if (!QFileInfo::exists(prefs)) return {};
    // A Prefs.ini without Path (installed with the prefix ~/.local, the shipped folder is the
    // user's own) gets the one value the start cannot do without; any other value stays.
    if (!ProgramSettings(prefs).Path()) {
        try {
            ProgramSettings(prefs).SetPath(userDir);
        } catch (const std::exception&) {
            // Left without Path: the start refuses as it does without an installation.
        }
    }
    return prefs;
}

QString PrefsOfProgram(const QString& programDir) {
    const QString own = platform::JoinPath(programDir, kPrefsName);
    if (!UsesUserInstallation(programDir)) return own;
    const QString user = LayOutUserInstallation(SharedDataDir(programDir), UserInstallationDir());
    return user.isEmpty() ? own : user;
}

QString PackageBaseOfProgram(const QString& programDir) {
    if (!UsesUserInstallation(programDir)) return programDir;
    const QString userDir = UserInstallationDir();
    LayOutUserInstallation(SharedDataDir(programDir), userDir);
    return userDir;
}

QString SplashSkinOfProgram(const QString& programDir) {
    const QString own = platform::JoinPath(programDir, QStringLiteral("skins/belvane.dbr"));
    const QString shared = SharedDataDir(programDir);
    if (shared.isEmpty() || QFileInfo::exists(platform::ResolveCaseBlind(own))) return own;
    return platform::JoinPath(shared, QStringLiteral("skins/belvane.dbr"));
}

QString InstallerOfProgram(const QString& programDir) {
    return platform::JoinPath(programDir, QStringLiteral("tessaro"));
}

} // namespace settings
