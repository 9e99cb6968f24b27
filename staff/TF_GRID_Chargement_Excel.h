#pragma once

#include "sheets/import/ColumnMapping.h"

#include <QDialog>
#include <QList>

class QLineEdit;

namespace kova {

class TData1;

// The column mapping of the spreadsheet imports: in which column of the sheet each field
// of a staff list ("EXCEL EFFECTIF") and of a punch list ("EXCEL POINTAGE") stands.
// Fields take digits only; "OK" saves each table on its own, an empty field as 255, and
// closes; a save the database refuses is reported and the dialog stays open.
class TF_GRID_Chargement_Excel : public QDialog
{
    Q_OBJECT
public:
    explicit TF_GRID_Chargement_Excel(TData1& data1, QWidget* parent = nullptr);

    // Why the tables could not be read when the dialog was made; empty when they were.
    QString loadError() const { return m_loadError; }
    QLineEdit* field(sheets::ColumnMapping::Table table, const QString& column) const;

    void accept() override;

private:
    QWidget* panel(const QString& title, sheets::ColumnMapping::Table table, const QStringList& labels);
    void showValues(const sheets::ColumnMapping& mapping);
    bool save(sheets::ColumnMapping& mapping, const QString& panelTitle);

    TData1& m_data;
    sheets::ColumnMapping m_staff;
    sheets::ColumnMapping m_punches;
    QList<QLineEdit*> m_staffFields;
    QList<QLineEdit*> m_punchFields;
    QString m_loadError;
};

// "Configuration Excel": shows the dialog modally; a failure to read the tables is told.
void showColumnMappingDialog(TData1& data1, QWidget* parent);

} // namespace kova
