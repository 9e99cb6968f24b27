#include "ui/list/ListScreen.h"

#include "data/TData1.h"
#include "platform/Prompt.h"
#include "ui/GridStyles.h"
#include "ui/list/GridFooter.h"
#include "ui/list/GridLook.h"
#include "ui/list/ListEditor.h"
#include "ui/list/ListModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

QToolButton* panelButton(QWidget* parent, const QString& name, const QString& caption, ListIcon icon)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setIcon(listIcon(icon));
    button->setIconSize(QSize(24, 24));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QString sumText(double sum, bool whole)
{
    return whole ? QString::number(static_cast<qint64>(sum)) : QString::number(sum, 'f', 2);
}

} // namespace

ListScreen::ListScreen(TData1& data1, const ListDefinition& definition, QWidget* parent)
    : QWidget(parent), m_data(data1), m_definition(definition),
      m_store(std::make_unique<ListStore>(m_definition, data1.dialect()))
{
    const GridStyles& styles = GridStyles::shared();
    const QString subject = m_definition.subject;
    setObjectName(u"List_"_s + subject);

    auto* panel = new QWidget(this);
    panel->setObjectName(u"Panel_"_s + subject);
    applyPanelStyle(panel, styles);
    panel->setStyleSheet(
        u"QToolButton { font-size: 14px; padding: 4px 10px; color: #1B2F5E; }"
        " QToolButton:hover { background: #DCE6FF; border-radius: 4px; }"
        " QLabel#Title { font-size: 17px; font-weight: bold; color: #1B2F5E; padding-right: 18px; }"_s);
    m_panelLayout = new QHBoxLayout(panel);
    m_panelLayout->setContentsMargins(10, 6, 10, 6);
    m_panelLayout->setSpacing(4);
    m_title = new QLabel(subject, panel);
    m_title->setObjectName(u"Title"_s);
    m_panelLayout->addWidget(m_title);
    m_add = panelButton(panel, u"B_Ajoutter_"_s + subject, u"Ajouter"_s, ListIcon::Add);
    m_modify = panelButton(panel, u"B_Modifier_"_s + subject, u"Modifier"_s, ListIcon::Modify);
    m_delete = panelButton(panel, u"B_Suppriner_"_s + subject, u"Supprimé"_s, ListIcon::Delete);
    m_panelLayout->addWidget(m_add);
    m_panelLayout->addWidget(m_modify);
    m_panelLayout->addWidget(m_delete);
    m_panelLayout->addStretch(1);

    m_model = new ListModel(m_definition.columns, this);
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_proxy->setFilterKeyColumn(-1);
    m_proxy->setSortRole(Qt::EditRole);

    m_grid = new QTableView(this);
    m_grid->setObjectName(u"G_"_s + subject);
    applyGridStyle(m_grid, styles);
    m_grid->setModel(m_proxy);
    m_grid->horizontalHeader()->setSortIndicatorClearable(true);
    m_grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_grid->setSortingEnabled(true);
    m_footer = new GridFooter(m_grid, styles.Footer_Blue, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_footer);

    connect(m_add, &QToolButton::clicked, this, &ListScreen::B_AjoutterClick);
    connect(m_modify, &QToolButton::clicked, this, &ListScreen::B_ModifierClick);
    connect(m_delete, &QToolButton::clicked, this, &ListScreen::B_SupprinerClick);
    connect(m_grid, &QTableView::doubleClicked, this, &ListScreen::B_ModifierClick);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &ListScreen::emitCurrent);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &ListScreen::updateFooter);
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, &ListScreen::updateFooter);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, &ListScreen::updateFooter);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, &ListScreen::updateFooter);
    updateFooter();
}

ListScreen::~ListScreen() = default;

void ListScreen::setTitle(const QString& title)
{
    m_title->setText(title);
}

void ListScreen::showFindBox(const QString& objectName, const QString& hint)
{
    if (!m_find) {
        m_find = new QLineEdit(this);
        m_find->setClearButtonEnabled(true);
        m_find->addAction(listIcon(ListIcon::Find), QLineEdit::LeadingPosition);
        m_find->setMinimumWidth(220);
        m_find->setFont(GridStyles::shared().FindPanel_Blue.font);
        m_find->setStyleSheet(u"QLineEdit { padding: 3px 6px; border: 1px solid #9FB3E0; border-radius: 3px;"
                              " background: white; }"_s);
        m_panelLayout->addWidget(m_find);
        connect(m_find, &QLineEdit::textChanged, this, [this](const QString& text) {
            keepHorizontalScroll(m_grid, [this, &text] {
                m_proxy->setFilterFixedString(text);
                if (!m_grid->currentIndex().isValid() && m_proxy->rowCount() > 0)
                    m_grid->setCurrentIndex(m_proxy->index(0, 0));
            });
        });
    }
    m_find->setObjectName(objectName);
    m_find->setPlaceholderText(hint);
}

