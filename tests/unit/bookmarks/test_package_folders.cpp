// The folders a package brings into a bookmarks directory: replaced while still as a
// package put them in place, merged into the person's otherwise, the package record, and
// the packages refused before anything is written.
#include "BookmarkFolderFiles.h"
#include "TempDir.h"
#include "bookmarks/store/BookmarkErrors.h"
#include "bookmarks/store/PackageFolders.h"
#include "platform/folderlock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using testing_helpers::Bookmark;
using testing_helpers::ReadBookmarkFolder;
using testing_helpers::ReadFile;
using testing_helpers::TempDir;
using testing_helpers::WriteBookmarkFolder;
using testing_helpers::WriteFile;

namespace {

// Folder names and descriptions are Windows-1252 bytes in records, UTF-8 on disk.
const Bookmark A{"Alhambra", "http://alhambra.es/", "Entradas", "JPEG-A1"};
const Bookmark A2{"Alhambra de Granada", "http://alhambra.es/", std::nullopt, "JPEG-A2"};
const Bookmark B{"Burgos", "http://burgos.es/", std::nullopt, "JPEG-B"};
const Bookmark C{"C\xE1" "diz", "http://cadiz.es/", "mis notas", "mi foto", 1};
const Bookmark Cp{"Cadiz", "http://cadiz.es/", "notas del editor", "foto del editor"};
const Bookmark Cbare{"Cadiz", "http://cadiz.es/", std::nullopt, std::nullopt};
const Bookmark D{"Dos Hermanas", "http://dos.es/", "borrado", std::nullopt, 0, 1};
const Bookmark E{"Ebro", "http://ebro.es/", std::nullopt, std::nullopt, 0, 1};

Bookmark With(Bookmark b, std::optional<std::string> notes, std::optional<std::string> picture, uint8_t checked) {
    b.Notes = std::move(notes);
    b.Picture = std::move(picture);
    b.Checked = checked;
    return b;
}

std::vector<QString> Install(const QString& bookmarks, const QString& unpacked) {
    platform::FolderLock lock(bookmarks);
    return bookmarks::InstallPackageFolders(lock, bookmarks, unpacked);
}

// Installs a package holding one folder name with bookmarks.
std::vector<QString> InstallPackage(const QString& bookmarks, const QString& name, const std::vector<Bookmark>& package) {
    TempDir unpacked;
    WriteBookmarkFolder(unpacked.path(), name, package);
    return Install(bookmarks, unpacked.path());
}

// The record's lines, as written.
QByteArray Record(const QString& bookmarks) { return ReadFile(bookmarks + "/" + bookmarks::kPackageRecordName); }

} // namespace

struct PackageRow {
    const char* name;
    std::optional<std::vector<Bookmark>> earlierPackage; // installed first by a package
    std::optional<std::vector<Bookmark>> person;         // then the folder as the person left it
    std::vector<Bookmark> package;
    std::vector<Bookmark> expected;
    bool replaced; // the package's folder as it came: recorded as the publisher's
};

class PackageFolders : public ::testing::TestWithParam<PackageRow> {};

TEST_P(PackageFolders, ReplacedOrMerged) {
    const PackageRow& r = GetParam();
    TempDir dir;
    const QString bookmarks = dir.path();
    WriteBookmarkFolder(bookmarks, "Otra", {B}); // another folder of the person's, never touched
    const QByteArray other = ReadFile(bookmarks + "/Otra.mbb");
    if (r.earlierPackage) {
        ASSERT_EQ(InstallPackage(bookmarks, "Viajes", *r.earlierPackage), std::vector<QString>{"Viajes"});
    }
    if (r.person) WriteBookmarkFolder(bookmarks, "Viajes", *r.person);

    EXPECT_EQ(InstallPackage(bookmarks, "Viajes", r.package), std::vector<QString>{"Viajes"});
    EXPECT_EQ(ReadBookmarkFolder(bookmarks, "Viajes"), r.expected);
    const QString digest = bookmarks::FolderDigest(bookmarks, "Viajes");
    EXPECT_EQ(Record(bookmarks).contains((digest + " Viajes\n").toUtf8()), r.replaced) << Record(bookmarks).toStdString();
    EXPECT_EQ(Record(bookmarks).contains("Viajes"), r.replaced);
    EXPECT_EQ(ReadBookmarkFolder(bookmarks, "Otra"), std::vector<Bookmark>{B});
    EXPECT_EQ(ReadFile(bookmarks + "/Otra.mbb"), other);
    // Only the folder pairs and the store's own dot-files: no work file is left.
    EXPECT_EQ(QDir(bookmarks).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({".korrix-lock", ".korrix-paquetes", "Otra.dbb", "Otra.mbb", "Viajes.dbb", "Viajes.mbb"}))
        << QDir(bookmarks).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackageFolders,
    ::testing::Values(
        PackageRow{"new", std::nullopt, std::nullopt, {B, A}, {B, A}, true},
        // The publisher may take bookmarks away from a folder nobody changed.
        PackageRow{"untouched_package_folder_replaced", std::vector<Bookmark>{A, B}, std::nullopt, {A2}, {A2}, true},
        // The person added C to the package's folder: merged; A's notes stay with its address.
        PackageRow{"person_changed_folder_merged", std::vector<Bookmark>{A, B}, std::vector<Bookmark>{A, B, C}, {A2},
                   {With(A2, "Entradas", "JPEG-A2", 0), B, C}, false},
        // Never a package's: the same address is replaced (description and picture from
        // the package, the person's notes and start-up mark kept), the rest stays.
        PackageRow{"never_a_package_folder_merged", std::nullopt, std::vector<Bookmark>{C, B}, {Cp, A},
                   {A, B, With(Cp, "mis notas", "foto del editor", 1)}, false},
        PackageRow{"package_without_picture_keeps_the_persons", std::nullopt, std::vector<Bookmark>{C}, {Cbare},
                   {With(Cbare, "mis notas", "mi foto", 1)}, false},
        PackageRow{"same_address_not_doubled", std::vector<Bookmark>{A}, std::vector<Bookmark>{A, C}, {A}, {A, C}, false},
        PackageRow{"deleted_records_go", std::nullopt, std::vector<Bookmark>{B, D}, {A, E}, {A, B}, false}),
    [](const ::testing::TestParamInfo<PackageRow>& info) { return std::string(info.param.name); });

