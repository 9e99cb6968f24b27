#pragma once

// The one list-screen mechanism. A screen describes its list and its editor, and
// gets the read-only grid, the find box, the footer, "Ajouter", "Modifier", double
// click, "Supprimé" with its double confirmation (naming what the delete changes in other
// tables), and saves that keep the editor open with the reason when a rule or the database
// refuses them:
//
//   ListDefinition def;
//   def.subject = u"TACHE"_s;                       // B_Ajoutter_TACHE, G_TACHE, ...
//   def.select = {"SELECT A.* FROM TACHE A ORDER BY A.TACHE"}; // one text for both kinds
//   def.insert = {"INSERT INTO TACHE (TACHE) VALUES (CAST(:TACHE AS VARCHAR(50)))",
//                 "INSERT INTO TACHE (TACHE) VALUES (CAST(:TACHE AS NVARCHAR(50)))"}; // or a pair
//   def.update = {"UPDATE TACHE SET TACHE = :TACHE WHERE TACHE = :OLD_TACHE"};
//   def.remove = {"DELETE FROM TACHE WHERE TACHE = :OLD_TACHE"};
//   def.keys = {u"TACHE"_s};
//   def.columns = {{u"TACHE"_s, u"Tache"_s}};
//   auto* list = new ListScreen(data, def, this);
//   list->setTitle(u"TACHE"_s);
//   list->showFindBox(u"RECH_TACHE"_s);
//   list->setEditor([](QWidget* parent) { return new TF_Ajouter_Modifier_TACHE(parent); });
//   list->reload();

#include "ui/list/ListDefinition.h"
#include "ui/list/ListStore.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QTableView;
class QToolButton;
class QHBoxLayout;

namespace kova {

using namespace Qt::StringLiterals;

class GridFooter;
class ListEditor;
class ListModel;
class TData1;

class ListScreen : public QWidget
{
    Q_OBJECT
public:
    using EditorFactory = std::function<ListEditor*(QWidget* parent)>;

    ListScreen(TData1& data1, const ListDefinition& definition, QWidget* parent = nullptr);
    ~ListScreen() override;

    void setTitle(const QString& title);
    void setEditor(EditorFactory factory) { m_editorFactory = std::move(factory); }
    // Shows the find box; its text filters the rows as it is typed.
    void showFindBox(const QString& objectName, const QString& hint = u"Recherche"_s);
    // Values of the select's parameters; takes effect at the next reload().
    void setParameters(const QVariantMap& parameters);

    // Reads the rows again and keeps the current row on the same key when it can.
    bool reload(DbError* error = nullptr);

    bool hasCurrent() const;
    QSqlRecord currentRecord() const;
    // Makes the first row whose key columns match those of `row` current.
    bool selectKey(const QSqlRecord& row);
    // The same with the key values in the order of the definition's keys.
    bool selectKeyValues(const QVariantList& values);

    QTableView* grid() const { return m_grid; }
    ListModel* model() const { return m_model; }
    QSortFilterProxyModel* proxy() const { return m_proxy; }
    GridFooter* footer() const { return m_footer; }
    QLineEdit* findBox() const { return m_find; }
    QToolButton* addButton() const { return m_add; }
    QToolButton* modifyButton() const { return m_modify; }
    QToolButton* deleteButton() const { return m_delete; }
    // The caption panel, where a screen may add controls of its own.
    QHBoxLayout* panelLayout() const { return m_panelLayout; }
    const ListDefinition& definition() const { return m_definition; }

public slots:
    void B_AjoutterClick();
    void B_ModifierClick();
    void B_SupprinerClick();

signals:
    // The current row changed (an empty record when there is none).
    void currentChanged(const QSqlRecord& row);
    // A row was written to or deleted from the database.
    void changed();

private:
    void edit(bool isNew);
    // What keeps a typed row from being saved: an empty key or required field, a key
    // that is listed already, the definition's own rules.
    RowProblem rowProblem(const QSqlRecord& row, const QSqlRecord& stored, bool isNew,
                          const ListEditor& editor) const;
    QString captionOf(const QString& field, const ListEditor& editor) const;
    void updateFooter();
    RowLock lockOf(const QSqlRecord& row) const;
    // A lock text of the definition (or `fallback`) for `row`.
    QString lockText(const QString& text, const QString& fallback, const QSqlRecord& row) const;
    QString keyText(const QSqlRecord& row) const;
    void emitCurrent();

    TData1& m_data;
    ListDefinition m_definition;
    std::unique_ptr<ListStore> m_store;
    EditorFactory m_editorFactory;
    QSqlRecord m_shape;
    QSqlRecord m_lastCurrent;

    ListModel* m_model = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
    QTableView* m_grid = nullptr;
    GridFooter* m_footer = nullptr;
    QLabel* m_title = nullptr;
    QLineEdit* m_find = nullptr;
    QToolButton* m_add = nullptr;
    QToolButton* m_modify = nullptr;
    QToolButton* m_delete = nullptr;
    QHBoxLayout* m_panelLayout = nullptr;
};

} // namespace kova
