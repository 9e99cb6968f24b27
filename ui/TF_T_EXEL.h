#pragma once

#include <QObject>
#include <QString>

class QTableView;

namespace kova {

class JobHost;
class Platform;
class Prompt;

// The export form: writes a grid to an XLSX workbook. Created by the caller, used
// without being shown, destroyed after use.
class TF_T_EXEL : public QObject
{
    Q_OBJECT
public:
    TF_T_EXEL(Prompt& prompt, Platform& platform, JobHost& jobs, QObject* parent = nullptr);

    // Asks for the file in a save dialog proposing `baseName` + ".xlsx", writes the grid's
    // shown columns with their captions and every row it shows, in its order, then offers
    // to open the file. `valueRole` gives the typed value of a cell (numbers, dates).
    // A grid without a row is refused with nothingToExport(), before any dialog.
    // False when nothing was written: empty, cancelled, or failed (the user has been told why).
    bool tuk_ExportGridToXLSX(const QString& baseName, const QTableView* grid, int valueRole = Qt::EditRole);

    static QString nothingToExport();

    // The file last written.
    QString fileName() const { return m_file; }

private:
    Prompt& m_prompt;
    Platform& m_platform;
    JobHost& m_jobs;
    QString m_file;
};

} // namespace kova
