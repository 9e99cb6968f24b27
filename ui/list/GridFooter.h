#pragma once

#include <QMap>
#include <QWidget>

class QTableView;

namespace kova {

struct GridStyle;

// The summary line under a grid: one text per column, drawn under that column and
// following its width and scrolling (Footer_Blue).
class GridFooter : public QWidget
{
    Q_OBJECT
public:
    GridFooter(QTableView* view, const GridStyle& style, QWidget* parent = nullptr);

    void setText(int column, const QString& text, Qt::Alignment alignment = Qt::AlignRight);
    QString text(int column) const { return m_texts.value(column); }
    void clear();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTableView* m_view;
    QMap<int, QString> m_texts;
    QMap<int, Qt::Alignment> m_alignments;
};

} // namespace kova
