#pragma once

#include "data/connect/ConnecterArt.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QTimer;

namespace kova {

// A connect picture: a tile with the place's picture, its name and whether it answers.
// Disabled shows the grey picture; the hand cursor says it can be clicked.
class PlaceButton : public QAbstractButton
{
    Q_OBJECT
public:
    PlaceButton(art::Picture picture, const QString& caption, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {110, 112}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPixmap m_active;
    QPixmap m_inactive;
    bool m_hover = false;
};

// A drop-down list whose arrow is a plain chevron, matching the flat fields around it.
class ChevronComboBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The busy picture: a small turning ring of dots, animated only while shown.
class ActivityIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit ActivityIndicator(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* m_timer;
    int m_step = 0;
};

// The white title bar of a frameless window: its sign, its caption, and room for
// buttons on the right. Dragging it moves the window.
class TitleBar : public QWidget
{
    Q_OBJECT
public:
    explicit TitleBar(QWidget* parent = nullptr);
    void setCaption(const QString& caption);
    void addRightWidget(QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* m_caption;
    QHBoxLayout* m_layout;
    QPoint m_dragOffset;
    bool m_dragging = false;
};

} // namespace kova
