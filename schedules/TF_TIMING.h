#pragma once

#include <QWidget>

namespace kova {

class ListScreen;
class TData1;

// The schedules tab "TIMING": the list of TIMING with its editor.
class TF_TIMING : public QWidget
{
    Q_OBJECT
public:
    explicit TF_TIMING(TData1& data1, QWidget* parent = nullptr);
    ListScreen* timings() const { return m_timings; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    ListScreen* m_timings;
    bool m_opened = false;
};

} // namespace kova
