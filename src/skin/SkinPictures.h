#pragma once
// The names of a skin's pictures: one table for the main window, the bookmarks window,
// the splash and the authoring tools. A button's pictures are its stem plus a state
// suffix ("_N" normal, "_I" lit, "_P" pressed, "_D" disabled).
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace skin {

// One skinned button: the control's object name, the stem of its pictures, and whether
// the window asks for a disabled picture as well as the three others.
struct ButtonPictures {
    std::string_view control;
    std::string_view stem;
    bool disabled;
};

inline constexpr std::string_view kNormalSuffix = "_N";
inline constexpr std::string_view kLightSuffix = "_I";
inline constexpr std::string_view kDownSuffix = "_P";
inline constexpr std::string_view kDisabledSuffix = "_D";

// The main window's frame pieces (drawn as disabled pictures) and its busy animation.
inline constexpr std::string_view kTopFrame = "ARRIBA";
inline constexpr std::string_view kBottomFrame = "ABAJO";
inline constexpr std::string_view kLeftFrame = "IZQUIERDA";
inline constexpr std::string_view kRightFrame = "DERECHA";
inline constexpr std::string_view kAnimation = "ANIM";
// The busy animation's strip holds this many frames side by side.
inline constexpr int kAnimationFrames = 5;
// The splash picture and the bookmarks window's background.
inline constexpr std::string_view kSplash = "LOGO";
inline constexpr std::string_view kBookBackground = "VBOOKMARK";

// The main window's buttons, in the order a skin is applied to them.
inline constexpr std::array<ButtonPictures, 21> kMainButtons{{
    {"BAtras", "BBACK", true},
    {"BAdelante", "BFORWARD", true},
    {"Bparar", "BSTOP", true},
    {"BInicio", "BHOME", true},
    {"Bactualizar", "BRELOAD", true},
    {"BBookmarks", "BVISUALBOOK", true},
    {"BImprimir", "BIMPRIMIR", true},
    {"Bmail", "BMAIL", true},
    {"BPropiedades", "BPROPIE", true},
    {"BZoom", "BZOOM", false},
    {"Banadir", "BMASCARPET", false},
    {"BEliminar", "BMENOSCARPET", false},
    {"Bminimizar", "BMIMIZAR", false},
    {"BSysCerrar", "BCERRAR", false},
    {"Bayuda", "BAYUDA", false},
    {"Babrir", "BABRIR", false},
    {"Bsave", "BSAVE", false},
    {"BSMS", "BSMS", false},
    {"BBuscador", "BBUSCADOR", false},
    {"BFind", "BFIND", false},
    {"BSkins", "BSKINS", false},
}};

// The custom buttons Boton1.. of the top panel take the pictures PERSO01.., in normal,
// lit and pressed states; a skin ships pictures for the first kCustomButtonCount.
inline constexpr int kCustomButtonCount = 4;
inline std::string CustomButtonStem(int n) { return "PERSO0" + std::to_string(n); }

// The bookmarks window's buttons, in the order a skin is applied to them.
inline constexpr std::array<ButtonPictures, 8> kBookButtons{{
    {"DBClose", "BOOKSALIR", true},
    {"BAnadirC", "BOOKCARPMAS", false},
    {"BEliminarC", "BOOKCARPMENOS", false},
    {"BModificarC", "BOOKCARPMOD", false},
    {"Bgrabar", "BGNOTAS", false},
    {"BAnadirG", "BOOKMAS", true},
    {"BEliminarG", "BOOKMENOS", false},
    {"BModificarG", "BOOKMOD", false},
}};

// The picture name of stem in the state of suffix.
inline std::string PictureName(std::string_view stem, std::string_view suffix) {
    return std::string(stem) + std::string(suffix);
}

// The button with the given control name in table, or nullptr.
template <std::size_t N>
constexpr const ButtonPictures* FindButton(const std::array<ButtonPictures, N>& table, std::string_view control) {
    for (const ButtonPictures& b : table)
        if (b.control == control) return &b;
    return nullptr;
}

// Every picture a complete skin holds: the frame, the animation strip, the splash, the
// bookmarks window's background, and each button's pictures in the states the windows
// draw (the main window's disabled pictures where it asks for them; the bookmarks
// window's three states).
std::vector<std::string> RequiredPictures();

// Every picture the windows load from a skin, each name once: the required ones, the
// custom buttons' (the first kCustomButtonCount, three states) and the disabled pictures
// the bookmarks window asks for.
std::vector<std::string> LoadedPictures();

} // namespace skin
