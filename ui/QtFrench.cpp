#include "QtFrench.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kova {

bool installQtFrenchTexts(QCoreApplication& app, QString* error)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"),
                          QStringLiteral("_"), folder)) {
        delete translator;
        if (error)
            *error =
                QStringLiteral("traductions françaises de Qt introuvables (%1/qtbase_fr.qm)").arg(folder);
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace kova
