#include "schedules/SchedulesSql.h"

#include "schedules/ScheduleRules.h"

#include <QSqlQuery>
#include <QTime>

using namespace Qt::StringLiterals;

namespace kova::schedules {

namespace {

const SqlText TimingSelect{"SELECT A.* FROM TIMING A"};

const SqlText TimingInsert{
    "INSERT INTO TIMING (NOM_TIMING, MIN_DEBUT, DEBUT, MAX_DEBUT, MIN_FIN, FIN, MAX_FIN, DUREE, DEBUT_C,"
    " FIN_C, PRIX_H, WEEKDAY1, JOURS_FERIES_INCLU, DEBUT_BREAK_TIME, DUREE_BREAK_TIME, DEBUT_BREAK_TIME_C,"
    " FIN_BREAK_TIME_C, PRIX_H_C, PRIX_H_B) VALUES (:NOM_TIMING, :MIN_DEBUT, :DEBUT, :MAX_DEBUT, :MIN_FIN,"
    " :FIN, :MAX_FIN, :DUREE, :DEBUT_C, :FIN_C, :PRIX_H, :WEEKDAY1, :JOURS_FERIES_INCLU, :DEBUT_BREAK_TIME,"
    " :DUREE_BREAK_TIME, :DEBUT_BREAK_TIME_C, :FIN_BREAK_TIME_C, :PRIX_H_C, :PRIX_H_B)"};

// A rename carries into the type lines (cascading key).
const SqlText TimingUpdate{
    "UPDATE TIMING SET NOM_TIMING = :NOM_TIMING, MIN_DEBUT = :MIN_DEBUT, DEBUT = :DEBUT,"
    " MAX_DEBUT = :MAX_DEBUT, MIN_FIN = :MIN_FIN, FIN = :FIN, MAX_FIN = :MAX_FIN, DUREE = :DUREE,"
    " DEBUT_C = :DEBUT_C, FIN_C = :FIN_C, PRIX_H = :PRIX_H, WEEKDAY1 = :WEEKDAY1,"
    " JOURS_FERIES_INCLU = :JOURS_FERIES_INCLU, DEBUT_BREAK_TIME = :DEBUT_BREAK_TIME,"
    " DUREE_BREAK_TIME = :DUREE_BREAK_TIME, DEBUT_BREAK_TIME_C = :DEBUT_BREAK_TIME_C,"
    " FIN_BREAK_TIME_C = :FIN_BREAK_TIME_C, PRIX_H_C = :PRIX_H_C, PRIX_H_B = :PRIX_H_B"
    " WHERE NOM_TIMING = :OLD_NOM_TIMING"};

const SqlText TimingDelete{"DELETE FROM TIMING WHERE NOM_TIMING = :OLD_NOM_TIMING"};

const SqlText TimingNames{"SELECT NOM_TIMING FROM TIMING ORDER BY NOM_TIMING"};

const SqlText TypeSelect{"SELECT A.* FROM TYPE_TIMING A ORDER BY A.TYPE_TIMING1"};
const SqlText TypeInsert{"INSERT INTO TYPE_TIMING (TYPE_TIMING1) VALUES (:TYPE_TIMING1)"};
// A rename or a delete carries into the type's lines (cascading key).
const SqlText TypeUpdate{
    "UPDATE TYPE_TIMING SET TYPE_TIMING1 = :TYPE_TIMING1 WHERE TYPE_TIMING1 = :OLD_TYPE_TIMING1"};
const SqlText TypeDelete{"DELETE FROM TYPE_TIMING WHERE TYPE_TIMING1 = :OLD_TYPE_TIMING1"};

const SqlText LigSelect{
    "SELECT A.* FROM TYPE_TIMING_LIG A WHERE A.TYPE_TIMING1 = :TYPE_TIMING1 ORDER BY A.DEBUT, A.NOM_TIMING"};
const SqlText LigInsert{"INSERT INTO TYPE_TIMING_LIG (TYPE_TIMING1, NOM_TIMING, DEBUT, FIN)"
                        " VALUES (:TYPE_TIMING1, :NOM_TIMING, :DEBUT, :FIN)"};
const SqlText LigUpdate{
    "UPDATE TYPE_TIMING_LIG SET NOM_TIMING = :NOM_TIMING, DEBUT = :DEBUT, FIN = :FIN"
    " WHERE TYPE_TIMING1 = :OLD_TYPE_TIMING1 AND NOM_TIMING = :OLD_NOM_TIMING AND DEBUT = :OLD_DEBUT"};
const SqlText LigDelete{
    "DELETE FROM TYPE_TIMING_LIG"
    " WHERE TYPE_TIMING1 = :OLD_TYPE_TIMING1 AND NOM_TIMING = :OLD_NOM_TIMING AND DEBUT = :OLD_DEBUT"};

const SqlText HolidaySelect{"SELECT A.* FROM JOURS_FERIES A ORDER BY A.DATES"};
const SqlText HolidayInsert{"INSERT INTO JOURS_FERIES (DATES, FETES) VALUES (:DATES, :FETES)"};
const SqlText HolidayUpdate{
    "UPDATE JOURS_FERIES SET DATES = :DATES, FETES = :FETES WHERE DATES = :OLD_DATES"};
const SqlText HolidayDelete{"DELETE FROM JOURS_FERIES WHERE DATES = :OLD_DATES"};

ListColumn timeColumn(const QString& field, const QString& caption)
{
    ListColumn c{field, caption};
    c.format = timeText;
    return c;
}

} // namespace

bool isBuiltInTiming(const QString& name)
{
    return name == Matin || name == Soire;
}

QString timeText(const QVariant& value)
{
    if (value.isNull())
        return {};
    const QTime time = value.typeId() == QMetaType::QDateTime ? fromDbDateTime(value).time() : value.toTime();
    return time.toString(u"HH:mm:ss"_s);
}

ListDefinition timingListDefinition(Dialect dialect)
{
    ListDefinition d;
    d.subject = u"TIMING"_s;
    d.select = TimingSelect;
    d.insert = TimingInsert;
    d.update = TimingUpdate;
    d.remove = TimingDelete;
    d.keys = {u"NOM_TIMING"_s};
    ListColumn prix{u"PRIX_H"_s, u"PRIX H"_s};
    ListColumn feries{u"JOURS_FERIES_INCLU"_s, u"JOURS FERIES"_s};
    feries.format = [](const QVariant&) { return QString(); }; // drawn as a check box
    ListColumn weekday{u"WEEKDAY1"_s, u"WEEKDAY"_s, 230};
    weekday.format = [dialect](const QVariant& v) { return weekdayDisplay(v.toString(), dialect).left(200); };
    d.columns = {{u"NOM_TIMING"_s, u"TIMING"_s, 150},
                 timeColumn(u"MIN_DEBUT"_s, u"MIN DEBUT"_s),
                 timeColumn(u"DEBUT"_s, u"DEBUT"_s),
                 timeColumn(u"MAX_DEBUT"_s, u"MAX DEBUT"_s),
                 timeColumn(u"MIN_FIN"_s, u"MIN FIN"_s),
                 timeColumn(u"FIN"_s, u"FIN"_s),
                 timeColumn(u"MAX_FIN"_s, u"MAX FIN"_s),
                 timeColumn(u"DUREE"_s, u"DUREE"_s),
                 prix,
                 feries,
                 weekday};
    d.lock = [](const QSqlRecord& row) {
        return isBuiltInTiming(row.value(u"NOM_TIMING"_s).toString()) ? RowLock::Key : RowLock::Free;
    };
    d.lockTexts.key = u"L'horaire « %1 » est fourni avec le programme : il ne peut pas être renommé."_s;
    d.lockTexts.remove = u"L'horaire « %1 » est fourni avec le programme : il ne peut pas être supprimé."_s;
    d.initNewRow = [dialect](QSqlRecord& row) {
        for (const char* field : {"MIN_DEBUT", "DEBUT", "MAX_DEBUT", "MIN_FIN", "FIN", "MAX_FIN", "DUREE",
                                  "DEBUT_BREAK_TIME", "DUREE_BREAK_TIME"})
            row.setValue(QString::fromLatin1(field), QTime(0, 0));
        for (const char* field : {"PRIX_H", "PRIX_H_C", "PRIX_H_B"})
            row.setValue(QString::fromLatin1(field), 0.0);
        // Friday and Saturday, in the numbering of the database kind.
        row.setValue(u"WEEKDAY1"_s, dialect == Dialect::SqlServer ? u"6,7"_s : u"5,6"_s);
        row.setValue(u"JOURS_FERIES_INCLU"_s, 1);
    };
    // The schedule's lines go with it (cascading key); staff whose type worked it lose it.
    d.deleteEffects = {{{"SELECT COUNT(*) FROM TYPE_TIMING_LIG WHERE NOM_TIMING = :OLD_NOM_TIMING"},
                        u"%1 ligne(s) de types de timing qui nomment cet horaire seront supprimée(s)."_s},
                       {{"SELECT COUNT(*) FROM EFFECTIF E WHERE EXISTS (SELECT 1 FROM TYPE_TIMING_LIG L"
                         " WHERE L.TYPE_TIMING1 = E.TYPE_TIMING1 AND L.NOM_TIMING = :OLD_NOM_TIMING)"},
                        u"%1 employé(s) ne travailleront plus cet horaire."_s}};
    return d;
}

ListDefinition typeTimingListDefinition()
{
    ListDefinition d;
    d.subject = u"TYPE_TAYMING1"_s;
    d.select = TypeSelect;
    d.insert = TypeInsert;
    d.update = TypeUpdate;
    d.remove = TypeDelete;
    d.keys = {u"TYPE_TIMING1"_s};
    d.columns = {{u"TYPE_TIMING1"_s, u"TYPE TIMING"_s, 240}};
    d.lock = [](const QSqlRecord& row) {
        return row.value(u"TYPE_TIMING1"_s).toString() == MatinSoire ? RowLock::Whole : RowLock::Free;
    };
    d.lockTexts.edit = u"Le type « %1 » est fourni avec le programme : il ne peut pas être modifié."_s;
    d.lockTexts.remove = u"Le type « %1 » est fourni avec le programme : il ne peut pas être supprimé."_s;
    d.check = [](const QSqlRecord& row, const QSqlRecord&) -> RowProblem {
        if (row.value(u"TYPE_TIMING1"_s).toString().trimmed() == MatinSoire)
            return {
                u"Le type « %1 » appartient au programme : il ne peut être ni créé ni donné à un autre type."_s
                    .arg(MatinSoire),
                u"TYPE_TIMING1"_s};
        return {};
    };
    // The type's lines go with it (cascading key); its staff keep the name without a schedule.
    d.deleteEffects = {{{"SELECT COUNT(*) FROM TYPE_TIMING_LIG WHERE TYPE_TIMING1 = :OLD_TYPE_TIMING1"},
                        u"%1 ligne(s) de ce type seront supprimée(s)."_s},
                       {{"SELECT COUNT(*) FROM EFFECTIF WHERE TYPE_TIMING1 = :OLD_TYPE_TIMING1"},
                        u"%1 employé(s) de ce type n'auront plus d'horaire."_s}};
    return d;
}

ListDefinition typeTimingLigListDefinition()
{
    ListDefinition d;
    d.subject = u"TYPE_TAYMING_LIG"_s;
    d.select = LigSelect;
    d.insert = LigInsert;
    d.update = LigUpdate;
    d.remove = LigDelete;
    // The delete question names the schedule; the statements use every stored key column.
    d.keys = {u"NOM_TIMING"_s};
    d.tableKey = {u"TYPE_TIMING1"_s, u"NOM_TIMING"_s, u"DEBUT"_s};
    d.check = [](const QSqlRecord& row, const QSqlRecord&) {
        return endBeforeStart(row, u"DEBUT"_s, u"FIN"_s);
    };
    d.columns = {
        {u"NOM_TIMING"_s, u"TIMING"_s, 200}, {u"DEBUT"_s, u"DEBUT"_s, 120}, {u"FIN"_s, u"FIN"_s, 120}};
    return d;
}

ListDefinition holidaysListDefinition()
{
    ListDefinition d;
    d.subject = u"JOURS_FERIES"_s;
    d.select = HolidaySelect;
    d.insert = HolidayInsert;
    d.update = HolidayUpdate;
    d.remove = HolidayDelete;
    d.keys = {u"DATES"_s};
    d.columns = {{u"DATES"_s, u"DATES"_s, 130}, {u"FETES"_s, u"FETES"_s, 320}};
    return d;
}

QStringList timingNames(const QSqlDatabase& db, Dialect dialect, DbError* error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    QStringList names;
    if (!execSql(query, TimingNames.forDialect(dialect), {}, error, "timingNames"))
        return names;
    while (query.next())
        names << query.value(0).toString();
    return names;
}

} // namespace kova::schedules
