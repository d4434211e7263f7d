// The skins the build lays out in the demo installation: every picture the windows ask
// for, pictures that decode, placements that fit the 800-pixel layout, and a settings
// file the browser can apply.
#include "platform/ini.h"
#include "platform/jpeg.h"
#include "skin/SkinBudget.h"
#include "skin/SkinPictures.h"
#include "skin/SkinErrors.h"
#include "skin/TRecFile.h"

#include "TempDir.h"

#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QRect>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

using testing_helpers::DemoDir;

namespace {

// Buttons of the main window whose four states the browser assigns, those it assigns
// three states, and the bookmarks window's buttons (three states; two of them also get a
// disabled picture by the window's own form).
const char* const kFourStates[] = {"BBACK", "BFORWARD", "BSTOP", "BHOME", "BRELOAD",
                                   "BVISUALBOOK", "BIMPRIMIR", "BMAIL", "BPROPIE"};
const char* const kThreeStates[] = {"BZOOM", "BMASCARPET", "BMENOSCARPET", "BMIMIZAR", "BCERRAR", "BAYUDA",
                                    "BABRIR", "BSAVE", "BSMS", "BBUSCADOR", "BFIND", "BSKINS",
                                    "PERSO01", "PERSO02", "PERSO03", "PERSO04"};
const char* const kBookButtons[] = {"BOOKSALIR", "BOOKCARPMAS", "BOOKCARPMENOS", "BOOKCARPMOD",
                                    "BGNOTAS", "BOOKMAS", "BOOKMENOS", "BOOKMOD"};

std::vector<std::string> RequiredNames() {
    std::vector<std::string> v = {"ARRIBA", "ABAJO", "IZQUIERDA", "DERECHA", "ANIM", "LOGO", "VBOOKMARK",
                                  "BOOKSALIR_D", "BOOKMAS_D"};
    for (const char* b : kFourStates)
        for (const char* s : {"_N", "_I", "_P", "_D"}) v.push_back(std::string(b) + s);
    for (const char* b : kThreeStates)
        for (const char* s : {"_N", "_I", "_P"}) v.push_back(std::string(b) + s);
    for (const char* b : kBookButtons)
        for (const char* s : {"_N", "_I", "_P"}) v.push_back(std::string(b) + s);
    return v;
}

class ShippedSkin : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        dbr_ = DemoDir() + "/skins/" + GetParam() + ".dbr";
        ASSERT_TRUE(QFileInfo::exists(dbr_)) << dbr_.toStdString() << " is missing: build the target korrix_skins";
        file_.SetFilename(dbr_);
        file_.SetActive(true);
        ASSERT_TRUE(file_.Active());
    }

    // The decoded picture and its info text; a null image when the entry is missing.
    std::pair<QImage, std::string> Picture(const std::string& name) {
        QByteArray data;
        std::string info;
        if (file_.FindEntry(name, skin::kPictureKind) < 0) return {};
        file_.LoadEntry(name, skin::kPictureKind, data, info);
        return {platform::DecodeJpeg(data, platform::JpegDecode::Accurate), info};
    }
    QSize SizeOf(const std::string& name) { return Picture(name).first.size(); }

    // Where the control showing name as its normal picture lands, at its picture's size.
    QRect Placed(const std::string& name, int frames = 1) {
        auto [img, info] = Picture(name);
        const skin::InfoPlacement at = skin::ParseInfoPlacement(info);
        return QRect(at.left, at.top, img.width() / frames, img.height());
    }

    int IniInt(const char* section, const char* key) {
        const auto v = platform::IniRead(skin::TRecFile::SiblingPath(dbr_, "ini"), section, key);
        if (!v) throw std::runtime_error(std::string("settings file lacks ") + section + "/" + key);
        return skin::StrToInt(*v);
    }
    QRect AddressBox() {
        return QRect(IniInt("Direcciones", "Left"), IniInt("Direcciones", "Top"), IniInt("Direcciones", "Width"),
                     IniInt("Direcciones", "height"));
    }

    QString dbr_;
    skin::TRecFile file_;
};

