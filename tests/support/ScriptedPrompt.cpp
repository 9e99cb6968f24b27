/*
 * Turns each prompt call into a line in `shown` and, for questions, the next answer from a queue.
 * The question is logged before its queue is looked at, so even an unanswered one leaves a trace.
 * An empty queue adds to `unscripted` and gives the declining answer, so nothing waits for a user.
 */
#include "tests/support/ScriptedPrompt.h"

using namespace Qt::StringLiterals;

namespace kova::test {

void ScriptedPrompt::message(const QString& text, Kind)
{
    shown << u"message: "_s + text;
}

void ScriptedPrompt::error(const QString& text, const QString&)
{
    shown << u"error: "_s + text;
}

void ScriptedPrompt::summary(const QString& heading, const QStringList& lines, Kind)
{
    shown << u"summary: "_s + (QStringList{heading} + lines).join(u'\n');
}

bool ScriptedPrompt::confirm(const QString& text)
{
    shown << u"confirm: "_s + text;
    if (confirmAnswers.isEmpty()) {
        ++unscripted;
        return false;
    }
    return confirmAnswers.takeFirst();
}

Prompt::Choice ScriptedPrompt::choose(const QString& text)
{
    shown << u"choose: "_s + text;
    if (choiceAnswers.isEmpty()) {
        ++unscripted;
        return Choice::Cancel;
    }
    return choiceAnswers.takeFirst();
}

// Texts and passwords share one queue, so answers must be queued in the order the questions come.
// A queued nullopt plays a cancelled dialog without raising `unscripted`.
std::optional<QString> ScriptedPrompt::askText(const QString& title, const QString&, const QString&)
{
    shown << u"ask: "_s + title;
    if (textAnswers.isEmpty()) {
        ++unscripted;
        return std::nullopt;
    }
    return textAnswers.takeFirst();
}

std::optional<QString> ScriptedPrompt::askPassword(const QString& title, const QString& label)
{
    shown << u"password: %1 | %2"_s.arg(title, label);
    if (textAnswers.isEmpty()) {
        ++unscripted;
        return std::nullopt;
    }
    return textAnswers.takeFirst();
}

QString ScriptedPrompt::openFileName(const QString& title, const QString&)
{
    shown << u"file: "_s + title;
    if (fileAnswers.isEmpty()) {
        ++unscripted;
        return {};
    }
    return fileAnswers.takeFirst();
}

// Goes through openFileName(), so it is logged as "file: " and takes its answer from the same
// queue.
QString ScriptedPrompt::saveFileName(const QString& title, const QString& filter)
{
    return openFileName(title, filter);
}

QString ScriptedPrompt::saveFileNameProposing(const QString& title, const QString& filter,
                                              const QString& proposedName)
{
    shown << u"save: %1 | %2 | %3"_s.arg(title, filter, proposedName);
    if (fileAnswers.isEmpty()) {
        ++unscripted;
        return {};
    }
    return fileAnswers.takeFirst();
}

// Folders come from the file queue too, in turn with opened and saved files.
QString ScriptedPrompt::folderName(const QString& title)
{
    shown << u"folder: "_s + title;
    if (fileAnswers.isEmpty()) {
        ++unscripted;
        return {};
    }
    return fileAnswers.takeFirst();
}

// Uses the queue and the counter of confirm(): title "Base" and text "Delete?" are logged as
// "confirm: [Base] Delete?".
bool ScriptedPrompt::confirmTitled(const QString& title, const QString& text)
{
    return confirm(u"[%1] %2"_s.arg(title, text));
}

} // namespace kova::test
