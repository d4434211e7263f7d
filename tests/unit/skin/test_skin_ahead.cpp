// A skin decoded ahead on a worker: it answers for the pictures the windows load exactly as
// the files do, only for a skin the checks accept, and only while its files are the ones
// that were decoded.
#include "platform/jpeg.h"
#include "skin/RecFileWriter.h"
#include "skin/SkinAhead.h"
#include "skin/SkinPictures.h"
#include "skin/TRecFile.h"

#include "SkinFixtures.h"
#include "TempDir.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

using testing_helpers::JpegClaiming;
using testing_helpers::TempDir;

namespace {

QByteArray Jpeg(int w, int h, QColor colour) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return platform::EncodeJpeg(img, 90);
}

// A small skin: frame pieces, a placed button, an empty record and a picture no window loads.
std::vector<skin::RecFileItem> Skin() {
    return {{"ARRIBA", "", 2, Jpeg(80, 10, Qt::red)},
            {"BBACK_N", "12,3", 2, Jpeg(20, 16, Qt::green)},
            {"BBACK_I", "", 2, Jpeg(20, 16, Qt::blue)},
            {"ANIM", "40,2", 2, Jpeg(50, 10, Qt::gray)},
            {"ABAJO", "no se lee", 2, QByteArray()},
            {"EXTRA", "", 2, Jpeg(8, 8, Qt::white)}};
}

} // namespace

TEST(SkinAhead, AnswersEveryLoadedPictureAsTheFilesGiveIt) {
    TempDir dir;
    skin::WriteRecFile(dir.file("s.dbr"), Skin());
    const auto decoded = skin::TDecodedSkin::DecodeAhead(dir.file("s.dbr")).get();
    ASSERT_TRUE(decoded->Usable());
    EXPECT_EQ(decoded->IndexPath(), dir.file("s.dbr"));
    EXPECT_TRUE(decoded->StillOf(dir.file("s.dbr")));
    skin::TRecFile file;
    file.SetFilename(dir.file("s.dbr"));
    file.SetActive(true);
    for (const std::string& name : skin::LoadedPictures()) {
        const skin::TDecodedPicture* picture = decoded->Find(name);
        ASSERT_NE(picture, nullptr) << name;
        QByteArray bytes;
        std::string info;
        file.LoadEntry(name, skin::kPictureKind, bytes, info);
        EXPECT_EQ(picture->Info, info) << name;
        ASSERT_EQ(picture->Image.has_value(), !bytes.isEmpty()) << name;
        if (picture->Image) EXPECT_EQ(*picture->Image, platform::DecodeJpeg(bytes)) << name;
    }
    EXPECT_EQ(decoded->Find("BBACK_N")->Info, "12,3");
    EXPECT_EQ(decoded->Find("ABAJO")->Info, "no se lee");
    EXPECT_FALSE(decoded->Find("ABAJO")->Image);
    EXPECT_FALSE(decoded->Find("BOOKMAS_N")->Image); // no record: nothing, as the file gives
    EXPECT_EQ(decoded->Find("EXTRA"), nullptr);      // no window loads it
}

struct RefusedCase {
    const char* name;
    std::vector<skin::RecFileItem> items;
};

class SkinAheadRefused : public ::testing::TestWithParam<RefusedCase> {};

