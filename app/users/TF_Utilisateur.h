#pragma once

#include <QDialog>
#include <QSqlRecord>

class QPushButton;
class QTableView;

namespace kova {

class GridFooter;
class ListScreen;
class RightsModel;
class TData1;

// The users and rights window: the users list above, the selected user's rights below
// ("Select" ticks VALIDE, written when the row is left), and " Ajouter les Taches".
class TF_Utilisateur : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Utilisateur(TData1& data1, QWidget* parent = nullptr);

    ListScreen* users() const { return m_users; }
    RightsModel* rights() const { return m_rights; }
    QTableView* rightsGrid() const { return m_rightsGrid; }
    GridFooter* rightsFooter() const { return m_rightsFooter; }

public slots:
    void B_Ajouter_TachesClick();
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UTILISATEURAfterScroll(const QSqlRecord& row);
    bool submitRights();
    void updateRightsFooter();

    TData1& m_data;
    ListScreen* m_users;
    RightsModel* m_rights;
    QTableView* m_rightsGrid;
    GridFooter* m_rightsFooter;
    QPushButton* m_addTasks;
    bool m_opened = false;
};

} // namespace kova