// A merged folder is the person's from then on: the package, installed again, merges again.
TEST(PackageFoldersRecord, AMergedFolderStaysThePersons) {
    TempDir dir;
    WriteBookmarkFolder(dir.path(), "Viajes", {C});
    InstallPackage(dir.path(), "Viajes", {A});
    InstallPackage(dir.path(), "Viajes", {A2});
    EXPECT_EQ(ReadBookmarkFolder(dir.path(), "Viajes"), (std::vector<Bookmark>{With(A2, "Entradas", "JPEG-A2", 0), C}));
}

// The record is read and replaced, never through a link: a planted one naming the person's
// folder's digest gives the package no authority over it, and its target stays as it was.
TEST(PackageFoldersRecord, NeverThroughALink) {
    TempDir dir, outside;
    WriteBookmarkFolder(dir.path(), "Viajes", {C});
    const QByteArray forged = (bookmarks::FolderDigest(dir.path(), "Viajes") + " Viajes\n").toUtf8();
    WriteFile(outside.file("record"), forged);
    ASSERT_TRUE(QFile::link(outside.file("record"), dir.file(bookmarks::kPackageRecordName)));
    InstallPackage(dir.path(), "Viajes", {A});
    EXPECT_EQ(ReadBookmarkFolder(dir.path(), "Viajes"), (std::vector<Bookmark>{A, C}));
    EXPECT_EQ(ReadFile(outside.file("record")), forged);
    EXPECT_FALSE(QFileInfo(dir.file(bookmarks::kPackageRecordName)).isSymLink());
}

// Folder names pair as the store pairs them (only A-Z fold): "ÑANDÚ" is not "ñandú".
TEST(PackageFoldersRecord, NamesPairAsTheStoreFindsThem) {
    TempDir dir;
    WriteBookmarkFolder(dir.path(), QString::fromUtf8("ñandú"), {C});
    EXPECT_EQ(InstallPackage(dir.path(), QString::fromUtf8("ÑANDÚ"), {A}), std::vector<QString>{QString::fromUtf8("ÑANDÚ")});
    EXPECT_EQ(ReadBookmarkFolder(dir.path(), QString::fromUtf8("ñandú")), std::vector<Bookmark>{C});
    EXPECT_EQ(ReadBookmarkFolder(dir.path(), QString::fromUtf8("ÑANDÚ")), std::vector<Bookmark>{A});
    // A-Z do fold: "VIAJES" is the person's "Viajes", merged under the person's spelling.
    WriteBookmarkFolder(dir.path(), "Viajes", {C});
    EXPECT_EQ(InstallPackage(dir.path(), "VIAJES", {A}), std::vector<QString>{"VIAJES"});
    EXPECT_EQ(ReadBookmarkFolder(dir.path(), "Viajes"), (std::vector<Bookmark>{A, C}));
    EXPECT_FALSE(QFileInfo::exists(dir.file("VIAJES.dbb")));
}

// Packages whose folder files cannot go in as the store reads them are refused before
// anything is written.
TEST(PackageFoldersRecord, RefusedWhole) {
    struct Row {
        const char* what;
        std::vector<QString> files;
    } rows[] = {
        {"a blob file without its record file", {"a.dbb", "b.mbb"}},
        {"a blob file paired only beyond A-Z", {QString::fromUtf8("ÑANDÚ.dbb"), QString::fromUtf8("ñandú.mbb")}},
        {"a store work file", {"a.dbb", "Viajes.dbn"}},
        {"a store work file in capitals", {"a.dbb", "VIAJES.MB2"}},
        {"one folder in two spellings", {"Viajes.dbb", "VIAJES.dbb"}},
    };
    for (const Row& r : rows) {
        TempDir dir, unpacked;
        WriteBookmarkFolder(dir.path(), "Viajes", {C});
        for (const QString& f : r.files) WriteFile(unpacked.file(f), "x");
        EXPECT_THROW(Install(dir.path(), unpacked.path()), bookmarks::FolderNameError) << r.what;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), QStringList({"Viajes.dbb", "Viajes.mbb"})) << r.what;
        EXPECT_EQ(ReadBookmarkFolder(dir.path(), "Viajes"), std::vector<Bookmark>{C}) << r.what;
    }
}
