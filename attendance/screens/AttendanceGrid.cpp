#include "attendance/screens/AttendanceGrid.h"

#include "attendance/screens/AttendanceModels.h"
#include "ui/GridStyles.h"
#include "ui/list/GridFilterModel.h"
#include "ui/list/GridFilterWidgets.h"
#include "ui/list/GridFooter.h"
#include "ui/list/GridLook.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

AttendanceGrid::AttendanceGrid(const QString& name, QAbstractItemModel* model, const GridStyles& styles,
                               bool search, bool footer, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(name + u"_Panel"_s);
    m_proxy = new GridFilterModel(this);
    m_proxy->setSourceModel(model);
    m_proxy->setSortRole(Qt::UserRole);

    m_view = new QTableView(this);
    m_view->setObjectName(name);
    m_header = installGridFilter(m_view, m_proxy);
    applyGridStyle(m_view, styles);
    m_view->setModel(m_proxy);
    m_view->horizontalHeader()->setSortIndicatorClearable(true);
    m_view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_view->setSortingEnabled(true);
    m_view->horizontalHeader()->setStretchLastSection(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (search) {
        auto* bar = new QWidget(this);
        applyPanelStyle(bar, styles);
        auto* barLayout = new QHBoxLayout(bar);
        barLayout->setContentsMargins(8, 4, 8, 4);
        auto* label = new QLabel(u"Rechercher"_s, bar);
        label->setStyleSheet(u"color: #1B2F5E; font-size: 14px;"_s);
        m_search = new QLineEdit(bar);
        m_search->setObjectName(name + u"_Search"_s);
        m_search->setClearButtonEnabled(true);
        m_search->setPlaceholderText(u"Texte à chercher dans toutes les colonnes"_s);
        m_search->setStyleSheet(u"QLineEdit { font-size: 14px; padding: 3px 6px; border: 1px solid #9FB3E0;"
                                " border-radius: 3px; background: white; }"_s);
        m_search->setMaximumWidth(420);
        label->setBuddy(m_search);
        barLayout->addWidget(label);
        barLayout->addWidget(m_search, 1);
        barLayout->addStretch(1);
        layout->addWidget(bar);
        connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
            keepHorizontalScroll(m_view, [this, &text] { m_proxy->setFilterFixedString(text); });
        });
    }
    layout->addWidget(m_view, 1);
    if (footer) {
        m_footer = new GridFooter(m_view, styles.Footer_Blue, this);
        layout->addWidget(m_footer);
    }
    m_filterBar = new GridFilterBar(m_proxy, name, styles.FindPanel_Blue, this);
    layout->addWidget(m_filterBar);

    // Drawn over the empty rows; clicks and the context menu still reach the grid.
    m_placeholder = new QLabel(m_view->viewport());
    m_placeholder->setObjectName(name + u"_Placeholder"_s);
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setWordWrap(true);
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholder->setStyleSheet(u"QLabel { color: #5A6B8C; font-size: 17px; background: transparent; }"_s);
    m_placeholder->hide();
    m_view->viewport()->installEventFilter(this);

    connect(m_proxy, &QAbstractItemModel::modelReset, this, &AttendanceGrid::refreshFooter);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &AttendanceGrid::refreshPlaceholder);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, &AttendanceGrid::refreshFooter);
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, &AttendanceGrid::refreshFooter);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, &AttendanceGrid::refreshFooter);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { emit currentSourceRowChanged(currentSourceRow()); });
    connect(m_proxy, &QAbstractItemModel::modelReset, this, [this] {
        // A fresh set of rows starts on its first row, as a query just opened does.
        if (m_proxy->rowCount() > 0)
            m_view->setCurrentIndex(m_proxy->index(0, 0));
        emit currentSourceRowChanged(currentSourceRow());
    });
}

int AttendanceGrid::currentSourceRow() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? m_proxy->mapToSource(current).row() : -1;
}

QList<int> AttendanceGrid::visibleSourceRows() const
{
    QList<int> rows;
    rows.reserve(m_proxy->rowCount());
    for (int r = 0; r < m_proxy->rowCount(); ++r)
        rows << m_proxy->mapToSource(m_proxy->index(r, 0)).row();
    return rows;
}

void AttendanceGrid::setFilterableColumns(const QList<int>& columns)
{
    m_header->setFilterable(columns);
}

void AttendanceGrid::hideColumn(int column)
{
    m_view->setColumnHidden(column, true);
}

void AttendanceGrid::setUnopenedText(const QString& text)
{
    m_placeholder->setText(text);
    refreshPlaceholder();
}

QString AttendanceGrid::openHint()
{
    return u"Appuyez sur Ouvrir pour charger les lignes"_s;
}

bool AttendanceGrid::showsUnopenedText() const
{
    return !m_placeholder->isHidden();
}

void AttendanceGrid::refreshPlaceholder()
{
    const auto* rows = dynamic_cast<const OpenableTableModel*>(m_proxy->sourceModel());
    const bool unopened = rows && !rows->isOpen();
    m_placeholder->setVisible(unopened && !m_placeholder->text().isEmpty());
}

bool AttendanceGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Resize)
        m_placeholder->setGeometry(m_view->viewport()->rect().adjusted(12, 12, -12, -12));
    return QWidget::eventFilter(watched, event);
}

void AttendanceGrid::refreshFooter()
{
    if (!m_footer)
        return;
    m_footer->clear();
    if (summarise)
        summarise(*m_footer, visibleSourceRows());
    m_footer->update();
}

} // namespace kova
