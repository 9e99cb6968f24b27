#pragma once

#include <QMap>
#include <QWidget>

class QTableView;

namespace kova {

struct GridStyle;

// The summary line under a grid: one text per column, drawn under that column and
// following its width and scrolling (Footer_Blue). Setting a text widens its column when
// the text does not fit; a column narrowed by hand below its text, or of a fixed width,
// shows the text elided, never cut.
class GridFooter : public QWidget
{
    Q_OBJECT
public:
    GridFooter(QTableView* view, const GridStyle& style, QWidget* parent = nullptr);

    void setText(int column, const QString& text, Qt::Alignment alignment = Qt::AlignRight);
    QString text(int column) const { return m_texts.value(column); }
    void clear();
    QSize sizeHint() const override;

    // Where the text of `column` is drawn, in footer coordinates (empty when the column is hidden).
    QRect textRect(int column) const;
    // The text as drawn in that place: the whole text, or elided when the place is too narrow.
    QString shownText(int column) const;
    // The width a column needs to show its whole text.
    int requiredWidth(const QString& text) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fitColumn(int column);
    void fitColumns();

    QTableView* m_view;
    QMap<int, QString> m_texts;
    QMap<int, Qt::Alignment> m_alignments;
};

} // namespace kova
