#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kova::sheets {

// A data row an import left out, and why (French).
struct SkippedRow
{
    int row = 0;
    QString reason;
};

// What every spreadsheet import reports: the rows read, stored and left out, or why it
// stopped. When it stopped, nothing of the file was stored.
struct ImportReport
{
    QString path;
    bool checked = false; // the whole file was read and every row checked
    bool stored = false;  // its rows were committed
    int rowsRead = 0;     // data rows read (headings row not counted)
    int rowsStored = 0;
    QList<SkippedRow> skipped;
    bool cancelled = false;
    QString lockMessage; // another workstation holds the work: names it
    QString error;       // why it stopped: "ERREUR DE FICHIER." and the place, or the database's refusal
    QString incomplete;  // stored, but a later step did not end: says which

    bool failed() const { return !error.isEmpty() || cancelled || !lockMessage.isEmpty(); }
    // "Fichier : ...", why nothing was stored, "Lignes lues : N"; once stored,
    // "<storedLabel> : N", "Lignes ignorées : N" and up to `listed` of them
    // ("  - ligne 5 : ..."; negative: all).
    QStringList lines(const QString& storedLabel, int listed) const;
};

} // namespace kova::sheets