TEST_P(ShippedSkin, HoldsEveryPictureTheWindowsAskForAndEachDecodes) {
    for (const std::string& name : RequiredNames()) {
        SCOPED_TRACE(name);
        ASSERT_GE(file_.FindEntry(name, skin::kPictureKind), 0);
        EXPECT_FALSE(Picture(name).first.isNull());
    }
}

TEST_P(ShippedSkin, EntryNamesAreUniqueAndEveryInfoTextPlaces) {
    std::set<std::string> seen;
    for (int i = 0; i < file_.RecordCount(); ++i) {
        const skin::TRecEntry e = file_.Record(i);
        SCOPED_TRACE(e.Name);
        EXPECT_TRUE(seen.insert(e.Name).second) << "duplicate entry";
        EXPECT_EQ(e.Kind, skin::kPictureKind);
        if (!e.Info.empty()) {
            EXPECT_NO_THROW(skin::ParseInfoPlacement(e.Info));
        }
    }
}

TEST_P(ShippedSkin, EveryStateOfAButtonHasTheSizeOfItsNormalPicture) {
    // Autosized buttons would jump when the pointer enters them otherwise.
    auto check = [&](const std::string& base, std::initializer_list<const char*> states) {
        const QSize normal = SizeOf(base + "_N");
        for (const char* s : states) EXPECT_EQ(SizeOf(base + s), normal) << base + s;
    };
    for (const char* b : kFourStates) check(b, {"_I", "_P", "_D"});
    for (const char* b : kThreeStates) check(b, {"_I", "_P"});
    for (const char* b : kBookButtons) check(b, {"_I", "_P"});
    check("BOOKSALIR", {"_D"});
    check("BOOKMAS", {"_D"});
}

TEST_P(ShippedSkin, TopPanelControlsFitTheTopFrameWithoutOverlapping) {
    const QSize top = SizeOf("ARRIBA");
    EXPECT_EQ(top.width(), 800);
    QMap<QString, QRect> placed;
    for (const char* b : kFourStates) placed[b] = Placed(std::string(b) + "_N");
    for (const char* b : kThreeStates) placed[b] = Placed(std::string(b) + "_N");
    placed["ANIM"] = Placed("ANIM", 5);
    placed["UrlCombo"] = AddressBox();
    for (auto a = placed.begin(); a != placed.end(); ++a) {
        EXPECT_TRUE(QRect(QPoint(0, 0), top).contains(*a)) << a.key().toStdString() << " leaves the top frame";
        for (auto b = std::next(a); b != placed.end(); ++b)
            EXPECT_FALSE(a->intersects(*b)) << a.key().toStdString() << " overlaps " << b.key().toStdString();
    }
}

TEST_P(ShippedSkin, FramePiecesCoverEverySupportedScreen) {
    const QSize top = SizeOf("ARRIBA"), bottom = SizeOf("ABAJO"), left = SizeOf("IZQUIERDA"), right = SizeOf("DERECHA");
    EXPECT_EQ(bottom.width(), 800);
    EXPECT_EQ(left.width(), right.width());
    EXPECT_EQ(left.height(), right.height());
    // The panels scale by width/800 but the side strips never do: they must reach from
    // the top panel down to the bottom panel on each screen the browser accepts.
    for (const QSize screen : {QSize(800, 600), QSize(1024, 768), QSize(1280, 1024)}) {
        const double f = screen.width() / 800.0;
        const int gap = screen.height() - int(std::nearbyint(top.height() * f)) - int(std::nearbyint(bottom.height() * f)) - 1;
        EXPECT_GE(left.height(), gap) << screen.width();
        EXPECT_LT(2 * left.width(), screen.width() / 20) << "side strips eat the page";
    }
}

TEST_P(ShippedSkin, AnimationStripHoldsFiveEqualFrames) {
    const QSize strip = SizeOf("ANIM");
    ASSERT_FALSE(strip.isEmpty());
    EXPECT_EQ(strip.width() % 5, 0);
    // frames differ from one another: the strip is an animation, not one picture repeated
    const QImage img = Picture("ANIM").first;
    const int w = strip.width() / 5;
    for (int f = 1; f < 5; ++f) EXPECT_NE(img.copy(0, 0, w, strip.height()), img.copy(f * w, 0, w, strip.height())) << f;
}

