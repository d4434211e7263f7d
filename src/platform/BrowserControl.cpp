/*
 * Turns text sizes into zoom factors, gives the browser control its do-nothing defaults, and reads
 * and stores the home page. A stored page is looked up in the INI file that File names, with the
 * in-memory default behind it. One mutex guards that default and the test path, not the INI
 * access.
 */
#include "platform/BrowserControl.h"

#include "platform/ini.h"
#include "platform/text.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>

namespace platform {

namespace {

// The old control's five text sizes, smallest to largest.
constexpr double kZoomFactors[] = {0.75, 0.9, 1.0, 1.2, 1.5};

constexpr char kSection[] = "Motor";
constexpr char kHomeKey[] = "PaginaInicio";

QMutex g_settingsMutex;
QString g_settingsFileForTests;
QString g_defaultHome = QStringLiteral("about:blank");

} // namespace

double ZoomFactorForTextSize(int size) {
    // The clamp keeps the index inside the table: size 7 becomes 4 and gives 1.5, size -1 becomes
    // 0 and gives 0.75.
    return kZoomFactors[std::clamp(size, kTextSizeSmallest, kTextSizeLargest)];
}

BrowserControl::BrowserControl(QWidget* parent) : QWidget(parent) {}

BrowserControl::~BrowserControl() = default;

void BrowserControl::TextSizeRange(int& smallest, int& largest) const {
    smallest = kTextSizeSmallest;
    largest = kTextSizeLargest;
}

void BrowserControl::AnswerPermission(const QString&, PagePermission, bool) {}

void BrowserControl::ForgetPermission(const QString&, PagePermission) {}

void BrowserControl::ContinueDespiteCertificate() {}

QString BrowserSettings::File() {
    QMutexLocker lock(&g_settingsMutex);
    if (!g_settingsFileForTests.isEmpty()) return g_settingsFileForTests;
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset variable and an empty one both arrive here as an empty string.
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/korrix/motor.ini");
}

void BrowserSettings::SetFileForTests(const QString& file) {
    QMutexLocker lock(&g_settingsMutex);
    g_settingsFileForTests = file;
}

QString BrowserSettings::HomePage() {
    const auto stored = IniRead(File(), kSection, kHomeKey);
    if (stored && !stored->empty()) return FromAnsi(*stored);
    // Locked only now: File takes the same non-recursive mutex, so holding it across that call
    // would deadlock.
    QMutexLocker lock(&g_settingsMutex);
    return g_defaultHome;
}

void BrowserSettings::SetHomePage(const QString& address) {
    const QString file = File();
    // The folder may not exist before the first write; mkpath also makes missing parents.
    QDir().mkpath(QFileInfo(file).absolutePath());
    IniWrite(file, kSection, kHomeKey, ToAnsi(address));
}

void BrowserSettings::SetDefaultHomePage(const QString& address) {
    QMutexLocker lock(&g_settingsMutex);
    g_defaultHome = address;
}

} // namespace platform
