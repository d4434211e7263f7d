// The memory the windows hold for a skin's pictures, weighed from their headers, and the
// budget a skin must keep to.
#include "platform/jpeg.h"
#include "skin/RecFileWriter.h"
#include "skin/SkinBudget.h"
#include "skin/SkinErrors.h"
#include "skin/SkinPictures.h"
#include "skin/TRecFile.h"

#include "SkinFixtures.h"
#include "TempDir.h"

#include <QFile>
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

// Each picture: 4 bytes a pixel decoded, as much again fitted to the screen; the bottom
// frame once more decoded for the tabs' background.
TEST_P(SkinWeightTest, PicturesTheWindowsLoadWeighWhatTheWindowsHold) {
    const WeighCase& c = GetParam();
    TempDir dir;
    skin::WriteRecFile(dir.file("s.dbr"), c.items);
    EXPECT_EQ(skin::SkinDecodedBytes(dir.file("s.dbr")), c.bytes) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkinWeightTest,
    ::testing::Values(
        WeighCase{"frame and a button", {{"ARRIBA", "", 2, Jpeg(800, 60)}, {"BBACK_N", "1,2", 2, Jpeg(40, 30)}},
                  (800 * 60 + 40 * 30) * 4 * 2},
        WeighCase{"custom buttons and the bookmarks window's disabled pictures",
                  {{"PERSO04_P", "", 2, Jpeg(20, 10)}, {"BOOKMAS_D", "", 2, Jpeg(10, 10)}}, (200 + 100) * 4 * 2},
        WeighCase{"the bottom frame is decoded again for the tabs", {{"ABAJO", "", 2, Jpeg(100, 10)}},
                  1000 * 4 * 3},
        WeighCase{"a name counts once, as its first record",
                  {{"ARRIBA", "", 2, Jpeg(10, 10)}, {"ARRIBA", "", 2, JpegClaiming(8192, 8192)}}, 400 * 2},
        WeighCase{"pictures no window loads weigh nothing",
                  {{"EXTRA", "", 2, JpegClaiming(8192, 8192)}, {"PERSO05_N", "", 2, JpegClaiming(8192, 8192)}}, 0},
        WeighCase{"other kinds weigh nothing", {{"ARRIBA", "", 3, JpegClaiming(8192, 8192)}}, 0},
        WeighCase{"unreadable and empty pictures weigh nothing",
                  {{"ARRIBA", "", 2, QByteArray("no picture")}, {"ABAJO", "", 2, QByteArray()}}, 0},
        WeighCase{"sizes from the headers alone", {{"ANIM", "", 2, JpegClaiming(8192, 8192)}}, 8192LL * 8192 * 4 * 2},
        // 2^32 pixels and more: a product in 32 bits would wrap round to a small weight.
        WeighCase{"the largest sizes a header can declare",
                  {{"ARRIBA", "", 2, JpegClaiming(65500, 65500)}, {"ABAJO", "", 2, JpegClaiming(65500, 65500)}},
                  65500LL * 65500 * 4 * 5}),
    [](const auto& info) {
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
    for (const std::string& name : skin::LoadedPictures()) {
        if (items.size() == 90) break;
        items.push_back({name, "", 2, big});
    }
    skin::WriteRecFile(dir.file("enorme.dbr"), items);
    // The bottom frame, among them, once more.
    EXPECT_EQ(skin::SkinDecodedBytes(dir.file("enorme.dbr")), 90LL * 8192 * 8192 * 4 * 2 + 8192LL * 8192 * 4);
    try {
        skin::CheckSkinBudget(dir.file("enorme.dbr"));
        ADD_FAILURE() << "not refused";
    } catch (const skin::SkinBudgetError& e) {
        EXPECT_STREQ(e.what(), "Skin too large: its pictures take 46336 MiB decoded, more than the 128 MiB a skin may take");
    }
}

TEST(SkinBudget, TheBudgetItselfIsAllowed) {
    // kSkinMemoryBudget is 128 MiB: a picture of 4096 x 4096 pixels held twice exactly.
    static_assert(skin::kSkinMemoryBudget == 4096LL * 4096 * 4 * 2);
    TempDir dir;
    skin::WriteRecFile(dir.file("justo.dbr"), {{"ARRIBA", "", 2, JpegClaiming(4096, 4096)}});
    EXPECT_NO_THROW(skin::CheckSkinBudget(dir.file("justo.dbr")));
    EXPECT_TRUE(skin::WithinSkinBudget(dir.file("justo.dbr")));
    skin::WriteRecFile(dir.file("pasado.dbr"), {{"ARRIBA", "", 2, JpegClaiming(4096, 4096)}, {"ABAJO", "", 2, Jpeg(1, 1)}});
    EXPECT_THROW(skin::CheckSkinBudget(dir.file("pasado.dbr")), skin::SkinBudgetError);
    EXPECT_FALSE(skin::WithinSkinBudget(dir.file("pasado.dbr")));
    // A budget of the caller's.
    EXPECT_THROW(skin::CheckSkinBudget(dir.file("justo.dbr"), 4096LL * 4096 * 4 * 2 - 1), skin::SkinBudgetError);
}

TEST(SkinBudget, TheSingleHugeBottomFrameOfTheFaultIsRefused) {
    // 5700 x 5700: 124 MiB decoded, under the budget counted once; the windows held 3.5
    // times that (its panel, the tabs' background, the copy fitted to the screen).
    TempDir dir;
    skin::WriteRecFile(dir.file("abajo.dbr"), {{"ABAJO", "", 2, JpegClaiming(5700, 5700)}});
    EXPECT_LT(5700LL * 5700 * 4, skin::kSkinMemoryBudget);
    EXPECT_FALSE(skin::WithinSkinBudget(dir.file("abajo.dbr")));
}

// An index of more records than a skin holds is refused before any lookup reads it all;
// the most a skin may hold is allowed.
TEST(SkinBudget, AnIndexOfMoreRecordsThanASkinHoldsIsRefused) {
    TempDir dir;
    for (const int records : {skin::kSkinMaxRecords, skin::kSkinMaxRecords + 1}) {
        std::vector<skin::RecFileItem> items;
        items.push_back({"ARRIBA", "", 2, Jpeg(8, 8)});
        while (int(items.size()) < records) items.push_back({"X" + std::to_string(items.size()), "", 3, QByteArray("x")});
        const QString path = dir.file("n" + QString::number(records) + ".dbr");
        skin::WriteRecFile(path, items);
        if (records <= skin::kSkinMaxRecords) {
            EXPECT_NO_THROW(skin::CheckSkinBudget(path)) << records;
            continue;
        }
        try {
            skin::CheckSkinBudget(path);
            ADD_FAILURE() << "not refused";
        } catch (const skin::SkinBudgetError& e) {
            EXPECT_STREQ(e.what(), "Skin index too large: 4097 records, more than the 4096 a skin may hold");
        }
    }
}


// A skin is worn whole or not at all: every picture the windows load that the skin holds
// must decode as the windows decode it.
struct PicturesCase {
    const char* name;
    std::vector<skin::RecFileItem> items;
    bool decodes;
};

class SkinPicturesTest : public ::testing::TestWithParam<PicturesCase> {};

TEST_P(SkinPicturesTest, EveryPictureTheWindowsLoadDecodes) {
    const PicturesCase& c = GetParam();
    TempDir dir;
    skin::WriteRecFile(dir.file("s.dbr"), c.items);
    if (c.decodes)
        EXPECT_NO_THROW(skin::CheckSkinPictures(dir.file("s.dbr"))) << c.name;
    else
        EXPECT_THROW(skin::CheckSkinPictures(dir.file("s.dbr")), skin::SkinPictureError) << c.name;
    EXPECT_EQ(skin::SkinApplicable(dir.file("s.dbr")), c.decodes) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkinPicturesTest,
    ::testing::Values(
        PicturesCase{"whole pictures", {{"ARRIBA", "", 2, Jpeg(80, 6)}, {"BOOKMAS_D", "", 2, Jpeg(10, 10)}}, true},
        PicturesCase{"a picture the skin lacks is no fault", {{"ARRIBA", "", 2, Jpeg(80, 6)}}, true},
        PicturesCase{"an empty record loads as none", {{"ARRIBA", "", 2, QByteArray()}}, true},
        PicturesCase{"a picture no window loads is not looked at", {{"EXTRA", "", 2, QByteArray("basura")}}, true},
        PicturesCase{"no picture at all", {{"ARRIBA", "", 2, Jpeg(80, 6)}, {"BBACK_N", "", 2, QByteArray("basura")}},
                     false},
        PicturesCase{"a picture cut short", {{"ABAJO", "", 2, Jpeg(200, 100).left(300)}}, false},
        PicturesCase{"a header without its picture", {{"PERSO01_N", "", 2, JpegClaiming(64, 64)}}, false},
        PicturesCase{"a damaged disabled picture of the bookmarks window", {{"BOOKMAS_D", "", 2, QByteArray(64, '\x55')}},
                     false},
        // The windows place a button by its normal picture's info text, and the animation by
        // its strip's, before decoding it.
        PicturesCase{"a button placed where no number says", {{"BBACK_N", "x,1", 2, Jpeg(10, 10)}}, false},
        PicturesCase{"a custom button's place without a comma", {{"PERSO01_N", "12", 2, Jpeg(10, 10)}}, false},
        PicturesCase{"an empty animation strip that places nothing", {{"ANIM", "a,b", 2, QByteArray()}}, false},
        PicturesCase{"a place with a link", {{"PERSO02_N", "10,4*http://example.org/", 2, Jpeg(10, 10)}}, true},
        PicturesCase{"info texts no window reads for a place", {{"ARRIBA", "basura", 2, Jpeg(80, 6)},
                                                                {"BBACK_I", "x,1", 2, Jpeg(10, 10)}}, true}));

TEST(SkinPictures, ASkinThatCannotBeOpenedIsNotApplicable) {
    TempDir dir;
    EXPECT_NO_THROW(skin::CheckSkinPictures(dir.file("none.dbr")));
    EXPECT_FALSE(skin::SkinApplicable(dir.file("none.dbr")));
    // An index without its data file does not open either.
    skin::WriteRecFile(dir.file("sola.dbr"), {{"ARRIBA", "", 2, Jpeg(8, 8)}});
    EXPECT_TRUE(skin::SkinApplicable(dir.file("sola.dbr")));
    QFile::remove(dir.file("sola.mbr"));
    EXPECT_FALSE(skin::SkinApplicable(dir.file("sola.dbr")));
}

} // namespace
