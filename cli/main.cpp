// kova-batch: the program's work without windows.
#include "BatchCommands.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kova-batch"));
    return kova::runBatch(QCoreApplication::arguments().mid(1));
}
