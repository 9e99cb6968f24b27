#pragma once

#include "attendance/HomeBoard.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class QChartView;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QTableWidget;
class QThread;
class QTimer;

namespace kova {

class TData1;

// The day's board on "ACCUEIL": counts by establishment and department, the rows behind a
// count one click away, the clocks' health and the month's charts. Every read runs on a
// worker thread with its own connection; the window never waits for it.
class HomeBoardPage : public QWidget
{
    Q_OBJECT
public:
    explicit HomeBoardPage(TData1& data1, QWidget* parent = nullptr);
    ~HomeBoardPage() override;

    // The wall clock the board counts from (tests fix it); local time, zone-less.
    std::function<QDateTime()> now;
    // A double click on a listed row: that staff member's day in the attendance screen.
    std::function<void(const QString& matricule, const QDate& jour, const QString& schedule)> openDay;

    // Reads the board again; while a read runs, one more follows it.
    void refresh();
    bool isLoading() const { return m_thread != nullptr; }
    const std::optional<HomeBoardData>& board() const { return m_board; }
    QDateEdit* dayPicker() const { return m_day; }
    QTableWidget* counts() const { return m_counts; }
    QTableWidget* list() const { return m_list; }
    QLabel* status() const { return m_status; }
    // Lists the rows behind a count of a counts row (the last row is the total).
    void showList(BoardCount count, int countsRow);

    static constexpr int RefreshMs = 60 * 1000;

signals:
    // A read ended and what it found is shown (or its failure said).
    void refreshed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Outcome
    {
        std::optional<HomeBoardData> board;
        QString error;
    };
    void apply(const Outcome& outcome);
    void showCounts();
    void showClocks();
    void showCharts();
    void countClicked(int row, int column);
    void listActivated(int row);
    QDateTime currentTime() const;

    TData1& m_data1;
    QDateEdit* m_day;
    QLabel* m_status;
    QHBoxLayout* m_clocks;
    QTableWidget* m_counts;
    QLabel* m_listTitle;
    QTableWidget* m_list;
    QChartView* m_perDay;
    QChartView* m_perDepartment;
    QChartView* m_anomalies;
    QTimer* m_timer;
    QThread* m_thread = nullptr;
    bool m_again = false;
    std::optional<HomeBoardData> m_board;
    QList<DailyRow> m_listed;
};

} // namespace kova
