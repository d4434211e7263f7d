/*
 * Expands the button tables into flat lists of picture names. The loaded list starts from the
 * required one and adds pictures a skin may lack, so a new table row reaches both lists.
 */
#include "skin/SkinPictures.h"

namespace skin {

std::vector<std::string> RequiredPictures() {
    std::vector<std::string> names;
    for (std::string_view n : {kAnimation, kSplash, kTopFrame, kBottomFrame, kLeftFrame, kRightFrame, kBookBackground})
        names.emplace_back(n);
    for (const ButtonPictures& b : kMainButtons) {
        for (std::string_view s : {kNormalSuffix, kLightSuffix, kDownSuffix}) names.push_back(PictureName(b.stem, s));
        if (b.disabled) names.push_back(PictureName(b.stem, kDisabledSuffix));
    }
    for (const ButtonPictures& b : kBookButtons)
        for (std::string_view s : {kNormalSuffix, kLightSuffix, kDownSuffix}) names.push_back(PictureName(b.stem, s));
    return names;
}

// With the present tables, 103 required names, 12 for custom buttons and 2 disabled ones make 117.
// The disabled pictures of the bookmarks buttons are added only here, so they stay optional.
std::vector<std::string> LoadedPictures() {
    std::vector<std::string> names = RequiredPictures();
    for (int n = 1; n <= kCustomButtonCount; ++n)
        for (std::string_view s : {kNormalSuffix, kLightSuffix, kDownSuffix})
            names.push_back(PictureName(CustomButtonStem(n), s));
    for (const ButtonPictures& b : kBookButtons)
        if (b.disabled) names.push_back(PictureName(b.stem, kDisabledSuffix));
    return names;
}

} // namespace skin
