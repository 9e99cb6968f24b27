#include "ScriptedPrompt.h"

namespace kova::test {

void ScriptedPrompt::message(const QString& text, Kind)
{
    shown << QStringLiteral("message: ") + text;
}

void ScriptedPrompt::error(const QString& text, const QString&)
{
    shown << QStringLiteral("error: ") + text;
}

void ScriptedPrompt::summary(const QString& heading, const QStringList& lines, Kind)
{
    shown << QStringLiteral("summary: ") + (QStringList{heading} + lines).join(u'\n');
}

bool ScriptedPrompt::confirm(const QString& text)
{
    shown << QStringLiteral("confirm: ") + text;
    if (confirmAnswers.isEmpty()) {
        ++unscripted;
        return false;
    }
    return confirmAnswers.takeFirst();
}

Prompt::Choice ScriptedPrompt::choose(const QString& text)
{
    shown << QStringLiteral("choose: ") + text;
    if (choiceAnswers.isEmpty()) {
        ++unscripted;
        return Choice::Cancel;
    }
    return choiceAnswers.takeFirst();
}

std::optional<QString> ScriptedPrompt::askText(const QString& title, const QString&, const QString&)
{
    shown << QStringLiteral("ask: ") + title;
    if (textAnswers.isEmpty()) {
        ++unscripted;
        return std::nullopt;
    }
    return textAnswers.takeFirst();
}

QString ScriptedPrompt::openFileName(const QString& title, const QString&)
{
    shown << QStringLiteral("file: ") + title;
    if (fileAnswers.isEmpty()) {
        ++unscripted;
        return {};
    }
    return fileAnswers.takeFirst();
}

QString ScriptedPrompt::saveFileName(const QString& title, const QString& filter)
{
    return openFileName(title, filter);
}

QString ScriptedPrompt::saveFileNameProposing(const QString& title, const QString& filter, const QString& proposedName)
{
    shown << QStringLiteral("save: %1 | %2 | %3").arg(title, filter, proposedName);
    if (fileAnswers.isEmpty()) {
        ++unscripted;
        return {};
    }
    return fileAnswers.takeFirst();
}

QString ScriptedPrompt::folderName(const QString& title)
{
    shown << QStringLiteral("folder: ") + title;
    if (fileAnswers.isEmpty()) {
        ++unscripted;
        return {};
    }
    return fileAnswers.takeFirst();
}

bool ScriptedPrompt::confirmTitled(const QString& title, const QString& text)
{
    return confirm(QStringLiteral("[%1] %2").arg(title, text));
}

} // namespace kova::test
