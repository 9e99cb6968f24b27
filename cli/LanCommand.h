#pragma once

#include <QStringList>

namespace kova {

// kova-batch lan --folder DIR --server IP [--settings FILE]: names IP as the local network's
// database server in the folder's connection store (creating KOVA_DOC and its store when
// missing), as the connection dialog's "Réseau local" place reaches it.
int runLan(const QStringList& arguments);

} // namespace kova
