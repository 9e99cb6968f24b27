#pragma once

#include "Sql.h"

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

// The data side of one list screen. SQL texts name their values ":FIELD" (the edited
// row) and ":OLD_FIELD" (the row as stored); the select may use parameters set on the
// screen. Every text exists once per database kind.
struct ListDefinition
{
    QString subject; // "UTILISATEUR": names B_Ajoutter_UTILISATEUR, G_UTILISATEUR, ...
    SqlText select;
    SqlText insert;
    SqlText update;
    SqlText remove;
    QStringList keys; // key columns; their values make the text of the delete question
    QList<ListColumn> columns;
    std::function<RowLock(const QSqlRecord&)> lock; // none: every row is Free
    std::function<void(QSqlRecord&)> initNewRow;    // defaults of a new row
};

// The program's fixed display formats: day/month/year dates, a point as decimal separator.
QString formatListValue(const QVariant& value);

} // namespace kova