// A skin ApplySkin refuses is decoded by no one ahead: its user goes the ordinary way and
// meets the refusal there.
TEST_P(SkinAheadRefused, ASkinTheChecksRefuseIsNotDecodedAhead) {
    TempDir dir;
    skin::WriteRecFile(dir.file("s.dbr"), GetParam().items);
    const auto decoded = skin::TDecodedSkin::Decode(dir.file("s.dbr"));
    EXPECT_FALSE(decoded->Usable());
    EXPECT_FALSE(decoded->StillOf(dir.file("s.dbr")));
    EXPECT_EQ(decoded->Find("ARRIBA"), nullptr);
    skin::TRecFile file;
    file.SetDecodedAhead(decoded);
    file.SetFilename(dir.file("s.dbr"));
    file.SetActive(true);
    ASSERT_TRUE(file.Active());
    EXPECT_EQ(file.DecodedAhead("ARRIBA"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkinAheadRefused,
    ::testing::Values(RefusedCase{"a_picture_that_does_not_decode",
                                  {{"ARRIBA", "", 2, Jpeg(8, 8, Qt::red)}, {"BBACK_N", "", 2, "no es una imagen"}}},
                      RefusedCase{"a_truncated_picture",
                                  {{"ARRIBA", "", 2, Jpeg(80, 10, Qt::red).left(200)}}},
                      RefusedCase{"a_placing_text_that_does_not_read",
                                  {{"ARRIBA", "", 2, Jpeg(8, 8, Qt::red)}, {"BBACK_N", "12,x", 2, Jpeg(8, 8, Qt::red)}}},
                      RefusedCase{"pictures_beyond_the_memory_budget",
                                  {{"ARRIBA", "", 2, Jpeg(8, 8, Qt::red)}, {"ABAJO", "", 2, JpegClaiming(8192, 8192)}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SkinAhead, NoSkinFilesNoDecoding) {
    TempDir dir;
    EXPECT_FALSE(skin::TDecodedSkin::Decode(dir.file("ninguna.dbr"))->Usable());
    // An index without its data file does not open.
    skin::WriteRecFile(dir.file("s.dbr"), Skin());
    ASSERT_TRUE(QFile::remove(dir.file("s.mbr")));
    EXPECT_FALSE(skin::TDecodedSkin::Decode(dir.file("s.dbr"))->Usable());
}

TEST(SkinAhead, TheFileAnswersFromTheDecodingOnlyWhileItsFilesAreTheDecodedOnes) {
    TempDir dir;
    skin::WriteRecFile(dir.file("s.dbr"), Skin());
    skin::WriteRecFile(dir.file("otra.dbr"), Skin());
    const auto decoded = skin::TDecodedSkin::Decode(dir.file("s.dbr"));
    ASSERT_TRUE(decoded->Usable());

    // Given before the file opens or while it is open, for this file alone.
    skin::TRecFile file;
    file.SetDecodedAhead(decoded);
    EXPECT_EQ(file.DecodedAhead("ARRIBA"), nullptr); // closed
    file.SetFilename(dir.file("s.dbr"));
    file.SetActive(true);
    ASSERT_NE(file.DecodedAhead("ARRIBA"), nullptr);
    EXPECT_EQ(file.DecodedAhead("ARRIBA"), decoded->Find("ARRIBA"));
    file.SetActive(false);
    EXPECT_EQ(file.DecodedAhead("ARRIBA"), nullptr);
    file.SetActive(true);
    file.SetDecodedAhead(nullptr);
    EXPECT_EQ(file.DecodedAhead("ARRIBA"), nullptr);
    file.SetDecodedAhead(decoded);
    EXPECT_NE(file.DecodedAhead("ARRIBA"), nullptr);

    skin::TRecFile other;
    other.SetDecodedAhead(decoded);
    other.SetFilename(dir.file("otra.dbr"));
    other.SetActive(true);
    EXPECT_EQ(other.DecodedAhead("ARRIBA"), nullptr);

    // The skin replaced on disk since (a package installed over it): the new files are
    // read, not the old decoding.
    std::vector<skin::RecFileItem> replaced = Skin();
    replaced[0].data = Jpeg(81, 10, Qt::yellow);
    skin::WriteRecFile(dir.file("s.dbr"), replaced);
    EXPECT_FALSE(decoded->StillOf(dir.file("s.dbr")));
    skin::TRecFile reopened;
    reopened.SetDecodedAhead(decoded);
    reopened.SetFilename(dir.file("s.dbr"));
    reopened.SetActive(true);
    ASSERT_TRUE(reopened.Active());
    EXPECT_EQ(reopened.DecodedAhead("ARRIBA"), nullptr);
}
