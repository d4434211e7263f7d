#pragma once
// BrowserFactory: how the browser room makes the browser control of a page, so the main
// window and whatever loads pages out of sight (the page thumbnailer) make theirs alike.
#include "platform/BrowserControl.h"

#include <functional>

class QWidget;

// Makes the browser control of a new page (parent: its owner).
using BrowserFactory = std::function<platform::BrowserControl*(QWidget* parent)>;
