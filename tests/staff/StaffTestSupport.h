#pragma once

// Shared steps of the staff screen tests: the rows every test starts from, and
// finding and clicking the real controls.

#include "tests/support/UsersFixture.h"

#include <QAbstractItemView>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace kova::test {

// Empties the staff, leave and device tables and gives the schedule types the
// test rows; returns false on a database failure.
inline bool resetStaffRows(UsersFixture& fixture)
{
    return fixture.exec(u"DELETE FROM EFFECTIF_VACANCES"_s) && fixture.exec(u"DELETE FROM EFFECTIF"_s) &&
           fixture.exec(u"DELETE FROM POINTEUS"_s) &&
           fixture.exec(u"UPDATE OR INSERT INTO TYPE_TIMING (TYPE_TIMING1) VALUES ('Matin_Soire')"
                        " MATCHING (TYPE_TIMING1)"_s) &&
           fixture.exec(u"UPDATE OR INSERT INTO TYPE_TIMING (TYPE_TIMING1) VALUES ('Nuit')"
                        " MATCHING (TYPE_TIMING1)"_s);
}

inline bool addStaff(UsersFixture& fixture, const QString& matricule, const QString& nom,
                     const QString& prenom = {}, const QString& device = {}, int blocked = 0,
                     const QString& type = u"Matin_Soire"_s, const QString& fonction = {},
                     const QString& etab = {}, const QString& dep = {})
{
    const auto text = [](const QString& v) {
        return v.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(v);
    };
    return fixture.exec(
        u"INSERT INTO EFFECTIF (MATRICULE, NOM, PRENOM, N_POINTEUS, BLOQUE, TYPE_TIMING1,"
        " FONCTION1, ETABLISSEMENT, DEPARTEMENT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
        {matricule, nom, text(prenom), text(device), blocked, type, text(fonction), text(etab), text(dep)});
}

template <typename T> T* child(QObject* parent, const QString& name)
{
    T* found = parent->findChild<T*>(name);
    if (!found)
        qWarning("no control %s", qPrintable(name));
    return found;
}

// Clicks the first grid row whose first column shows `text`; Ctrl adds it to the selection.
inline bool clickRow(QTableView* view, const QString& text, Qt::KeyboardModifiers modifiers = {})
{
    for (int r = 0; r < view->model()->rowCount(); ++r) {
        const QModelIndex index = view->model()->index(r, 0);
        if (index.data().toString() == text) {
            view->scrollTo(index);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualRect(index).center());
            return view->currentIndex().row() == r;
        }
    }
    return false;
}

// The texts of one grid column, top to bottom.
inline QStringList columnTexts(QAbstractItemView* view, int column)
{
    QStringList out;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        out << view->model()->index(r, column).data().toString();
    return out;
}

} // namespace kova::test