TEST_P(ShippedSkin, CustomButtonsTwoAndThreeCarryLinksOneAndFourDoNot) {
    struct Case {
        const char* name;
        bool link;
    } cases[] = {{"PERSO01_N", false}, {"PERSO02_N", true}, {"PERSO03_N", true}, {"PERSO04_N", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string info = Picture(c.name).second;
        const std::string link = skin::InfoLink(info);
        EXPECT_EQ(info.find('*') != std::string::npos, c.link);
        if (c.link) {
            EXPECT_EQ(link.rfind("https://www.example.", 0), 0u) << link;
        }
    }
}

TEST_P(ShippedSkin, BookmarksWindowBackgroundAndButtons) {
    // The window shows its background one pixel left of its edge and takes its size.
    const QSize fondo = SizeOf("VBOOKMARK");
    EXPECT_EQ(fondo, QSize(502, 350));
    const QRect window(0, 0, fondo.width() - 1, fondo.height());
    std::vector<std::pair<std::string, QRect>> buttons;
    for (const char* b : kBookButtons) buttons.emplace_back(b, Placed(std::string(b) + "_N"));
    for (size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_TRUE(window.contains(buttons[i].second)) << buttons[i].first;
        for (size_t j = i + 1; j < buttons.size(); ++j)
            EXPECT_FALSE(buttons[i].second.intersects(buttons[j].second)) << buttons[i].first << " " << buttons[j].first;
    }
}

TEST_P(ShippedSkin, SplashPictureFillsTheSplashWindow) {
    auto [logo, info] = Picture("LOGO");
    EXPECT_GE(logo.width(), 200);
    EXPECT_LE(logo.width(), 640);
    const skin::InfoPlacement at = skin::ParseInfoPlacement(info);
    EXPECT_EQ(at.left, 0);
    EXPECT_EQ(at.top, 0);
}

TEST_P(ShippedSkin, SettingsFileHoldsEveryKeyAndReadableStatusColours) {
    const QRect address = AddressBox();
    EXPECT_GT(address.width(), 200);
    EXPECT_GE(address.height(), 16);
    const int back = IniInt("Estado", "ColorFondo"), text = IniInt("Estado", "ColorFuente");
    const int window = IniInt("Ventana", "Color");
    for (int c : {back, text, window}) EXPECT_EQ(c & ~0xFFFFFF, 0) << "not 0x00BBGGRR: " << c;
    // Tab captions and the status line are drawn in the text colour on the background
    // colour: they must be far apart in brightness.
    auto luma = [](int c) { return 0.299 * (c & 0xFF) + 0.587 * ((c >> 8) & 0xFF) + 0.114 * ((c >> 16) & 0xFF); };
    EXPECT_GT(std::abs(luma(back) - luma(text)), 100.0);
}

TEST_P(ShippedSkin, TakesLittleOfTheSkinMemoryBudget) {
    // Each weighs every picture the windows load, as decoded: about 2 MiB, held twice (the
    // copy fitted to the screen) and the bottom frame once more. The budget leaves room
    // for skins drawn larger, not for one of gigabytes.
    int64_t decoded = 0;
    for (const std::string& name : RequiredNames()) {
        const QSize size = SizeOf(name);
        decoded += int64_t(size.width()) * size.height() * 4;
    }
    const QSize bottom = SizeOf(std::string(skin::kBottomFrame));
    EXPECT_EQ(skin::SkinDecodedBytes(dbr_), decoded * 2 + int64_t(bottom.width()) * bottom.height() * 4);
    EXPECT_LT(decoded, 3 * 1024 * 1024);
    EXPECT_GE(skin::kSkinMemoryBudget, 32 * decoded);
}

INSTANTIATE_TEST_SUITE_P(Skins, ShippedSkin, testing::Values("belvane", "azul"));

} // namespace
