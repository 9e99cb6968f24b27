#pragma once

#include <QString>

class QCoreApplication;

namespace kova {

// Loads Qt's own French texts (qtbase_fr.qm from Qt's translations folder) into `app`,
// so that the file, print and page set-up dialogs and the standard buttons of message
// boxes read French. False, with the file looked for, when the translations are missing.
bool installQtFrenchTexts(QCoreApplication& app, QString* error = nullptr);

} // namespace kova
