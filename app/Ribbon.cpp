#include "app/Ribbon.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

Ribbon::Ribbon(QWidget* parent) : QTabWidget(parent)
{
    setObjectName(u"Ribbon"_s);
    setDocumentMode(true);
    setFixedHeight(128);
    setStyleSheet(
        u"QTabBar::tab { padding: 6px 18px; font-weight: bold; color: #1f3c78; }"
        "QTabBar::tab:selected { background: #ecefff; border-bottom: 3px solid #3e6fd8; }"
        "QGroupBox { border: 1px solid #c8d3f0; border-radius: 4px; margin-top: 2px; padding: 2px 4px 16px "
        "4px; }"
        "QGroupBox::title { subcontrol-origin: padding; subcontrol-position: bottom center; color: #5a6a8a; }"
        "QToolButton { border: 1px solid transparent; border-radius: 4px; padding: 2px; min-width: 74px; }"
        "QToolButton:hover { background: #dde6ff; border-color: #9fb6f0; }"
        "QToolButton:disabled { color: #a0a0a0; }"_s);
}

QWidget* Ribbon::addRibbonTab(const QString& caption)
{
    auto* page = new QWidget;
    page->setObjectName(caption.trimmed());
    page->setStyleSheet(u"background: #ecefff;"_s);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(6);
    layout->addStretch();
    addTab(page, caption);
    return page;
}

void Ribbon::addGroup(const QString& title)
{
    QWidget* page = widget(count() - 1);
    // "&" is shown as written, not taken as a shortcut mark ("Sauv & Resto").
    auto* group = new QGroupBox(QString(title).replace(u'&', u"&&"_s), page);
    group->setObjectName(title);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    auto* layout = static_cast<QHBoxLayout*>(page->layout());
    layout->insertWidget(layout->count() - 1, group);
}

QToolButton* Ribbon::addCommand(const QString& name, const QString& caption, const QIcon& icon, bool enabled,
                                bool visible)
{
    QWidget* page = widget(count() - 1);
    const QList<QGroupBox*> groups = page->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly);
    auto* button = new QToolButton(groups.isEmpty() ? page : groups.last());
    button->setObjectName(name);
    button->setText(caption);
    button->setIcon(ribbonIcon(icon));
    button->setIconSize(QSize(IconSize, IconSize));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setEnabled(enabled);
    button->setVisible(visible);
    if (!groups.isEmpty())
        groups.last()->layout()->addWidget(button);
    m_commands.push_back({button, enabled});
    return button;
}

QToolButton* Ribbon::command(const QString& name) const
{
    for (const Command& c : m_commands) {
        if (c.button->objectName() == name)
            return c.button;
    }
    return nullptr;
}

QStringList Ribbon::groupTitles(int tab) const
{
    QStringList titles;
    if (QWidget* page = widget(tab)) {
        for (const QGroupBox* group : page->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
            titles << group->title().replace(u"&&"_s, u"&"_s);
    }
    return titles;
}

QIcon Ribbon::ribbonIcon(const QIcon& source)
{
    // One image of exactly the ribbon's size, a smaller one centred, so that every button
    // draws its icon alike whatever sizes the source holds.
    const QSize size(IconSize, IconSize);
    QImage normal(size, QImage::Format_ARGB32);
    normal.fill(Qt::transparent);
    {
        const QPixmap best = source.pixmap(size, 1.0);
        QPainter p(&normal);
        p.drawPixmap((IconSize - best.width()) / 2, (IconSize - best.height()) / 2, best);
    }
    // Disabled: grey, light and half transparent, whatever the style would make of it.
    QImage disabled = normal;
    for (int y = 0; y < disabled.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(disabled.scanLine(y));
        for (int x = 0; x < disabled.width(); ++x) {
            const int grey = 110 + qGray(line[x]) * 145 / 255;
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) * 11 / 20);
        }
    }
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(normal), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(disabled), QIcon::Disabled);
    return icon;
}

} // namespace kova
