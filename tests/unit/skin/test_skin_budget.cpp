// The memory a skin's pictures take decoded, weighed from their headers, and the budget
// a skin must keep to.
#include "platform/jpeg.h"
#include "skin/RecFileWriter.h"
#include "skin/SkinBudget.h"
#include "skin/SkinErrors.h"
#include "skin/SkinPictures.h"
#include "skin/TRecFile.h"

#include "SkinFixtures.h"
#include "TempDir.h"

#include <QImage>
#include <gtest/gtest.h>

using testing_helpers::JpegClaiming;
using testing_helpers::TempDir;
using testing_helpers::WriteFile;

namespace {

// A real, decodable picture; its content does not matter because the tests look only at its
// dimensions.
QByteArray Jpeg(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::gray);
    return platform::EncodeJpeg(img, 90);
}

constexpr int64_t MiB = 1024 * 1024;

// One skin to write and the decoded weight expected for it, in bytes.
struct WeighCase {
    const char* name;
    std::vector<skin::RecFileItem> items;
    int64_t bytes;
};

class SkinWeightTest : public ::testing::TestWithParam<WeighCase> {};

TEST_P(SkinWeightTest, PicturesTheWindowsLoadWeighFourBytesAPixel) {
    const WeighCase& c = GetParam();
    TempDir dir;
    // Writes the index and its data file together, so the skin can be opened by its index path.
    skin::WriteRecFile(dir.file("s.dbr"), c.items);
    EXPECT_EQ(skin::SkinDecodedBytes(dir.file("s.dbr")), c.bytes) << c.name;
}

// Weight is width x height x 4, so the first case gives (48000 + 1200) x 4 = 196800 bytes.
// Pictures claiming 8192 x 8192 would add 256 MiB each, which makes a wrongly counted duplicate,
// unknown name or other kind impossible to overlook.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkinWeightTest,
    ::testing::Values(
        WeighCase{"frame and a button", {{"ARRIBA", "", 2, Jpeg(800, 60)}, {"BBACK_N", "1,2", 2, Jpeg(40, 30)}},
                  (800 * 60 + 40 * 30) * 4},
        WeighCase{"custom buttons and the bookmarks window's disabled pictures",
                  {{"PERSO04_P", "", 2, Jpeg(20, 10)}, {"BOOKMAS_D", "", 2, Jpeg(10, 10)}}, (200 + 100) * 4},
        WeighCase{"a name counts once, as its first record",
                  {{"ABAJO", "", 2, Jpeg(10, 10)}, {"ABAJO", "", 2, JpegClaiming(8192, 8192)}}, 400},
        WeighCase{"pictures no window loads weigh nothing",
                  {{"EXTRA", "", 2, JpegClaiming(8192, 8192)}, {"PERSO05_N", "", 2, JpegClaiming(8192, 8192)}}, 0},
        WeighCase{"other kinds weigh nothing", {{"ARRIBA", "", 3, JpegClaiming(8192, 8192)}}, 0},
        WeighCase{"unreadable and empty pictures weigh nothing",
                  {{"ARRIBA", "", 2, QByteArray("no picture")}, {"ABAJO", "", 2, QByteArray()}}, 0},
        WeighCase{"sizes from the headers alone", {{"ANIM", "", 2, JpegClaiming(8192, 8192)}}, 8192LL * 8192 * 4}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "frame and a button"
        // becomes "frame_and_a_button". Case names must still differ after this. The cast is
        // needed because isalnum is undefined for negative char values.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum((unsigned char)ch)) ch = '_';
        return n;
    });

TEST(SkinBudget, ASkinThatCannotBeOpenedWeighsNothing) {
    TempDir dir;
    EXPECT_EQ(skin::SkinDecodedBytes(dir.file("none.dbr")), 0);
    // An index without its data file cannot be opened either.
    WriteFile(dir.file("sola.dbr"), QByteArray(116, '\0'));
    EXPECT_EQ(skin::SkinDecodedBytes(dir.file("sola.dbr")), 0);
    // Weighing nothing, such a skin passes the budget check; the failure to open has to be noticed
    // elsewhere.
    EXPECT_NO_THROW(skin::CheckSkinBudget(dir.file("none.dbr")));
}

TEST(SkinBudget, ManyLargePlainPicturesAreRefused) {
    // The skin of the fault: ~90 pictures of 8192 x 8192, gigabytes once decoded.
    TempDir dir;
    std::vector<skin::RecFileItem> items;
    const QByteArray big = JpegClaiming(8192, 8192);
    // Names must come from the list of loaded pictures, since others weigh nothing, and each may
    // be used only once because duplicates are not counted.
    for (const std::string& name : skin::LoadedPictures()) {
        if (items.size() == 90) break;
        items.push_back({name, "", 2, big});
    }
    skin::WriteRecFile(dir.file("enorme.dbr"), items);
    // The LL suffix makes the product 64-bit; it would overflow an int.
    EXPECT_EQ(skin::SkinDecodedBytes(dir.file("enorme.dbr")), 90LL * 8192 * 8192 * 4);
    try {
        skin::CheckSkinBudget(dir.file("enorme.dbr"));
        ADD_FAILURE() << "not refused";
    } catch (const skin::SkinBudgetError& e) {
        // 90 pictures of 256 MiB make the 23040 MiB in the text.
        EXPECT_STREQ(e.what(), "Skin too large: its pictures take 23040 MiB decoded, more than the 128 MiB a skin may take");
    }
}

TEST(SkinBudget, TheBudgetItselfIsAllowed) {
    // kSkinMemoryBudget is 128 MiB: 8192 x 4096 pixels of 4 bytes exactly.
    static_assert(skin::kSkinMemoryBudget == 8192LL * 4096 * 4);
    TempDir dir;
    // Exactly at the limit: a skin is refused only when it weighs more than the budget.
    skin::WriteRecFile(dir.file("justo.dbr"), {{"ARRIBA", "", 2, JpegClaiming(8192, 4096)}});
    EXPECT_NO_THROW(skin::CheckSkinBudget(dir.file("justo.dbr")));
    // The extra 1 x 1 picture adds 4 bytes, the smallest step over the limit.
    skin::WriteRecFile(dir.file("pasado.dbr"), {{"ARRIBA", "", 2, JpegClaiming(8192, 4096)}, {"ABAJO", "", 2, Jpeg(1, 1)}});
    EXPECT_THROW(skin::CheckSkinBudget(dir.file("pasado.dbr")), skin::SkinBudgetError);
    // A budget of the caller's.
    EXPECT_THROW(skin::CheckSkinBudget(dir.file("justo.dbr"), 8192LL * 4096 * 4 - 1), skin::SkinBudgetError);
}

} // namespace
