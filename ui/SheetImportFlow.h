#pragma once

#include "data/TData1.h"
#include "data/WorkLock.h"
#include "platform/Prompt.h"

#include <QSysInfo>

#include <functional>
#include <optional>

namespace kova {

using namespace Qt::StringLiterals;

// The two steps of a spreadsheet import as the screens run them, each as a job: the
// file read and checked (nothing changes), then `question` about the previous rows, then
// the store. `askReplace` answers true to replace the previous rows, false to add to them,
// nullopt to stop without storing anything. Every outcome reaches the user: the file's error with its row and
// column, a cancel, a lock held elsewhere, or the summary of rows read, stored and left out. `Import` has
// read(db, progress), store(db, replace, holder, wait, progress) and report() with error, cancelled,
// lockMessage, incomplete and summaryLines(). True when the rows were stored. The usual replace question:
// "Oui" replaces, "Non" adds, "Annuler" (or Escape) stops.
inline std::function<std::optional<bool>()> replaceChoice(Prompt& prompt, const QString& question)
{
    return [&prompt, question]() -> std::optional<bool> {
        switch (prompt.choose(question)) {
        case Prompt::Choice::Yes:
            return true;
        case Prompt::Choice::No:
            return false;
        case Prompt::Choice::Cancel:
            break;
        }
        return std::nullopt;
    };
}

template <typename Import>
bool runSheetImport(TData1& data, Import& import, const QString& title,
                    const std::function<std::optional<bool>()>& askReplace)
{
    Prompt& prompt = data.prompt();
    const auto& report = import.report();
    auto stopped = [&] {
        if (report.cancelled)
            prompt.message(u"Import annulé : la base n'a pas été modifiée."_s, Prompt::Kind::Information);
        else if (!report.lockMessage.isEmpty())
            prompt.message(u"Import non fait : %1"_s.arg(report.lockMessage), Prompt::Kind::Warning);
        else
            prompt.error(report.error);
        return false;
    };
    QString error;
    bool done = false;
    if (!data.runJob(
            title, [&](const DbRef& db, JobProgress& progress) { done = import.read(db, progress); },
            &error)) {
        prompt.error(u"« %1 » n'a pas pu être lancé."_s.arg(title), error);
        return false;
    }
    if (!done)
        return stopped();

    const std::optional<bool> answer = askReplace();
    if (!answer) {
        prompt.message(u"Import annulé : la base n'a pas été modifiée."_s, Prompt::Kind::Information);
        return false;
    }
    const bool replace = *answer;
    const WorkHolder me{data.UTILISATEUR().value(u"UTILISATEUR"_s).toString(), QSysInfo::machineHostName()};
    if (!data.runJob(
            title,
            [&](const DbRef& db, JobProgress& progress) {
                done = import.store(db, replace, me, -1, progress);
            },
            &error)) {
        prompt.error(u"« %1 » n'a pas pu être lancé."_s.arg(title), error);
        return false;
    }
    if (!done)
        return stopped();
    prompt.summary(report.incomplete.isEmpty() ? u"Import terminé."_s : report.incomplete,
                   report.summaryLines(),
                   report.incomplete.isEmpty() ? Prompt::Kind::Information : Prompt::Kind::Warning);
    return true;
}

} // namespace kova
