/*
 * Loads the French catalogue of Qt's base texts and installs it in the application.
 */
#include "ui/QtFrench.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace kova {

bool installQtFrenchTexts(QCoreApplication& app, QString* error)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Owned by the application, because an installed translator must outlive this call; a failed
    // load deletes it at once.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::French, QLocale::France), u"qtbase"_s, u"_"_s, folder)) {
        delete translator;
        if (error)
            *error = u"traductions françaises de Qt introuvables (%1/qtbase_fr.qm)"_s.arg(folder);
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace kova
