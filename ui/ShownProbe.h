#pragma once

#include <functional>

class QWidget;

namespace kova {

// Runs `then` once `window` has painted for the first time, after that paint has been
// delivered (so the window is on screen first). A hook installed later runs earlier.
void afterFirstPaint(QWidget& window, std::function<void()> then);

// For the start-up benchmark: once `window` has painted for the first time, prints
// "shown" on the standard output and closes it (a dialog is rejected).
void closeWhenShown(QWidget& window);

// Whether the environment asks for it (KOVA_CLOSE_WHEN_SHOWN set).
bool closeWhenShownAsked();

} // namespace kova
