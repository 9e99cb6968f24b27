#pragma once

#include "data/Sql.h"

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace kova {

// What a row of a list allows.
enum class RowLock
{
    Free, // edited and deleted
    Key,  // edited with its key kept, never deleted
    Whole // neither edited nor deleted
};

// What the user is told about a locked row, French sentences with %1 for the row's key
// text: when "Modifier" meets a Whole lock, on the key field of a Key lock (its tip), when
// "Supprimé" meets either. An empty text falls back to a plain sentence of the mechanism.
struct RowLockTexts
{
    QString edit;
    QString key;
    QString remove;
};

struct ListColumn
{
    ListColumn() = default;
    ListColumn(const QString& field_, const QString& caption_, int width_ = 0, bool sum_ = false)
        : field(field_), caption(caption_), width(width_), sum(sum_)
    {}

    QString field;    // column of the select (names compare without regard to case)
    QString caption;  // header text
    int width = 0;    // pixels; 0: sized to the header and the contents
    bool sum = false; // footer sum of the shown rows
    // Display text of a value; by default the value in the program's fixed formats.
    std::function<QString(const QVariant&)> format;
};

// Why a row may not be saved: the reason in French and the field it concerns (empty
// when none). An empty reason lets the row be saved.
struct RowProblem
{
    QString reason;
    QString field;
    bool isSet() const { return !reason.isEmpty(); }
};

// A change that deleting a row brings to rows of other tables. `count` selects one
// number from the ":OLD_FIELD" values of the row; `text` says what changes, with %1 for
// that number ("%1 ligne(s) d'affectation seront supprimée(s).").
struct DeleteEffect
{
    SqlText count;
    QString text;
};

// The data side of one list screen. SQL texts name their values ":FIELD" (the edited
// row) and ":OLD_FIELD" (the row as stored); the select may use parameters set on the
// screen. A text serves both database kinds unless a pair gives each its own.
struct ListDefinition
{
    QString subject; // "UTILISATEUR": names B_Ajoutter_UTILISATEUR, G_UTILISATEUR, ...
    SqlText select;
    SqlText insert;
    SqlText update;
    SqlText remove;
    // Run after the insert in the same transaction, on the same values (the rows a new
    // row brings in other tables); none when not set.
    SqlText insertAlso;
    QStringList keys; // key columns; their values make the text of the delete question
    QList<ListColumn> columns;
    std::function<RowLock(const QSqlRecord&)> lock; // none: every row is Free
    RowLockTexts lockTexts;
    std::function<void(QSqlRecord&)> initNewRow; // defaults of a new row
    // The table's key when `keys` names only part of it (a duplicate is sought on it).
    QStringList tableKey;
    // Columns that may not be empty besides the keys, which never may.
    QStringList required;
    // The rules of a whole row (an end before its start...), checked before saving; `stored`
    // is the row as it was (all null for a new row).
    std::function<RowProblem(const QSqlRecord& row, const QSqlRecord& stored)> check;
    // Told in the delete question when their count is not zero.
    QList<DeleteEffect> deleteEffects;
};

// Row rules shared by several lists.
// An end date before its start date (a missing date is not checked).
RowProblem endBeforeStart(const QSqlRecord& row, const QString& start, const QString& end);
// A text that must be a whole number written with the digits 0 to 9 only.
RowProblem notDigits(const QSqlRecord& row, const QString& field, const QString& caption);

// The program's fixed display formats: day/month/year dates, a point as decimal separator.
QString formatListValue(const QVariant& value);

} // namespace kova
