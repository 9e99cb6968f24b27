#include "attendance/PunchHistory.h"

#include "attendance/PunchStore.h"

#include <QSqlQuery>
#include <QSysInfo>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

// The time of the change comes from the server, the one clock every workstation shares.
// Two texts: CURRENT_TIMESTAMP vs SYSDATETIME().
const SqlText InsertSql{
    "INSERT INTO POINTAGE_HISTORIQUE (ACTION1, MATRICULE, TEMPS, POINTAGE1, UTILISATEUR, POSTE, DATE_MODIF,"
    " MOTIF, SOURCE1, AJOUTES, SUPPRIMES) VALUES (?, ?, ?, ?, ?, ?, CURRENT_TIMESTAMP, ?, ?, ?, ?)",
    "INSERT INTO POINTAGE_HISTORIQUE (ACTION1, MATRICULE, TEMPS, POINTAGE1, UTILISATEUR, POSTE, DATE_MODIF,"
    " MOTIF, SOURCE1, AJOUTES, SUPPRIMES) VALUES (?, ?, ?, ?, ?, ?, SYSDATETIME(), ?, ?, ?, ?)"};

// The state letter of a listed punch, read before it is deleted.
const SqlText StateSql{"SELECT POINTAGE1 FROM POINTAGE WHERE MATRICULE = :MATRICULE AND TEMPS = :TEMPS"
                       " AND (POINTAGE1 IS NULL OR POINTAGE1 <> 'N')"};

// TOUS = 1: every number; the period bounds are always given.
// Two texts: || vs + for the name.
const SqlText ReadSql{
    R"(SELECT H.ID, H.ACTION1, H.MATRICULE,
  CASE WHEN E.MATRICULE IS NULL THEN NULL ELSE COALESCE(E.NOM, '') || ' ' || COALESCE(E.PRENOM, '') END AS NOM_PRENOM,
  H.TEMPS, H.POINTAGE1, H.UTILISATEUR, H.POSTE, H.DATE_MODIF, H.MOTIF, H.SOURCE1, H.AJOUTES, H.SUPPRIMES
FROM POINTAGE_HISTORIQUE H
LEFT JOIN EFFECTIF E ON E.MATRICULE = H.MATRICULE
WHERE (:TOUS = 1 OR H.MATRICULE = :MATRICULE)
  AND H.DATE_MODIF >= :DEBUT AND H.DATE_MODIF < :FIN
ORDER BY H.ID)",
    R"(SELECT H.ID, H.ACTION1, H.MATRICULE,
  CASE WHEN E.MATRICULE IS NULL THEN NULL ELSE COALESCE(E.NOM, '') + ' ' + COALESCE(E.PRENOM, '') END AS NOM_PRENOM,
  H.TEMPS, H.POINTAGE1, H.UTILISATEUR, H.POSTE, H.DATE_MODIF, H.MOTIF, H.SOURCE1, H.AJOUTES, H.SUPPRIMES
FROM POINTAGE_HISTORIQUE H
LEFT JOIN EFFECTIF E ON E.MATRICULE = H.MATRICULE
WHERE (:TOUS = 1 OR H.MATRICULE = :MATRICULE)
  AND H.DATE_MODIF >= :DEBUT AND H.DATE_MODIF < :FIN
ORDER BY H.ID)"};

QVariant nullText()
{
    return QVariant(QMetaType(QMetaType::QString));
}

QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? nullText() : QVariant(text);
}

QVariant nullInt()
{
    return QVariant(QMetaType(QMetaType::Int));
}

constexpr Qt::Alignment Right = Qt::AlignRight | Qt::AlignVCenter;

QString countText(const std::optional<int>& n)
{
    return n ? QString::number(*n) : QString();
}

QVariant countValue(const std::optional<int>& n)
{
    return n ? QVariant(*n) : QVariant();
}

std::optional<int> optionalInt(const QVariant& v)
{
    return v.isNull() ? std::nullopt : std::optional<int>(v.toInt());
}

QVariantList authorValues(const WorkHolder& author)
{
    const QString poste = author.workstation.isEmpty() ? QSysInfo::machineHostName() : author.workstation;
    return {textOrNull(author.user.left(50)), textOrNull(poste.left(100))};
}

