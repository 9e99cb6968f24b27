#include "ComputeCommand.h"

#include "AttendanceComputation.h"
#include "BatchSupport.h"

namespace kova {

bool fillAndCompute(TData1& data, bool fill, QString* error)
{
    AttendanceComputation computation({data.C1(), data.dialect()});
    ComputeCounts counts;
    DbError dbError;
    if (fill) {
        if (!computation.refillPlaceholders(&counts.placeholders, &dbError)) {
            *error = QStringLiteral("remplissage interrompu : %1").arg(dbError.text);
            return false;
        }
        out() << "Pointages de remplissage : " << counts.placeholders << Qt::endl;
    }
    if (!computation.compute(&counts, &dbError)) {
        *error = QStringLiteral("calcul interrompu : %1").arg(dbError.text);
        return false;
    }
    out() << "Lignes journalières : " << counts.dailyRows << Qt::endl;
    out() << "Lignes mensuelles : " << counts.monthlyRows << Qt::endl;
    return true;
}

int runCompute(const QStringList& arguments)
{
    QString error;
    const auto options = parseOptions(arguments, {QStringLiteral("--folder"), QStringLiteral("--database"),
                                                  QStringLiteral("--settings")},
                                      {QStringLiteral("--fill")}, &error);
    if (!options)
        return fail(error);
    auto context = makeContext(*options, true, &error);
    if (!context || !connectDatabase(*context, &error)
        || !fillAndCompute(*context->data, options->has(QStringLiteral("--fill")), &error))
        return fail(error);
    return 0;
}

} // namespace kova
