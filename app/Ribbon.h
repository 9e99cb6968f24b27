#pragma once

#include <QTabWidget>
#include <QToolButton>

#include <vector>

namespace kova {

// The command ribbon: tabs of titled groups of large buttons. Every button carries its
// command's object name, by which rights are granted, and its designed enabled state.
class Ribbon : public QTabWidget
{
    Q_OBJECT
public:
    static constexpr int IconSize = 32;
    struct Command
    {
        QToolButton* button;
        bool designedEnabled;
    };

    explicit Ribbon(QWidget* parent = nullptr);

    // Adds a tab, a group in the last tab, a button in the last group.
    QWidget* addRibbonTab(const QString& caption);
    void addGroup(const QString& title);
    QToolButton* addCommand(const QString& name, const QString& caption, const QIcon& icon, bool enabled,
                            bool visible = true);

    const std::vector<Command>& commands() const { return m_commands; }
    QToolButton* command(const QString& name) const;
    // The titles of a tab's groups, in their order.
    QStringList groupTitles(int tab) const;

    // `source` at the ribbon's one size, with a greyed image for a disabled button.
    static QIcon ribbonIcon(const QIcon& source);

private:
    std::vector<Command> m_commands;
};

} // namespace kova
