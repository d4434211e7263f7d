// The folders the build lays out in the demo installation.
#include "TempDir.h"
#include "bookmarks/store/BookmarkFolders.h"
#include "bookmarks/store/TBookmarkFolder.h"

#include <QUrl>
#include <gtest/gtest.h>

using namespace bookmarks;

namespace {

QString DemoBookmarks() { return testing_helpers::DemoDir() + "/bookmarks"; }

// The name is both the folder to open and the test's name suffix, so it has to suit GoogleTest's
// rules for parameter names. The count is a minimum, which lets a folder grow without touching the
// test.
struct ShippedCase {
    const char* name;
    size_t atLeast;
    bool withNotesAndPictures;
};

class ShippedFolderTest : public ::testing::TestWithParam<ShippedCase> {};

TEST_P(ShippedFolderTest, IsSortedAndHoldsWebAddresses) {
    const ShippedCase& c = GetParam();
    ASSERT_TRUE(FolderExists(DemoBookmarks(), c.name));
    TBookmarkFolder folder(DemoBookmarks());
    folder.OpenFolder(c.name);
    // Without this lower bound an empty folder would pass, as the loop would have nothing to
    // check.
    ASSERT_GE(size_t(folder.Count()), c.atLeast);
    for (int i = 0; i < folder.Count(); ++i) {
        const TBookmarkRecord r = folder.ReadRecord(i);
        // Comparing neighbours is enough to prove the whole folder sorted. Equal descriptions are
        // allowed, hence "less or equal".
        if (i > 0) {
            EXPECT_LE(CompareDescriptions(folder.ReadRecord(i - 1).Description, r.Description), 0);
        }
        EXPECT_FALSE(r.Description.empty());
        EXPECT_FALSE(r.IsDeleted());
        const QUrl url(QString::fromLatin1(r.Address));
        EXPECT_TRUE(url.isValid() && url.scheme() == "https" && !url.host().isEmpty()) << r.Address;
        if (c.withNotesAndPictures) {
            // Stops the test here if either run is absent, because the reads below need real
            // offsets and sizes.
            ASSERT_TRUE(r.HasNotes() && r.HasPicture()) << r.Description;
            const std::string notes = folder.ReadBlob(r.NotesOffset, r.NotesSize);
            EXPECT_EQ(notes.size(), size_t(r.NotesSize));
            EXPECT_EQ(notes.substr(notes.size() - 2), "\r\n");
            const std::string picture = folder.ReadBlob(r.PictureOffset, r.PictureSize);
            ASSERT_EQ(picture.size(), size_t(r.PictureSize));
            // A JPEG opens with FF D8 FF and closes with FF D9; checking both ends shows that
            // offset and size frame the whole picture.
            EXPECT_EQ(picture.substr(0, 3), "\xFF\xD8\xFF");
            EXPECT_EQ(picture.substr(picture.size() - 2), "\xFF\xD9");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ShippedFolderTest,
                         ::testing::Values(ShippedCase{"buscadores", 12, false}, ShippedCase{"sms", 5, false},
                                           ShippedCase{"Ejemplos", 3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// In UTF-8 the same letter would be the bytes C3 A1, so finding E1 shows the one-byte form. The
// folder must keep at least one description with that letter.
TEST(ShippedFolders, DescriptionsAreStoredInWindows1252) {
    bool sawAccent = false;
    for (const TBookmarkRecord& r : ReadFolderRecords(DemoBookmarks(), "buscadores"))
        sawAccent |= r.Description.find('\xE1') != std::string::npos; // "á" as one byte
    EXPECT_TRUE(sawAccent);
}

} // namespace
