#pragma once

#include <QWidget>

namespace kova {

class ListScreen;
class TData1;

// The schedule types tab "TYPE TIMING": the types on the left, the lines of the
// current type on the right.
class TF_TYPE_TIMING : public QWidget
{
    Q_OBJECT
public:
    explicit TF_TYPE_TIMING(TData1& data1, QWidget* parent = nullptr);
    ListScreen* types() const { return m_types; }
    ListScreen* lines() const { return m_lines; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void TYPE_TIMINGAfterScroll();

    TData1& m_data;
    ListScreen* m_types;
    ListScreen* m_lines;
    QString m_currentType;
    bool m_opened = false;
};

} // namespace kova
