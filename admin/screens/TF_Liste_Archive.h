#pragma once

#include "admin/ArchiveList.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QTableView;

namespace kova {

class Prompt;

// F_Liste_Archive: the archives of a folder, newest first. "Ouvrir" or a double click
// chooses the current row; "Annuler" or Escape closes without choice. A row whose name
// does not read as an archive is shown with a mark and cannot be chosen.
class TF_Liste_Archive : public QDialog
{
    Q_OBJECT
public:
    TF_Liste_Archive(Prompt& prompt, const QString& folder, const QString& pattern,
                     QWidget* parent = nullptr);

    // Reads the folder's entries; listArchives when none is set.
    using Lister = std::function<bool(QList<ArchiveEntry>*, QString*)>;
    void setLister(Lister lister) { m_lister = std::move(lister); }

    // The chosen row's Name; empty when none was chosen.
    QString chosenName() const { return m_chosen; }
    const ArchiveListModel& model() const { return m_model; }

    // Shows the list modally; the chosen Name, nullopt on "Annuler".
    static std::optional<QString> choose(Prompt& prompt, const QString& folder, const QString& pattern,
                                         QWidget* parent, Lister lister = {});

public slots:
    void OuvrirClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fill();

    Prompt& m_prompt;
    QString m_folder;
    QString m_pattern;
    ArchiveListModel m_model;
    QTableView* m_grid;
    QLabel* m_footer;
    QLabel* m_problem;
    QString m_chosen;
    Lister m_lister;
    bool m_filled = false;
};

} // namespace kova
