#pragma once

#include "platform/Prompt.h"

#include <QList>
#include <QStringList>

namespace kova::test {

// Answers questions from queues filled by the test and records everything shown.
// An unscripted question fails the test instead of blocking.
class ScriptedPrompt : public Prompt
{
public:
    QStringList shown; // "message: ...", "summary: heading\nline...", "error: ...", "confirm: ...", "ask:
                       // ...", "file: ..."
    QList<bool> confirmAnswers;
    QList<Choice> choiceAnswers;
    QList<std::optional<QString>> textAnswers;
    QStringList fileAnswers;
    int unscripted = 0;

    void message(const QString& text, Kind kind) override;
    void error(const QString& text, const QString& detail) override;
    void summary(const QString& heading, const QStringList& lines, Kind kind) override;
    bool confirm(const QString& text) override;
    // Recorded as "choose: <text>"; unscripted answers Cancel.
    Choice choose(const QString& text) override;
    std::optional<QString> askText(const QString& title, const QString& label,
                                   const QString& initial) override;
    // Recorded as "password: <title> | <label>"; answered from textAnswers.
    std::optional<QString> askPassword(const QString& title, const QString& label) override;
    QString openFileName(const QString& title, const QString& filter) override;
    QString saveFileName(const QString& title, const QString& filter) override;
    // Recorded as "save: <title> | <filter> | <proposed name>"; answered from fileAnswers.
    QString saveFileNameProposing(const QString& title, const QString& filter,
                                  const QString& proposedName) override;
    // Recorded as "confirm: [<title>] <text>".
    bool confirmTitled(const QString& title, const QString& text) override;
    // Recorded as "folder: <title>"; answered from fileAnswers.
    QString folderName(const QString& title) override;
};

} // namespace kova::test
