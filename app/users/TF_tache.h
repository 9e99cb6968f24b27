#pragma once

#include <QDialog>

namespace kova {

class ListScreen;
class TData1;

// The task list "Les Taches", with its find box.
class TF_tache : public QDialog
{
    Q_OBJECT
public:
    explicit TF_tache(TData1& data1, QWidget* parent = nullptr);
    ListScreen* tasks() const { return m_tasks; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    ListScreen* m_tasks;
    bool m_opened = false;
};

} // namespace kova
