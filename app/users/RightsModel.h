#pragma once

#include "data/Sql.h"

#include <QAbstractTableModel>
#include <QSqlDatabase>

namespace kova {

// The rights of one user (UTILISATEUR_TACHE): a "Select" check box bound to VALIDE
// (checked 1, unchecked 0, missing shown unchecked) and the task name. A changed box is
// written by submitRow(), which the screen calls when the row is left.
class RightsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        Select,
        Tache,
        ColumnCount
    };

    RightsModel(QSqlDatabase db, Dialect dialect, QObject* parent = nullptr);

    bool load(const QString& user, DbError* error);
    QString user() const { return m_user; }
    QString task(int row) const { return m_rows.at(row).tache; }

    bool submitRow(int row, DbError* error);
    bool submitAll(DbError* error);
    // Adds, for every task the user has no right on, one right with VALIDE 0; returns
    // how many were added (-1 on failure) and reloads.
    int addMissingRights(DbError* error);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Right
    {
        QString tache;
        QVariant valide;
        bool pending = false;
    };
    QSqlDatabase m_db;
    Dialect m_dialect;
    QString m_user;
    QList<Right> m_rows;
};

} // namespace kova