bool refuse(DbError* error, const QString& text, const char* function)
{
    if (error)
        *error = {text, {}, QString::fromLatin1(function)};
    return false;
}

} // namespace

QString PunchHistory::reasonProblem(const QString& reason)
{
    const QString r = reason.trimmed();
    if (r.isEmpty())
        return u"Saisissez le motif : il est obligatoire."_s;
    if (r.size() > ReasonLength)
        return u"Le motif ne peut dépasser %1 caractères (il en a %2)."_s.arg(ReasonLength).arg(r.size());
    return {};
}

bool PunchHistory::addTypedPunch(const QString& matricule, const QDateTime& temps, const WorkHolder& author,
                                 const QString& reason, DbError* error)
{
    if (const QString problem = reasonProblem(reason); !problem.isEmpty())
        return refuse(error, problem, "PunchHistory::addTypedPunch");
    Transaction transaction(m_db.db);
    if (!transaction.isActive())
        return refuse(error, u"la transaction n'a pas pu commencer"_s, "PunchHistory::addTypedPunch");
    return PunchStore(m_db).addPunch(matricule, temps, error) &&
           record(PunchAction::Added, matricule, temps, u"R"_s, author, reason, error) &&
           transaction.commit(error);
}

bool PunchHistory::deleteTypedPunch(const QString& matricule, const QDateTime& temps,
                                    const WorkHolder& author, const QString& reason, bool* deleted,
                                    DbError* error)
{
    *deleted = false;
    if (const QString problem = reasonProblem(reason); !problem.isEmpty())
        return refuse(error, problem, "PunchHistory::deleteTypedPunch");
    Transaction transaction(m_db.db);
    if (!transaction.isActive())
        return refuse(error, u"la transaction n'a pas pu commencer"_s, "PunchHistory::deleteTypedPunch");
    QSqlQuery q(m_db.db);
    if (!execSql(q, StateSql.forDialect(m_db.dialect), {matricule, toDbDateTime(temps)}, error,
                 "PunchHistory::deleteTypedPunch"))
        return false;
    if (!q.next())
        return true; // gone already: nothing to delete, nothing to record
    const QVariant state = q.value(0).isNull() ? nullText() : q.value(0);
    q.finish();
    if (!PunchStore(m_db).deletePunch(matricule, temps, error) ||
        !record(PunchAction::Deleted, matricule, temps, state, author, reason, error) ||
        !transaction.commit(error))
        return false;
    *deleted = true;
    return true;
}

bool PunchHistory::record(PunchAction action, const QString& matricule, const QDateTime& temps,
                          const QVariant& pointage1, const WorkHolder& author, const QString& reason,
                          DbError* error)
{
    QSqlQuery q(m_db.db);
    const QVariantList who = authorValues(author);
    return execSql(q, InsertSql.forDialect(m_db.dialect),
                   {actionCode(action), matricule, toDbDateTime(temps), pointage1, who[0], who[1],
                    reason.trimmed(), nullText(), nullInt(), nullInt()},
                   error, "PunchHistory::record");
}

bool PunchHistory::recordSummary(PunchAction action, const QString& source, int added, int deleted,
                                 const WorkHolder& author, DbError* error)
{
    QSqlQuery q(m_db.db);
    const QVariantList who = authorValues(author);
    return execSql(q, InsertSql.forDialect(m_db.dialect),
                   {actionCode(action), nullText(), toDbDateTime({}), nullText(), who[0], who[1], nullText(),
                    textOrNull(source.right(260)), added, deleted},
                   error, "PunchHistory::recordSummary");
}

