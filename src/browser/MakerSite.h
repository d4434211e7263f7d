#pragma once
// The maker's web host, used for its pages on the web (custom buttons, the skin chooser's
// link).
inline constexpr char kMakerHost[] = "www.dunmarel.example";
