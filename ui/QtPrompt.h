#pragma once

#include "platform/Prompt.h"

#include <QPointer>
#include <QWidget>

namespace kova {

// The program's prompt service: Qt message boxes and dialogs, French captions.
class QtPrompt : public Prompt
{
public:
    explicit QtPrompt(QWidget* parent = nullptr) : m_parent(parent) {}

    void message(const QString& text, Kind kind) override;
    void error(const QString& text, const QString& detail) override;
    void summary(const QString& heading, const QStringList& lines, Kind kind) override;
    bool confirm(const QString& text) override;
    Choice choose(const QString& text) override;
    std::optional<QString> askText(const QString& title, const QString& label,
                                   const QString& initial) override;
    std::optional<QString> askPassword(const QString& title, const QString& label) override;
    QString openFileName(const QString& title, const QString& filter) override;
    QString saveFileName(const QString& title, const QString& filter) override;
    QString saveFileNameProposing(const QString& title, const QString& filter,
                                  const QString& proposedName) override;
    bool confirmTitled(const QString& title, const QString& text) override;
    QString folderName(const QString& title) override;
    QObject* setOwner(QObject* window) override;

    // The parent of the next box or dialog: the owner window while one is set and is a
    // widget, else the service's own parent.
    QWidget* dialogParent() const;

private:
    QWidget* m_parent;
    QPointer<QObject> m_owner;
};

} // namespace kova
