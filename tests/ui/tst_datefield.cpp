// The program's date field: typing, emptying and its calendar, as a user meets them.
#include "ui/DateField.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QStyleOptionComboBox>
#include <QtTest>

using namespace kova;
using namespace Qt::StringLiterals;

class TestDateField : public QObject
{
    Q_OBJECT
private slots:
    void typing_data();
    void typing();
    void calendarIsFrenchAndStartsOnMonday();
    void calendarOpensOnTheFieldsDateOrToday_data();
    void calendarOpensOnTheFieldsDateOrToday();
};

namespace {

QDate today()
{
    return QDate::currentDate();
}

} // namespace

void TestDateField::typing_data()
{
    QTest::addColumn<bool>("optional");
    QTest::addColumn<QDate>("start");  // invalid: the field starts empty
    QTest::addColumn<QString>("keys"); // "<del>", "<up>" and "<home>" name keys
    QTest::addColumn<QVariant>("expected");
    const QVariant none = QVariant(QMetaType(QMetaType::QDate));
    QTest::newRow("a whole date typed into an empty field")
        << true << QDate() << u"07092025"_s << QVariant(QDate(2025, 9, 7));
    QTest::newRow("typed with its slashes")
        << true << QDate() << u"28/02/2027"_s << QVariant(QDate(2027, 2, 28));
    QTest::newRow("typed with dots") << true << QDate() << u"03.04.2024"_s << QVariant(QDate(2024, 4, 3));
    QTest::newRow("a date typed over a date")
        << true << QDate(2025, 1, 10) << u"<home>03042026"_s << QVariant(QDate(2026, 4, 3));
    QTest::newRow("a date typed into a field that is never empty")
        << false << QDate(2023, 1, 1) << u"<home>28022024"_s << QVariant(QDate(2024, 2, 28));
    QTest::newRow("Suppr empties an optional field") << true << QDate(2025, 1, 10) << u"<del>"_s << none;
    QTest::newRow("Suppr leaves a required field as it is")
        << false << QDate(2025, 1, 10) << u"<del>"_s << QVariant(QDate(2025, 1, 10));
    QTest::newRow("an arrow starts an empty field at today")
        << true << QDate() << u"<up>"_s << QVariant(today());
    QTest::newRow("letters do nothing to an empty field") << true << QDate() << u"abc"_s << none;
}

void TestDateField::typing()
{
    QFETCH(bool, optional);
    QFETCH(QDate, start);
    QFETCH(QString, keys);
    QFETCH(QVariant, expected);
    DateField field;
    field.setOptional(optional);
    field.setValue(start.isValid() ? QVariant(start) : QVariant());
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    field.setFocus();
    QCOMPARE(field.isEmpty(), optional && !start.isValid());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (keys.mid(i).startsWith(u"<del>")) {
            QTest::keyClick(&field, Qt::Key_Delete);
            i += 4;
        } else if (keys.mid(i).startsWith(u"<up>")) {
            QTest::keyClick(&field, Qt::Key_Up);
            i += 3;
        } else if (keys.mid(i).startsWith(u"<home>")) {
            QTest::keyClick(&field, Qt::Key_Home);
            i += 5;
        } else {
            QTest::keyClicks(&field, keys.mid(i, 1));
        }
    }
    QCOMPARE(field.value(), expected);
    if (expected.isNull())
        QCOMPARE(field.findChild<QLineEdit*>()->text().trimmed(), QString());
}

void TestDateField::calendarIsFrenchAndStartsOnMonday()
{
    DateField field(QDate(2026, 12, 15));
    QCalendarWidget* calendar = field.calendarWidget();
    QVERIFY(calendar);
    QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
    QCOMPARE(calendar->locale().language(), QLocale::French);
    QCOMPARE(calendar->locale().standaloneMonthName(12), u"décembre"_s);
    QCOMPARE(field.locale().language(), QLocale::French);
}

void TestDateField::calendarOpensOnTheFieldsDateOrToday_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("page");
    QTest::newRow("empty field: this month") << QDate() << today();
    QTest::newRow("a date: its month") << QDate(2024, 2, 29) << QDate(2024, 2, 29);
}

void TestDateField::calendarOpensOnTheFieldsDateOrToday()
{
    QFETCH(QDate, start);
    QFETCH(QDate, page);
    DateField field;
    field.setOptional(true);
    field.setValue(start.isValid() ? QVariant(start) : QVariant());
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    QStyleOptionComboBox option;
    option.initFrom(&field);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QRect arrow =
        field.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, &field);
    QTest::mouseClick(&field, Qt::LeftButton, {},
                      arrow.isValid() ? arrow.center() : QPoint(field.width() - 8, 8));
    QCalendarWidget* calendar = field.calendarWidget();
    QTRY_VERIFY(calendar->isVisible());
    QCOMPARE(calendar->yearShown(), page.year());
    QCOMPARE(calendar->monthShown(), page.month());
    // Opening the calendar alone does not fill an empty field.
    QCOMPARE(field.value().isNull(), !start.isValid());
    const QString buildDir = qEnvironmentVariable("KOVA_BUILD_DIR");
    if (!buildDir.isEmpty() && start.isValid()) {
        QVERIFY(QDir().mkpath(buildDir + u"/screenshots"_s));
        QVERIFY(calendar->window()->grab().save(buildDir + u"/screenshots/DateField_calendar.png"_s));
    }
}

QTEST_MAIN(TestDateField)
#include "tst_datefield.moc"
