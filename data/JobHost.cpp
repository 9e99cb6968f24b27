#include "data/JobHost.h"

#include "data/DbWatchdog.h"
#include "data/WorkerConnection.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace kova {

bool runJobBody(const JobOptions& options, const JobWork& work, JobProgress& progress, QString* error)
{
    try {
        if (!options.needsDatabase) {
            work(DbRef{}, progress);
            return true;
        }
        WorkerConnection connection(options.sourceConnection, options.dialect);
        DbError dbError;
        if (!connection.open(&dbError, options.statementTimeoutSeconds)) {
            if (error)
                *error =
                    u"Connexion à la base impossible pour « %1 » : %2"_s.arg(options.title, dbError.text);
            return false;
        }
        DbWatchdog watchdog(connection.ref().db, options.statementTimeoutSeconds);
        work(connection.ref(), progress);
        if (watchdog.fired()) {
            if (error)
                *error = watchdog.message();
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = u"« %1 » interrompu : %2"_s.arg(options.title, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        if (error)
            *error = u"« %1 » interrompu par une erreur inconnue."_s.arg(options.title);
    }
    return false;
}

bool InlineJobHost::run(const JobOptions& options, const JobWork& work, QString* error)
{
    if (m_busy) {
        if (error)
            *error = u"Un autre travail est en cours."_s;
        return false;
    }
    m_busy = true;
    JobProgress progress;
    progress.onStep = onStep;
    const bool ran = runJobBody(options, work, progress, error);
    m_busy = false;
    return ran;
}

} // namespace kova
