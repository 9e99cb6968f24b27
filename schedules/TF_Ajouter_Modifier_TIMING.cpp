#include "schedules/TF_Ajouter_Modifier_TIMING.h"

#include "schedules/ScheduleCells.h"
#include "ui/DecimalValidator.h"
#include "ui/GridStyles.h"
#include "ui/list/CheckDelegate.h"
#include "ui/list/GridLook.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimeEdit>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

QVariant moneyValue(const QString& text, bool emptyIsZero)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return emptyIsZero ? QVariant(0.0) : QVariant(QMetaType(QMetaType::Double));
    return QString(t).replace(u',', u'.').toDouble();
}

QString moneyText(const QVariant& value)
{
    return value.isNull() ? QString() : QString::number(value.toDouble(), 'f', 2);
}

void addCell(QGridLayout* grid, int row, int column, const QString& caption, QWidget* control)
{
    auto* label = new QLabel(caption);
    label->setBuddy(control);
    grid->addWidget(label, row, column);
    grid->addWidget(control, row + 1, column);
}

} // namespace

TF_Ajouter_Modifier_TIMING::TF_Ajouter_Modifier_TIMING(Dialect dialect, QWidget* parent)
    : ListEditor(parent), m_dialect(dialect)
{
    setObjectName(u"F_Ajouter_Modifier_TIMING"_s);
    setWindowTitle(u"Ajouter / Modifier Timing"_s);

    auto* name = new QLineEdit(this);
    name->setMaxLength(100);
    bind(u"NOM_TIMING"_s, u"NOM TIMING"_s, name);

    auto* times = new QWidget(this);
    auto* grid = new QGridLayout(times);
    grid->setContentsMargins(0, 4, 0, 4);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    addCell(grid, 0, 0, u"MIN DEBUT"_s, timeField(u"MIN_DEBUT"_s, false));
    addCell(grid, 0, 1, u"DEBUT"_s, timeField(u"DEBUT"_s, true));
    addCell(grid, 0, 2, u"MAX DEBUT"_s, timeField(u"MAX_DEBUT"_s, false));
    addCell(grid, 2, 0, u"MIN FIN"_s, timeField(u"MIN_FIN"_s, false));
    addCell(grid, 2, 1, u"DUREE"_s, timeField(u"DUREE"_s, true));
    addCell(grid, 2, 2, u"MAX FIN"_s, timeField(u"MAX_FIN"_s, false));
    addCell(grid, 4, 0, u"DEBUT BREAK TIME"_s, timeField(u"DEBUT_BREAK_TIME"_s, true));
    addCell(grid, 4, 1, u"DUREE BREAK TIME"_s, timeField(u"DUREE_BREAK_TIME"_s, true));
    addCell(grid, 6, 0, u"PRIX H"_s, moneyField(u"PRIX_H"_s));
    addCell(grid, 6, 1, u"PRIX H Complét"_s, moneyField(u"PRIX_H_C"_s));
    addCell(grid, 6, 2, u"PRIX BREAK TIME"_s, moneyField(u"PRIX_H_B"_s));
    form()->addRow(times);

    m_feries = new QCheckBox(u"JOURS FERIES INCLU"_s, this);
    m_feries->setObjectName(u"JOURS_FERIES_INCLU"_s);
    form()->addRow(m_feries);

    m_dayModel = new QStandardItemModel(0, 2, this);
    m_dayModel->setHorizontalHeaderLabels({u"JOUR"_s, u"Select"_s});
    for (const schedules::WeekendDay& day : schedules::dayList(dialect)) {
        auto* jour = new QStandardItem(day.jour);
        jour->setData(day.nomber, Qt::UserRole);
        jour->setEditable(false);
        auto* select = new QStandardItem;
        select->setEditable(false);
        select->setCheckable(true);
        select->setCheckState(Qt::Unchecked);
        m_dayModel->appendRow({jour, select});
    }
    m_dayGrid = new QTableView(this);
    m_dayGrid->setObjectName(u"G_JOURS"_s);
    m_dayGrid->setModel(m_dayModel);
    applyGridStyle(m_dayGrid, GridStyles::standard());
    m_dayGrid->setItemDelegateForColumn(1, new CheckDelegate(m_dayGrid));
    m_dayGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_dayGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_dayGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_dayGrid->setAlternatingRowColors(true);
    m_dayGrid->verticalHeader()->hide();
    m_dayGrid->verticalHeader()->setDefaultSectionSize(24);
    m_dayGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_dayGrid->setColumnWidth(1, 70);
    m_dayGrid->horizontalHeader()->setStretchLastSection(false);
    const int header = qMax(m_dayGrid->horizontalHeader()->sizeHint().height(),
                            m_dayGrid->horizontalHeader()->minimumHeight());
    m_dayGrid->setFixedHeight(24 * 7 + header + 2 * m_dayGrid->frameWidth() + 2);
    m_dayGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* weekend = new QLabel(u"WEEKEND"_s, this);
    weekend->setStyleSheet(u"font-weight: bold;"_s);
    form()->addRow(weekend, m_dayGrid);

    // Name, times, break, rates, the buttons, then the day list and the check box.
    QList<QWidget*> order{name};
    for (const char* f : {"MIN_DEBUT", "DEBUT", "MAX_DEBUT", "MIN_FIN", "DUREE", "MAX_FIN",
                          "DEBUT_BREAK_TIME", "DUREE_BREAK_TIME"})
        order << m_times.value(QString::fromLatin1(f));
    for (const char* f : {"PRIX_H", "PRIX_H_C", "PRIX_H_B"})
        order << m_money.value(QString::fromLatin1(f));
    order << okButton() << cancelButton() << m_dayGrid << m_feries;
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

QTimeEdit* TF_Ajouter_Modifier_TIMING::timeField(const QString& field, bool highlighted)
{
    auto* edit = new QTimeEdit(this);
    edit->setObjectName(field);
    edit->setDisplayFormat(u"HH:mm:ss"_s);
    edit->setTime(QTime(0, 0));
    edit->setMinimumWidth(110);
    if (highlighted)
        edit->setStyleSheet(u"QTimeEdit { "_s + schedules::highlightStyleSheet() + u" }"_s);
    m_times.insert(field, edit);
    return edit;
}

QLineEdit* TF_Ajouter_Modifier_TIMING::moneyField(const QString& field)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(field);
    edit->setValidator(new DecimalValidator(0, 1e9, 2, edit));
    edit->setAlignment(Qt::AlignRight);
    edit->setMinimumWidth(110);
    m_money.insert(field, edit);
    return edit;
}