void ListScreen::setParameters(const QVariantMap& parameters)
{
    m_store->setParameters(parameters);
}

bool ListScreen::reload(DbError* error)
{
    const QSqlRecord current = currentRecord();
    const int currentRow = m_grid->currentIndex().row();
    const bool first = m_shape.isEmpty();
    QList<QSqlRecord> rows;
    DbError failure;
    if (!m_store->load(m_data.C1(), &rows, &m_shape, &failure)) {
        m_model->setRows({});
        if (error)
            *error = failure;
        else
            m_data.prompt().error(failure.text, failure.detail());
        return false;
    }
    m_model->setRows(rows);
    if (first) {
        for (int c = 0; c < m_definition.columns.size(); ++c) {
            if (m_definition.columns.at(c).width > 0)
                m_grid->setColumnWidth(c, m_definition.columns.at(c).width);
            else
                m_grid->resizeColumnToContents(c);
        }
    }
    if (!selectKey(current) && m_proxy->rowCount() > 0)
        m_grid->setCurrentIndex(m_proxy->index(qBound(0, currentRow, m_proxy->rowCount() - 1), 0));
    emitCurrent();
    return true;
}

bool ListScreen::hasCurrent() const
{
    return m_grid->currentIndex().isValid();
}

QSqlRecord ListScreen::currentRecord() const
{
    const QModelIndex index = m_proxy->mapToSource(m_grid->currentIndex());
    return index.isValid() ? m_model->record(index.row()) : QSqlRecord();
}

bool ListScreen::selectKey(const QSqlRecord& row)
{
    if (row.isEmpty())
        return false;
    QVariantList values;
    for (const QString& key : m_definition.keys)
        values << row.value(key);
    return selectKeyValues(values);
}

bool ListScreen::selectKeyValues(const QVariantList& values)
{
    const int row = m_model->findRow(m_definition.keys, values);
    if (row < 0)
        return false;
    const QModelIndex index = m_proxy->mapFromSource(m_model->index(row, 0));
    if (!index.isValid())
        return false;
    m_grid->setCurrentIndex(index);
    m_grid->scrollTo(index);
    return true;
}

void ListScreen::B_AjoutterClick()
{
    edit(true);
}

void ListScreen::B_ModifierClick()
{
    if (hasCurrent())
        edit(false);
}

void ListScreen::B_SupprinerClick()
{
    if (!hasCurrent())
        return;
    const QSqlRecord stored = currentRecord();
    if (lockOf(stored) != RowLock::Free) {
        m_data.prompt().message(lockText(m_definition.lockTexts.remove,
                                         u"La ligne « %1 » est protégée : elle ne peut pas être supprimée."_s,
                                         stored),
                                Prompt::Kind::Warning);
        return;
    }
    QString question = u"Confirmez la Suppression ?  "_s + keyText(stored);
    QStringList effects;
    for (const DeleteEffect& effect : m_definition.deleteEffects) {
        qint64 n = 0;
        DbError error;
        if (!m_store->count(m_data.C1(), effect, stored, &n, &error)) {
            m_data.prompt().error(u"Impossible de compter les lignes liées à cette ligne."_s, error.detail());
            return;
        }
        if (n > 0)
            effects << effect.text.arg(n);
    }
    if (!effects.isEmpty())
        question += u"\n\n"_s + effects.join(u'\n');
    if (!m_data.prompt().confirm(question) || !m_data.prompt().confirm(question))
        return;
    DbError error;
    const bool removed = m_store->remove(m_data.C1(), stored, &error);
    reload();
    if (!removed) {
        m_data.prompt().error(saveFailureReason(error, keyText(stored)), error.detail());
        return;
    }
    emit changed();
}

