#include "staff/StaffImport.h"

#include "sheets/import/CellValues.h"
#include "sheets/import/ColumnMapping.h"
#include "sheets/import/DataRows.h"
#include "sheets/read/SheetMessages.h"
#include "staff/StaffSql.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace kova::staff {

namespace {

using sheets::FileErrorHeading;

const SqlText ExistingSql{"SELECT MATRICULE FROM EFFECTIF"};

// The tables a replacement empties, in this order, with their counts for the summary.
const char* const EmptiedTables[] = {"EFFECTIF", "POINTAGE_P", "POINTAGE", "RESULT"};

// A field of the file: its column in the mapping, its place in the row and its length.
struct Field
{
    const char* column;
    QString StaffImportRow::*member;
    int maxLength;
};

const Field Fields[] = {{"MATRICULE", &StaffImportRow::matricule, 20},
                        {"NOM", &StaffImportRow::nom, 150},
                        {"PRENOM", &StaffImportRow::prenom, 150},
                        {"ETABLISSEMENT", &StaffImportRow::etablissement, 150},
                        {"DEPARTEMENT", &StaffImportRow::departement, 150},
                        {"N_POINTEUS", &StaffImportRow::nPointeus, 20},
                        {"FONCTION1", &StaffImportRow::fonction, 150}};

// Rows sharing a key for the database: trailing blanks never count, and SQL Server
// compares without regard to case.
QString keyOf(const QString& matricule, Dialect dialect)
{
    QString key = matricule;
    while (key.endsWith(u' '))
        key.chop(1);
    return dialect == Dialect::SqlServer ? key.toCaseFolded() : key;
}

QString notStored(const QString& detail)
{
    const DbError error{detail, {}, {}};
    if (error.isDiskFull())
        return u"%1 : l'effectif n'a pas pu être enregistré ; la base est restée comme avant. "
               "Libérez de la place sur ce disque puis recommencez. Détail : %2"_s.arg(
                   error.diskFullMessage(), detail);
    return u"L'effectif n'a pas pu être enregistré ; la base est restée comme avant. Détail : %1"_s.arg(
        detail);
}

bool isKeyViolation(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    return code == u"-803" || code.contains(u"2627") || code.contains(u"2601") || code.contains(u"23000");
}

QVariant textValue(const QString& text)
{
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

QString insertText(Dialect dialect, int rows)
{
    const QString columns =
        u"INSERT INTO EFFECTIF (MATRICULE, NOM, PRENOM, ETABLISSEMENT, DEPARTEMENT, N_POINTEUS, FONCTION1,"
        " TYPE_TIMING1, BLOQUE) VALUES "_s;
    const QString type = DefaultScheduleType;
    if (dialect == Dialect::SqlServer) {
        QString sql = columns;
        for (int i = 0; i < rows; ++i)
            sql += u"%1(?, ?, ?, ?, ?, ?, ?, N'%2', 0)"_s.arg(i == 0 ? QString() : u", "_s, type);
        return sql;
    }
    QString sql = u"EXECUTE BLOCK ("_s;
    for (int i = 0; i < rows; ++i)
        sql += u"%1M%2 VARCHAR(20) = ?, N%2 VARCHAR(150) = ?, P%2 VARCHAR(150) = ?,"
               " E%2 VARCHAR(150) = ?, D%2 VARCHAR(150) = ?, K%2 VARCHAR(20) = ?,"
               " F%2 VARCHAR(150) = ?"_s.arg(i == 0 ? QString() : u", "_s)
                   .arg(i);
    sql += u") AS BEGIN"_s;
    for (int i = 0; i < rows; ++i)
        sql += u" %1(:M%2, :N%2, :P%2, :E%2, :D%2, :K%2, :F%2, '%3', 0);"_s.arg(columns).arg(i).arg(type);
    return sql + u" END"_s;
}

void bindRow(QSqlQuery& query, int slot, const StaffImportRow& row)
{
    const int base = slot * 7;
    query.bindValue(base, row.matricule);
    query.bindValue(base + 1, textValue(row.nom));
    query.bindValue(base + 2, textValue(row.prenom));
    query.bindValue(base + 3, textValue(row.etablissement));
    query.bindValue(base + 4, textValue(row.departement));
    query.bindValue(base + 5, textValue(row.nPointeus));
    query.bindValue(base + 6, textValue(row.fonction));
}

} // namespace

QString ReplacedRows::text() const
{
    // Singular for 0 and 1, as French counts.
    auto count = [](qint64 n, const QString& one, const QString& many) {
        return sheets::grouped(n) + u' ' + (n > 1 ? many : one);
    };
    return u"%1, %2, %3 et %4 seront supprimés"_s.arg(
        count(staff, u"employé"_s, u"employés"_s), count(punches, u"pointage"_s, u"pointages"_s),
        count(daily, u"ligne journalière"_s, u"lignes journalières"_s),
        count(results, u"résultat mensuel"_s, u"résultats mensuels"_s));
}

std::optional<ReplacedRows> StaffImport::countReplaced(const DbRef& db, DbError* error)
{
    qint64 counts[4] = {0, 0, 0, 0};
    QSqlQuery query(db.db);
    for (int t = 0; t < 4; ++t) {
        if (!execSql(query, u"SELECT COUNT(*) FROM "_s + QString::fromLatin1(EmptiedTables[t]), {}, error,
                     "StaffImport::countReplaced") ||
            !query.next())
            return std::nullopt;
        counts[t] = query.value(0).toLongLong();
        query.finish();
    }
    ReplacedRows rows;
    rows.staff = counts[0];
    rows.daily = counts[1];
    rows.punches = counts[2];
    rows.results = counts[3];
    return rows;
}

QString upperAsciiLetters(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    return out;
}

StaffImport::StaffImport(const QString& path)
{
    m_report.path = path;
}

int StaffImport::rowsPerBatch(Dialect dialect)
{
    // Firebird: a block's parameters stay under its 64 KB message (about 3 KB a row in
    // UTF-8); SQL Server: 7 parameters a row, at most 2100 a statement.
    return dialect == Dialect::SqlServer ? 250 : 16;
}

bool StaffImport::read(const DbRef& db, JobProgress& progress)
{
    m_rows.clear();
    StaffImportReport& r = m_report;
    progress.setStep(u"Lecture de la correspondance des colonnes"_s);
    DbError dbError;
    const std::optional<sheets::ColumnMapping> mapping =
        sheets::readColumnMapping(db, sheets::ColumnMapping::Table::Staff, &dbError);
    if (!mapping) {
        r.error = u"La correspondance des colonnes n'a pas pu être lue. Détail : %1"_s.arg(dbError.text);
        return false;
    }
    if (!mapping->hasRow()) {
        r.error = FileErrorHeading + u'\n' +
                  u"Aucune correspondance des colonnes n'est enregistrée (« Configuration Excel »)."_s;
        return false;
    }
    sheets::DataRows sheet(r.path, mapping->column(u"MATRICULE"_s));
    QString error;
    if (!sheet.open(&error)) {
        r.error = FileErrorHeading + u'\n' + error;
        return false;
    }
    progress.setStep(u"Lecture du fichier"_s);
    QHash<QString, int> firstRowOf;
    sheets::Row line;
    while (sheet.next(line)) {
        ++r.rowsRead;
        if (r.rowsRead % 256 == 0) {
            progress.setCount(r.rowsRead, 0);
            if (progress.cancelRequested()) {
                r.cancelled = true;
                return false;
            }
        }
        StaffImportRow row;
        row.row = line.number;
        QString tooLong;
        for (const Field& field : Fields) {
            const QString text = sheets::importText(
                line.cell(mapping->column(QString::fromLatin1(field.column))), sheet.uses1904Dates());
            row.*field.member = text;
            if (text.size() > field.maxLength && tooLong.isEmpty())
                tooLong = u"%1 de plus de %2 caractères (%3)"_s.arg(QString::fromLatin1(field.column))
                              .arg(field.maxLength)
                              .arg(text.size());
        }
        row.nom = upperAsciiLetters(row.nom);
        row.prenom = upperAsciiLetters(row.prenom);
        if (!tooLong.isEmpty()) {
            r.skipped.append({row.row, u"matricule « %1 » : %2"_s.arg(row.matricule.left(40), tooLong)});
            continue;
        }
        const QString key = keyOf(row.matricule, db.dialect);
        if (const auto seen = firstRowOf.constFind(key); seen != firstRowOf.constEnd()) {
            r.skipped.append(
                {row.row,
                 u"matricule « %1 » déjà présent à la ligne %2 du fichier"_s.arg(row.matricule).arg(*seen)});
            continue;
        }
        firstRowOf.insert(key, row.row);
        m_rows.append(std::move(row));
    }
    if (!sheet.error().isEmpty()) {
        r.error = FileErrorHeading + u'\n' + sheet.error();
        m_rows.clear();
        return false;
    }
    progress.setCount(r.rowsRead, 0);
    r.checked = true;
    return true;
}

bool StaffImport::store(const DbRef& db, bool replace, const WorkHolder& holder, int lockWaitSeconds,
                        JobProgress& progress)
{
    StaffImportReport& r = m_report;
    if (!r.checked)
        return false;
    // A replacement empties the punches and the computed rows: no download nor
    // computation may run meanwhile.
    WorkLock punches(db, WorkKind::Punches, holder);
    WorkLock computation(db, WorkKind::Computation, holder);
    if (replace) {
        for (WorkLock* lock : {&punches, &computation}) {
            switch (lock->acquire(&progress, lockWaitSeconds)) {
            case WorkLock::Outcome::Acquired:
                continue;
            case WorkLock::Outcome::Busy:
                r.lockMessage = lock->message();
                return false;
            case WorkLock::Outcome::Cancelled:
                r.cancelled = true;
                return false;
            case WorkLock::Outcome::Failed:
                r.error = lock->message();
                return false;
            }
        }
    }
    auto fail = [&](const DbError& error) {
        r.error = notStored(error.text);
        return false;
    };
    progress.setStep(u"Enregistrement de l'effectif"_s);
    Transaction transaction(db.db);
    if (!transaction.isActive())
        return fail({db.db.lastError().text(), u"BEGIN"_s, u"StaffImport::store"_s});
    QSqlQuery query(db.db);
    DbError error;
    QList<int> chosen;
    QList<sheets::SkippedRow> skipped = r.skipped;
    int deleted[4] = {0, 0, 0, 0};
    if (replace) {
        for (int t = 0; t < 4; ++t) {
            const QString table = QString::fromLatin1(EmptiedTables[t]);
            if (!execSql(query, u"SELECT COUNT(*) FROM "_s + table, {}, &error, "StaffImport::store") ||
                !query.next())
                return fail(error);
            deleted[t] = query.value(0).toInt();
            query.finish();
            if (!execSql(query, u"DELETE FROM "_s + table, {}, &error, "StaffImport::store"))
                return fail(error);
        }
        for (int i = 0; i < m_rows.size(); ++i)
            chosen << i;
    } else {
        QSet<QString> held;
        query.setForwardOnly(true);
        if (!execSql(query, ExistingSql.forDialect(db.dialect), {}, &error, "StaffImport::store"))
            return fail(error);
        while (query.next())
            held.insert(keyOf(query.value(0).toString(), db.dialect));
        query.finish();
        for (int i = 0; i < m_rows.size(); ++i) {
            if (held.contains(keyOf(m_rows.at(i).matricule, db.dialect)))
                skipped.append({m_rows.at(i).row, u"matricule « %1 » déjà présent dans l'effectif"_s.arg(
                                                      m_rows.at(i).matricule)});
            else
                chosen << i;
        }
    }
    const qsizetype before = r.skipped.size();
    r.skipped = skipped;
    if (!insertRows(db, chosen, progress)) {
        r.skipped.resize(before);
        return false;
    }
    if (!transaction.commit(&error)) {
        r.skipped.resize(before);
        return fail(error);
    }
    std::sort(r.skipped.begin(), r.skipped.end(),
              [](const sheets::SkippedRow& a, const sheets::SkippedRow& b) { return a.row < b.row; });
    r.stored = true;
    r.replaced = replace;
    r.deletedStaff = deleted[0];
    r.deletedDaily = deleted[1];
    r.deletedPunches = deleted[2];
    r.deletedResults = deleted[3];
    return true;
}

bool StaffImport::insertRows(const DbRef& db, const QList<int>& chosen, JobProgress& progress)
{
    StaffImportReport& r = m_report;
    const int perBatch = rowsPerBatch(db.dialect);
    std::unique_ptr<QSqlQuery> full;
    std::unique_ptr<QSqlQuery> rest;
    int stored = 0;
    progress.setCount(0, chosen.size());
    for (qsizetype done = 0; done < chosen.size();) {
        if (progress.cancelRequested()) {
            r.cancelled = true;
            return false;
        }
        const int rows = int(std::min<qsizetype>(perBatch, chosen.size() - done));
        std::unique_ptr<QSqlQuery>& query = rows == perBatch ? full : rest;
        if (!query) {
            query = std::make_unique<QSqlQuery>(db.db);
            if (!query->prepare(insertText(db.dialect, rows))) {
                r.error = notStored(query->lastError().text());
                return false;
            }
        }
        const QList<int> batch = chosen.mid(done, rows);
        for (int i = 0; i < rows; ++i)
            bindRow(*query, i, m_rows.at(batch.at(i)));
        if (query->exec()) {
            stored += rows;
        } else {
            // Row by row, to name the row refused; a key taken meanwhile only skips its row.
            const int alone = insertOneByOne(db, batch, query->lastError().text());
            if (alone < 0)
                return false;
            stored += alone;
        }
        done += rows;
        progress.setCount(done, chosen.size());
    }
    r.rowsStored = stored;
    return true;
}

int StaffImport::insertOneByOne(const DbRef& db, const QList<int>& batch, const QString& batchError)
{
    StaffImportReport& r = m_report;
    QSqlQuery one(db.db);
    // A full disk is no row's fault.
    if (DbError::isDiskFullText(batchError) || !one.prepare(insertText(db.dialect, 1))) {
        r.error = notStored(batchError);
        return -1;
    }
    int stored = 0;
    for (int index : batch) {
        const StaffImportRow& row = m_rows.at(index);
        bindRow(one, 0, row);
        if (one.exec()) {
            ++stored;
            continue;
        }
        if (DbError::isDiskFullText(one.lastError().text())) {
            r.error = notStored(one.lastError().text());
            return -1;
        }
        if (isKeyViolation(one.lastError())) {
            r.skipped.append(
                {row.row, u"matricule « %1 » déjà présent dans l'effectif"_s.arg(row.matricule)});
            continue;
        }
        r.error = FileErrorHeading + u'\n' +
                  u"Fichier « %1 », ligne %2 : la base a refusé la ligne (matricule « %3 »). Détail : %4"_s
                      .arg(QDir::toNativeSeparators(r.path))
                      .arg(row.row)
                      .arg(row.matricule, one.lastError().text());
        return -1;
    }
    return stored;
}

QStringList StaffImportReport::summaryLines(int listed) const
{
    QStringList out = lines(u"Effectif enregistré"_s, listed);
    if (stored && replaced)
        out.insert(1, u"Données précédentes supprimées : %1 employé(s), %2 pointage(s), %3 ligne(s)"
                      " journalière(s), %4 résultat(s) du mois."_s.arg(deletedStaff)
                          .arg(deletedPunches)
                          .arg(deletedDaily)
                          .arg(deletedResults));
    return out;
}

QList<std::pair<QString, QString>> StaffImport::sqlServerTexts()
{
    QList<std::pair<QString, QString>> texts{
        {u"StaffImport_existing"_s, ExistingSql.forDialect(Dialect::SqlServer)}};
    for (int rows : {1, 3, rowsPerBatch(Dialect::SqlServer)})
        texts.append({u"StaffImport_insert_%1"_s.arg(rows), insertText(Dialect::SqlServer, rows)});
    for (const char* table : EmptiedTables) {
        texts.append({u"StaffImport_count_%1"_s.arg(QString::fromLatin1(table)),
                      u"SELECT COUNT(*) FROM "_s + QString::fromLatin1(table)});
        texts.append({u"StaffImport_delete_%1"_s.arg(QString::fromLatin1(table)),
                      u"DELETE FROM "_s + QString::fromLatin1(table)});
    }
    return texts;
}

} // namespace kova::staff
