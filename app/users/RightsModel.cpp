#include "app/users/RightsModel.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

const SqlText SelectRights{
    "SELECT A.* FROM UTILISATEUR_TACHE A WHERE A.UTILISATEUR = ? ORDER BY A.UTILISATEUR, A.TACHE"};
const SqlText UpdateRight{"UPDATE UTILISATEUR_TACHE SET VALIDE = ? WHERE UTILISATEUR = ? AND TACHE = ?"};
// One statement for every missing task; the parameter's type must be stated on Firebird.
// Two texts: VARCHAR vs NVARCHAR.
const SqlText AddMissing{
    "INSERT INTO UTILISATEUR_TACHE (UTILISATEUR, TACHE, VALIDE)"
    " SELECT CAST(? AS VARCHAR(50)), T.TACHE, 0 FROM TACHE T WHERE NOT EXISTS"
    " (SELECT 1 FROM UTILISATEUR_TACHE U WHERE U.UTILISATEUR = ? AND U.TACHE = T.TACHE)",
    "INSERT INTO UTILISATEUR_TACHE (UTILISATEUR, TACHE, VALIDE)"
    " SELECT CAST(? AS NVARCHAR(50)), T.TACHE, 0 FROM TACHE T WHERE NOT EXISTS"
    " (SELECT 1 FROM UTILISATEUR_TACHE U WHERE U.UTILISATEUR = ? AND U.TACHE = T.TACHE)"};

} // namespace

RightsModel::RightsModel(QSqlDatabase db, Dialect dialect, QObject* parent)
    : QAbstractTableModel(parent), m_db(std::move(db)), m_dialect(dialect)
{}

bool RightsModel::load(const QString& user, DbError* error)
{
    QList<Right> rows;
    bool ok = true;
    if (!user.isEmpty()) {
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        ok = execSql(query, SelectRights.forDialect(m_dialect), {user}, error, "RightsModel::load");
        while (ok && query.next())
            rows.append({query.value(u"TACHE"_s).toString(), query.value(u"VALIDE"_s), false});
    }
    beginResetModel();
    m_user = user;
    m_rows = rows;
    endResetModel();
    return ok;
}

bool RightsModel::submitRow(int row, DbError* error)
{
    if (row < 0 || row >= m_rows.size() || !m_rows.at(row).pending)
        return true;
    QSqlQuery query(m_db);
    if (!execSql(query, UpdateRight.forDialect(m_dialect),
                 {m_rows.at(row).valide, m_user, m_rows.at(row).tache}, error, "RightsModel::submitRow"))
        return false;
    m_rows[row].pending = false;
    return true;
}

bool RightsModel::submitAll(DbError* error)
{
    for (int row = 0; row < m_rows.size(); ++row)
        if (!submitRow(row, error))
            return false;
    return true;
}

int RightsModel::addMissingRights(DbError* error)
{
    if (m_user.isEmpty())
        return 0;
    int added = 0;
    {
        Transaction transaction(m_db);
        QSqlQuery query(m_db);
        if (!execSql(query, AddMissing.forDialect(m_dialect), {m_user, m_user}, error,
                     "RightsModel::addMissingRights"))
            return -1;
        added = query.numRowsAffected();
        if (!transaction.commit(error))
            return -1;
    }
    return load(m_user, error) ? added : -1;
}

int RightsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int RightsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RightsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Right& right = m_rows.at(index.row());
    if (index.column() == Select && role == Qt::CheckStateRole)
        return right.valide.toInt() == 1 ? Qt::Checked : Qt::Unchecked;
    if (index.column() == Tache && (role == Qt::DisplayRole || role == Qt::EditRole))
        return right.tache;
    return {};
}

bool RightsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        index.column() != Select || role != Qt::CheckStateRole)
        return false;
    Right& right = m_rows[index.row()];
    right.valide = value.toInt() == Qt::Checked ? 1 : 0;
    right.pending = true;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags RightsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == Select)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant RightsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Select:
        return u"Select"_s;
    case Tache:
        return u"Les Droits"_s;
    default:
        return {};
    }
}

} // namespace kova
