#pragma once
// What the start decides from its inputs alone, before any window exists: whether the
// browser may start on this installation and display, and what its window is given.
#include "platform/display.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <string_view>

// The refusal message of the start for the Path value read from Prefs.ini and the
// display, checked in the order Path, width, colour depth, logical dpi; nothing when the
// browser may start. A present but empty Path passes.
std::optional<QString> StartupRefusal(std::string_view path, const platform::DisplayInfo& display);

// The program's arguments as the main window takes them: the program, then the first
// argument after an optional "--" (an address or a file, never an option).
QStringList BrowserArguments(const QStringList& arguments);