QList<schedules::WeekendDay> TF_Ajouter_Modifier_TIMING::days() const
{
    QList<schedules::WeekendDay> list;
    for (int r = 0; r < m_dayModel->rowCount(); ++r) {
        list.append({m_dayModel->item(r, 0)->text(), m_dayModel->item(r, 0)->data(Qt::UserRole).toString(),
                     m_dayModel->item(r, 1)->checkState() == Qt::Checked});
    }
    return list;
}

void TF_Ajouter_Modifier_TIMING::loadRow(const QSqlRecord& row)
{
    setWindowTitle(u"Ajouter / Modifier Timing"_s);
    for (auto it = m_times.cbegin(); it != m_times.cend(); ++it) {
        const QVariant v = row.value(it.key());
        it.value()->setTime(v.isNull() ? QTime(0, 0) : v.toTime());
    }
    for (auto it = m_money.cbegin(); it != m_money.cend(); ++it)
        it.value()->setText(moneyText(row.value(it.key())));
    m_feries->setChecked(row.value(u"JOURS_FERIES_INCLU"_s).toInt() == 1);

    QList<schedules::WeekendDay> list = days();
    schedules::markDays(list, row.value(u"WEEKDAY1"_s).toString());
    for (int r = 0; r < list.size(); ++r)
        m_dayModel->item(r, 1)->setCheckState(list.at(r).select1 ? Qt::Checked : Qt::Unchecked);

    // "Matin" and "Soire" keep their names.
    if (QWidget* name = field(u"NOM_TIMING"_s)) {
        const QString text = row.value(u"NOM_TIMING"_s).toString();
        if (text == u"Matin"_s || text == u"Soire"_s)
            name->setEnabled(false);
        if (!name->isEnabled())
            m_times.value(u"MIN_DEBUT"_s)->setFocus();
    }
}

void TF_Ajouter_Modifier_TIMING::storeRow(QSqlRecord& row) const
{
    for (auto it = m_times.cbegin(); it != m_times.cend(); ++it)
        row.setValue(it.key(), it.value()->time());
    // Empty rates become 0, the rate of a full day included: an empty one would pay nothing.
    for (auto it = m_money.cbegin(); it != m_money.cend(); ++it)
        row.setValue(it.key(), moneyValue(it.value()->text(), true));
    row.setValue(u"JOURS_FERIES_INCLU"_s, m_feries->isChecked() ? 1 : 0);
    row.setValue(u"WEEKDAY1"_s, schedules::weekday1From(days()));

    const schedules::DerivedTimes d = schedules::derive(
        m_times.value(u"DEBUT"_s)->time(), m_times.value(u"DUREE"_s)->time(),
        m_times.value(u"DEBUT_BREAK_TIME"_s)->time(), m_times.value(u"DUREE_BREAK_TIME"_s)->time());
    row.setValue(u"FIN"_s, d.fin);
    row.setValue(u"DEBUT_C"_s, toDbDateTime(d.debutC));
    row.setValue(u"FIN_C"_s, toDbDateTime(d.finC));
    row.setValue(u"DEBUT_BREAK_TIME_C"_s, toDbDateTime(d.debutBreakC));
    row.setValue(u"FIN_BREAK_TIME_C"_s, toDbDateTime(d.finBreakC));
}

} // namespace kova
