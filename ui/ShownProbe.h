#pragma once

class QWidget;

namespace kova {

// For the start-up benchmark: once `window` has painted for the first time, prints
// "shown" on the standard output and closes it (a dialog is rejected).
void closeWhenShown(QWidget& window);

// Whether the environment asks for it (KOVA_CLOSE_WHEN_SHOWN set).
bool closeWhenShownAsked();

} // namespace kova
