// The summary line under a grid: its texts are drawn in full, the columns widened for
// them, and elided (never cut) only where the user narrows a column below its text.
#include "ui/GridStyles.h"
#include "ui/list/GridFooter.h"
#include "ui/list/GridLook.h"

#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

using namespace kova;
using namespace Qt::StringLiterals;

class TestGridFooter : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every row and cleanup after it, so a column widened by one row is back at 90 px
    // for the next.
    void init();
    void cleanup();
    void drawsItsTextsInFull_data();
    void drawsItsTextsInFull();
    void keepsTheColumnsItsTextsFitIn();

private:
    // The leftmost and rightmost columns of footer pixels drawn in ink between x0 and x1.
    static std::pair<int, int> inkBetween(const QImage& image, int x0, int x1);

    // Owns the view, the footer and the models, which are its children. The raw pointers below are
    // valid only from init to cleanup.
    std::unique_ptr<QWidget> m_window;
    QTableView* m_view = nullptr;
    GridFooter* m_footer = nullptr;
    QStandardItemModel* m_model = nullptr;
    GridStyles m_styles = GridStyles::standard();
};

void TestGridFooter::init()
{
    m_window = std::make_unique<QWidget>();
    m_model = new QStandardItemModel(3, 4, m_window.get());
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m_model->setItem(r, c, new QStandardItem(u"%1.%2"_s.arg(r).arg(c)));
    m_view = new QTableView(m_window.get());
    m_view->setObjectName(u"G_TEST"_s);
    applyGridStyle(m_view, m_styles);
    m_view->setModel(m_model);
    // A stretched last section would change width with the window, and the tests compare exact
    // widths.
    m_view->horizontalHeader()->setStretchLastSection(false);
    // Set after the model, because the header has no sections to resize before it.
    for (int c = 0; c < 4; ++c)
        m_view->setColumnWidth(c, 90);
    m_footer = new GridFooter(m_view, m_styles.Footer_Blue, m_window.get());
    auto* layout = new QVBoxLayout(m_window.get());
    // Without margins or spacing the footer has the same left edge and width as the grid, so its
    // texts can line up with the columns.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);
    // Four columns of 90 px take 360 of the 700, which leaves room for a column to widen.
    m_window->resize(700, 260);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestGridFooter::cleanup()
{
    m_window.reset();
}

// Scans pixel columns from left to right and returns the first and last that hold ink, both
// inclusive, or -1 and -1 if there is none. The limit of 100 lies between the text (0x1B is 27)
// and the greys of the line (128) and background (192). x0 and x1 may lie outside the image; they
// are clamped.
std::pair<int, int> TestGridFooter::inkBetween(const QImage& image, int x0, int x1)
{
    int left = -1, right = -1;
    // Below the footer's top line (grey 0x80): the text is drawn in 0x1B on 0xC0.
    for (int x = qMax(0, x0); x <= qMin(image.width() - 1, x1); ++x)
        for (int y = 2; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 100) {
                // Set once, at the first column with ink, while right moves on with each later
                // one. One dark pixel settles a column, hence the break.
                if (left < 0)
                    left = x;
                right = x;
                break;
            }
    return {left, right};
}

void TestGridFooter::drawsItsTextsInFull_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("mode");      // the column's QHeaderView::ResizeMode
    QTest::addColumn<int>("userWidth"); // the width the user drags the column to afterwards, or -1
    QTest::addColumn<bool>("whole");    // drawn in full (or elided)
    const int centre = int(Qt::AlignHCenter), right = int(Qt::AlignRight), left = int(Qt::AlignLeft);
    const int interactive = int(QHeaderView::Interactive), fixed = int(QHeaderView::Fixed);
    QTest::newRow("duration wider than its column") << u"171:40:00"_s << centre << interactive << -1 << true;
    QTest::newRow("amount wider than its column") << u"1234567.89"_s << right << interactive << -1 << true;
    QTest::newRow("count narrower than its column") << u"60"_s << left << interactive << -1 << true;
    // 45 px is half the starting width. The drag comes after the text has widened the column, and
    // the user's choice must win.
    QTest::newRow("column narrowed by the user") << u"171:40:00"_s << centre << interactive << 45 << false;
    // A fixed column is not widened, so the amount that is whole in the interactive row above is
    // elided here.
    QTest::newRow("column of a fixed width") << u"1234567.89"_s << right << fixed << -1 << false;
}

