#pragma once
// The product's name, the one spelling of it in the programs: window captions and message
// boxes show it, and the desktop files the shell seam writes name the browser and its
// package types after it. It lives in the lowest room because the platform's own output
// carries it (the desktop entries and MIME comments, whose bytes the shipped copies in
// data/desktop must match, and the engine's download boxes), produced where no caller
// above is at hand to pass it down.
namespace platform {

inline constexpr char kProductName[] = "Belvane Club";

} // namespace platform