std::optional<QList<PunchHistoryRow>> PunchHistory::read(const PunchHistoryFilter& filter,
                                                         DbError* error) const
{
    const QDate from = filter.from.isValid() ? filter.from : QDate(1900, 1, 1);
    const QDate to = filter.to.isValid() ? filter.to : QDate(3000, 1, 1);
    const QString matricule = filter.matricule.trimmed();
    QSqlQuery q(m_db.db);
    q.setForwardOnly(true);
    if (!execSql(q, ReadSql.forDialect(m_db.dialect),
                 {matricule.isEmpty() ? 1 : 0, matricule, toDbDateTime(QDateTime(from, QTime(0, 0), Qt::UTC)),
                  toDbDateTime(QDateTime(to.addDays(1), QTime(0, 0), Qt::UTC))},
                 error, "PunchHistory::read"))
        return std::nullopt;
    QList<PunchHistoryRow> rows;
    while (q.next()) {
        PunchHistoryRow row;
        row.id = q.value(0).toInt();
        row.action = q.value(1).toString();
        row.matricule = q.value(2).toString();
        row.nomPrenom = q.value(3).toString();
        row.temps = fromDbDateTime(q.value(4));
        row.pointage1 = q.value(5).toString();
        row.utilisateur = q.value(6).toString();
        row.poste = q.value(7).toString();
        row.dateModif = fromDbDateTime(q.value(8));
        row.motif = q.value(9).toString();
        row.source = q.value(10).toString();
        row.ajoutes = optionalInt(q.value(11));
        row.supprimes = optionalInt(q.value(12));
        rows.append(row);
    }
    return rows;
}

QString PunchHistory::clocksSource(const QStringList& devices)
{
    return devices.isEmpty() ? u"Pointeuses"_s : u"Pointeuses "_s + devices.join(u", "_s);
}

QString PunchHistory::actionCode(PunchAction action)
{
    switch (action) {
    case PunchAction::Added:
        return u"AJOUT"_s;
    case PunchAction::Deleted:
        return u"SUPPRESSION"_s;
    case PunchAction::Imported:
        return u"IMPORT"_s;
    case PunchAction::Downloaded:
        return u"CHARGEMENT"_s;
    }
    return {};
}

QString PunchHistory::actionText(const QString& code)
{
    if (code == u"AJOUT")
        return u"Ajout"_s;
    if (code == u"SUPPRESSION")
        return u"Suppression"_s;
    if (code == u"IMPORT")
        return u"Import"_s;
    if (code == u"CHARGEMENT")
        return u"Chargement"_s;
    return code;
}

QList<GridColumn<PunchHistoryRow>> punchHistoryColumns()
{
    using R = PunchHistoryRow;
    using C = GridColumn<R>;
    return {
        C{u"DATE_MODIF"_s, u"Modifié le"_s, [](const R& r) { return dateTimeText(r.dateModif); },
          [](const R& r) { return QVariant(r.dateModif); }},
        C{u"ACTION1"_s, u"Action"_s, [](const R& r) { return PunchHistory::actionText(r.action); }},
        C{u"MATRICULE"_s, u"MATRICULE"_s, [](const R& r) { return r.matricule; }},
        C{u"NOM_PRENOM"_s, u"NOM PRENOM"_s, [](const R& r) { return r.nomPrenom; }},
        C{u"TEMPS"_s, u"Pointage"_s, [](const R& r) { return dateTimeText(r.temps); },
          [](const R& r) { return QVariant(r.temps); }},
        C{u"POINTAGE1"_s, u"État"_s, [](const R& r) { return r.pointage1; }},
        C{u"UTILISATEUR"_s, u"Utilisateur"_s, [](const R& r) { return r.utilisateur; }},
        C{u"POSTE"_s, u"Poste"_s, [](const R& r) { return r.poste; }},
        C{u"MOTIF"_s, u"Motif"_s, [](const R& r) { return r.motif; }},
        C{u"SOURCE1"_s, u"Source"_s, [](const R& r) { return r.source; }},
        C{u"AJOUTES"_s, u"Ajoutés"_s, [](const R& r) { return countText(r.ajoutes); },
          [](const R& r) { return countValue(r.ajoutes); }, Right},
        C{u"SUPPRIMES"_s, u"Supprimés"_s, [](const R& r) { return countText(r.supprimes); },
          [](const R& r) { return countValue(r.supprimes); }, Right},
    };
}

QList<NamedSql> PunchHistory::sqlTexts()
{
    return {NamedSql::of(u"POINTAGE_HISTORIQUE_insert"_s, InsertSql),
            NamedSql::of(u"POINTAGE_HISTORIQUE_state"_s, StateSql),
            NamedSql::of(u"POINTAGE_HISTORIQUE_read"_s, ReadSql)};
}

} // namespace kova