void TestGridFooter::drawsItsTextsInFull()
{
    QFETCH(QString, text);
    QFETCH(int, alignment);
    QFETCH(int, mode);
    QFETCH(int, userWidth);
    QFETCH(bool, whole);
    const int column = 1;
    QHeaderView* header = m_view->horizontalHeader();
    // Set before the text, because setText is what widens the column and must already find its
    // mode.
    header->setSectionResizeMode(column, QHeaderView::ResizeMode(mode));
    m_footer->setText(column, text, Qt::Alignment(alignment));
    if (userWidth > 0)
        header->resizeSection(column, userWidth);
    // Lets pending resize and layout events run, so that the geometry read below is final.
    QCoreApplication::processEvents();

    const QFontMetrics metrics = m_footer->fontMetrics();
    const QRect place = m_footer->textRect(column);
    const QString shown = m_footer->shownText(column);
    QVERIFY(!place.isEmpty());
    if (whole) {
        QCOMPARE(shown, text);
        QVERIFY2(m_footer->requiredWidth(text) <= header->sectionSize(column),
                 qPrintable(u"%1 needs %2 px, the column has %3"_s.arg(text)
                                .arg(m_footer->requiredWidth(text))
                                .arg(header->sectionSize(column))));
    } else {
        // An empty text passes too: a column can be too narrow even for the ellipsis.
        QVERIFY2(shown.endsWith(u'…') || shown.isEmpty(), qPrintable(shown));
    }
    // Checked for whole and elided texts alike: whatever is shown has to fit its place.
    QVERIFY2(
        metrics.horizontalAdvance(shown) <= place.width(),
        qPrintable(
            u"« %1 »: %2 px in %3"_s.arg(shown).arg(metrics.horizontalAdvance(shown)).arg(place.width())));

    // As painted: all the ink inside the column's place, and as wide as the text shown.
    const QImage image = m_footer->grab().toImage();
    const QString build = qEnvironmentVariable("KOVA_BUILD_DIR");
    // One picture per row, named after the row with underscores for spaces. The result of saving
    // is not checked, so a failed picture does not fail the test.
    if (!build.isEmpty() && QDir().mkpath(build + u"/screenshots"_s))
        image.save(build + u"/screenshots/grid_footer_%1.png"_s.arg(
                               QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_')));
    // The scan goes 6 px past the place on both sides, so that ink spilling out of it is seen and
    // not just ignored.
    const int x0 = place.left() - 6, x1 = place.right() + 6; // the margins on each side
    const auto [inkLeft, inkRight] = inkBetween(image, x0, x1);
    QVERIFY(inkLeft >= 0);
    // QRect::right() is the last pixel inside, like inkRight, so the two compare directly. One
    // pixel of tolerance is left on each side for the glyph edges.
    QVERIFY2(
        inkLeft >= place.left() - 1 && inkRight <= place.right() + 1,
        qPrintable(
            u"ink %1..%2, place %3..%4"_s.arg(inkLeft).arg(inkRight).arg(place.left()).arg(place.right())));
    // Both ends count: ink from 100 to 139 is 40 px wide.
    const int inkWidth = inkRight - inkLeft + 1;
    // Catches a text cut while painting though shownText() reports it whole. boundingRect is used
    // because horizontalAdvance also counts the blank space beside the glyphs. Edge pixels lighter
    // than the limit are not counted as ink, hence the 2 px.
    QVERIFY2(inkWidth >= metrics.boundingRect(shown).width() - 2,
             qPrintable(u"ink %1 px for « %2 » of %3 px"_s.arg(inkWidth).arg(shown).arg(
                 metrics.boundingRect(shown).width())));
}

void TestGridFooter::keepsTheColumnsItsTextsFitIn()
{
    QHeaderView* header = m_view->horizontalHeader();
    m_footer->setText(0, u"3"_s, Qt::AlignLeft);
    m_footer->setText(2, u"171:40:00"_s, Qt::AlignHCenter);
    // "3" fits in 90 px, so the width must stay exactly as set.
    QCOMPARE(header->sectionSize(0), 90);
    const int widened = header->sectionSize(2);
    QVERIFY(widened > 90);
    // A shorter sum later does not narrow the column again; a new model's columns are fitted.
    m_footer->setText(2, u"0:40:00"_s, Qt::AlignHCenter);
    QCOMPARE(header->sectionSize(2), widened);
    // The long text is put back before the model changes, so that the footer holds one that needs
    // more than 90 px.
    m_footer->setText(2, u"171:40:00"_s, Qt::AlignHCenter);
    auto* other = new QStandardItemModel(1, 4, m_window.get());
    m_view->setModel(other);
    // setText is not called again after the new model: the footer has to fit its columns from the
    // texts it kept.
    QVERIFY(header->sectionSize(2) >= m_footer->requiredWidth(u"171:40:00"_s));
}

QTEST_MAIN(TestGridFooter)
#include "tst_grid_footer.moc"
