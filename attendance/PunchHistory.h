#pragma once

#include "attendance/AttendanceColumns.h"
#include "attendance/AttendanceSql.h"
#include "data/WorkLock.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace kova {

// What a row of the punch audit records.
enum class PunchAction
{
    Added,      // a punch typed by hand
    Deleted,    // a punch deleted by hand
    Imported,   // a spreadsheet import, one summary row
    Downloaded, // a download from the clocks that replaced punches, one summary row
};

// A row of POINTAGE_HISTORIQUE.
struct PunchHistoryRow
{
    int id = 0;
    QString action; // "AJOUT", "SUPPRESSION", "IMPORT", "CHARGEMENT"
    QString matricule;
    QString nomPrenom; // empty for a number that is not a staff member
    QDateTime temps;   // the punch's instant, wall-clock; invalid on a summary row
    QString pointage1; // the punch's state letter
    QString utilisateur;
    QString poste;
    QDateTime dateModif; // when the change was made, by the server's clock
    QString motif;
    QString source; // file or clocks of a summary row
    std::optional<int> ajoutes;
    std::optional<int> supprimes;
};

// Which rows to read: one staff number (empty: all), changes made from `from` to `to`,
// both included (invalid: no bound).
struct PunchHistoryFilter
{
    QString matricule;
    QDate from;
    QDate to;
};

// The punch audit: punches typed and deleted by hand with their reason, each stored with
// its audit row in one transaction, and the summary rows of the loads. Rows are only
// added; nothing here changes or deletes one.
class PunchHistory
{
public:
    static constexpr int ReasonLength = 200;

    explicit PunchHistory(AttendanceDb db) : m_db(std::move(db)) {}

    // Why a reason is refused, in French; empty when it is accepted.
    static QString reasonProblem(const QString& reason);

    // Stores a punch typed by hand ("R") and its audit row, in one transaction of its own.
    bool addTypedPunch(const QString& matricule, const QDateTime& temps, const WorkHolder& author,
                       const QString& reason, DbError* error);
    // Deletes a listed punch and records it, in one transaction of its own; `deleted` is
    // false (and nothing is recorded) when the punch was gone already.
    bool deleteTypedPunch(const QString& matricule, const QDateTime& temps, const WorkHolder& author,
                          const QString& reason, bool* deleted, DbError* error);
    // The summary row of an import (`source`: the file) or of a replacing download
    // (`source`: clocksSource()). Opens no transaction: called inside the load's own, it
    // is kept or undone with the punches.
    bool recordSummary(PunchAction action, const QString& source, int added, int deleted,
                       const WorkHolder& author, DbError* error);

    std::optional<QList<PunchHistoryRow>> read(const PunchHistoryFilter& filter, DbError* error) const;

    // "Pointeuses 1, 3": the clocks a download read.
    static QString clocksSource(const QStringList& devices);
    // The stored code of an action, and its text for the user ("Ajout", ...).
    static QString actionCode(PunchAction action);
    static QString actionText(const QString& code);

    static QList<NamedSql> sqlTexts();

private:
    bool record(PunchAction action, const QString& matricule, const QDateTime& temps,
                const QVariant& pointage1, const WorkHolder& author, const QString& reason, DbError* error);

    AttendanceDb m_db;
};

// The columns of the punch audit list.
QList<GridColumn<PunchHistoryRow>> punchHistoryColumns();

} // namespace kova
