#include "cli/ComputeCommand.h"

#include "attendance/AttendanceComputation.h"
#include "cli/BatchSupport.h"

using namespace Qt::StringLiterals;

namespace kova {

namespace {

// The fill (when asked) and the computation, one line per step; an exit code.
int fillAndCompute(BatchContext& context, bool fill, int wait)
{
    int code = 0;
    QString message;
    const auto work = [&](const DbRef& db, JobProgress& progress) {
        AttendanceComputation computation(db, {batchHolder(), &progress, wait});
        auto refused = [&](const DbError& error, const QString& what) {
            if (computation.lastLockOutcome() == WorkLock::Outcome::Busy) {
                code = ExitWorkLocked;
                message = error.text;
            } else {
                code = 1;
                message = u"%1 interrompu : %2"_s.arg(what, error.text);
            }
        };
        ComputeCounts counts;
        DbError error;
        if (fill) {
            if (!computation.refillPlaceholders(&counts.placeholders, &error, progress.counter()))
                return refused(error, u"remplissage"_s);
            out() << "Pointages de remplissage : " << counts.placeholders << Qt::endl;
        }
        if (!computation.compute(&counts, &error, progress.counter()))
            return refused(error, u"calcul"_s);
        out() << "Lignes journalières : " << counts.dailyRows << Qt::endl;
        out() << "Lignes mensuelles : " << counts.monthlyRows << Qt::endl;
    };
    QString error;
    if (!runBatchJob(context, u"Calcul des présences"_s, work, &error))
        return fail(error);
    return code == 0 ? 0 : failWith(code, message);
}

} // namespace

int runCompute(const QStringList& arguments)
{
    QString error;
    const auto options = parseOptions(
        arguments,
        CommandSyntax::onDatabase({{u"--wait"_s, OptionKind::Seconds}, {u"--fill"_s, OptionKind::Switch}}),
        &error);
    if (!options)
        return usageError(error);
    auto context = makeContext(*options, &error);
    if (!context || !connectDatabase(*context, &error))
        return fail(error);
    return fillAndCompute(*context, options->has(u"--fill"_s), options->seconds(u"--wait"_s));
}

} // namespace kova
