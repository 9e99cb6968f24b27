#pragma once

#include <QPushButton>
#include <QWidget>

namespace kova {

using namespace Qt::StringLiterals;

// The buttons of the administration windows carry their own look, so that a window
// opened from the connection dialog does not take that dialog's styled buttons.
inline void styleButtons(QWidget* window)
{
    const QList<QPushButton*> buttons = window->findChildren<QPushButton*>();
    for (QPushButton* button : buttons) {
        button->setStyleSheet(u"QPushButton { background: #F3F5FA; color: #17324D; border: 1px "
                              "solid #9FB0CC; border-radius: 3px;"
                              " padding: 5px 16px; font-weight: normal; }"
                              "QPushButton:hover { background: #E2E9F8; }"
                              "QPushButton:default { border: 2px solid #1F3C78; }"
                              "QPushButton:disabled { color: #9AA5B5; }"_s);
    }
}

} // namespace kova