void ListScreen::edit(bool isNew)
{
    if (!m_editorFactory || (m_shape.isEmpty() && !reload()))
        return;
    const QSqlRecord stored = [&] {
        QSqlRecord row = isNew ? m_shape : currentRecord();
        if (isNew && m_definition.initNewRow)
            m_definition.initNewRow(row);
        return row;
    }();
    const RowLock lock = isNew ? RowLock::Free : lockOf(stored);
    if (lock == RowLock::Whole) {
        m_data.prompt().message(lockText(m_definition.lockTexts.edit,
                                         u"La ligne « %1 » est protégée : elle ne peut pas être modifiée."_s,
                                         stored),
                                Prompt::Kind::Warning);
        return;
    }

    // Created for this showing and destroyed when it closes.
    std::unique_ptr<ListEditor> editor(m_editorFactory(this));
    editor->setWindowTitle((isNew ? u"Ajouter "_s : u"Modifier "_s) + m_definition.subject);
    editor->setRow(stored, isNew, lock == RowLock::Key ? m_definition.keys : QStringList());
    if (lock == RowLock::Key) {
        const QString why = lockText(m_definition.lockTexts.key,
                                     u"La clé de la ligne « %1 » ne peut pas être changée."_s, stored);
        for (const QString& key : m_definition.keys)
            if (QWidget* field = editor->field(key))
                field->setToolTip(why);
    }
    QSqlRecord saved;
    bool refused = false;
    ListEditor* dialog = editor.get();
    editor->setSaveHandler([&](const QSqlRecord& typed) {
        QSqlRecord row = typed;
        for (const QString& key : m_definition.keys) {
            if (lock == RowLock::Key)
                row.setValue(key, stored.value(key));
            else if (row.value(key).typeId() == QMetaType::QString)
                row.setValue(key, row.value(key).toString().trimmed());
        }
        const RowProblem problem = rowProblem(row, stored, isNew, *dialog);
        if (problem.isSet()) {
            m_data.prompt().message(problem.reason, Prompt::Kind::Warning);
            dialog->focusField(problem.field);
            return false;
        }
        DbError error;
        const bool ok = isNew ? m_store->insert(m_data.C1(), row, &error)
                              : m_store->update(m_data.C1(), stored, row, &error);
        if (!ok) {
            // The editor stays open with what was typed.
            refused = true;
            m_data.prompt().error(saveFailureReason(error, keyText(row)), error.detail());
            return false;
        }
        saved = row;
        return true;
    });
    const bool accepted = editor->exec() == QDialog::Accepted;
    editor.reset();
    if (!accepted) {
        // A write the database refused may come from a change made elsewhere: show what
        // is stored. A plain cancel leaves the list (and its selection) as it was.
        if (refused) {
            reload();
            selectKey(stored);
        }
        return;
    }
    reload();
    selectKey(saved);
    emit changed();
}

RowProblem ListScreen::rowProblem(const QSqlRecord& row, const QSqlRecord& stored, bool isNew,
                                  const ListEditor& editor) const
{
    auto isEmpty = [&row](const QString& field) {
        const QVariant v = row.value(field);
        return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
    };
    const QStringList& tableKey = m_definition.tableKey.isEmpty() ? m_definition.keys : m_definition.tableKey;
    for (const QString& field : m_definition.keys + tableKey + m_definition.required)
        if (isEmpty(field))
            return {u"Le champ « %1 » est obligatoire."_s.arg(captionOf(field, editor)), field};
    if (m_definition.check) {
        if (RowProblem problem = m_definition.check(row, stored); problem.isSet())
            return problem;
    }
    // A key already listed: the refusal the database would give, said before trying.
    const bool keyChanged = isNew || std::any_of(tableKey.cbegin(), tableKey.cend(), [&](const QString& k) {
                                return row.value(k) != stored.value(k);
                            });
    if (keyChanged) {
        QVariantList values;
        for (const QString& key : tableKey)
            values << row.value(key);
        if (m_model->findRow(tableKey, values) >= 0)
            return {u"« %1 » existe déjà."_s.arg(keyText(row)), m_definition.keys.value(0)};
    }
    return {};
}

QString ListScreen::captionOf(const QString& field, const ListEditor& editor) const
{
    QString label = editor.label(field).trimmed();
    if (label.endsWith(u':'))
        label = label.chopped(1).trimmed();
    if (label.compare(field, Qt::CaseInsensitive) != 0)
        return label;
    for (const ListColumn& c : m_definition.columns)
        if (c.field.compare(field, Qt::CaseInsensitive) == 0)
            return c.caption;
    return field;
}

void ListScreen::updateFooter()
{
    m_footer->clear();
    const int rows = m_proxy->rowCount();
    if (!m_definition.columns.isEmpty())
        m_footer->setText(0, QString::number(rows), Qt::AlignLeft);
    for (int c = 0; c < m_definition.columns.size(); ++c) {
        if (!m_definition.columns.at(c).sum)
            continue;
        double sum = 0;
        bool whole = true;
        for (int r = 0; r < rows; ++r) {
            const QVariant v = m_proxy->index(r, c).data(Qt::EditRole);
            whole = whole && (v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float);
            sum += v.toDouble();
        }
        m_footer->setText(c, sumText(sum, whole));
    }
}

RowLock ListScreen::lockOf(const QSqlRecord& row) const
{
    return m_definition.lock ? m_definition.lock(row) : RowLock::Free;
}

QString ListScreen::lockText(const QString& text, const QString& fallback, const QSqlRecord& row) const
{
    return (text.isEmpty() ? fallback : text).arg(keyText(row));
}

QString ListScreen::keyText(const QSqlRecord& row) const
{
    QStringList parts;
    for (const QString& key : m_definition.keys)
        parts << formatListValue(row.value(key));
    return parts.join(u' ');
}

void ListScreen::emitCurrent()
{
    const QSqlRecord current = currentRecord();
    if (current == m_lastCurrent && !current.isEmpty())
        return;
    m_lastCurrent = current;
    emit currentChanged(current);
}

} // namespace kova
