#pragma once

#include <QDialog>

namespace kova {

class ListScreen;
class TData1;

// The leave of one employee, with its editor; "Fermer" closes.
class TF_CONGE : public QDialog
{
    Q_OBJECT
public:
    TF_CONGE(TData1& data1, const QString& matricule, QWidget* parent = nullptr);
    ListScreen* leave() const { return m_leave; }
    QString matricule() const { return m_matricule; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_matricule;
    ListScreen* m_leave;
    bool m_opened = false;
};

} // namespace kova
