#include "cli/LanCommand.h"

#include "admin/FolderSetup.h"
#include "cli/BatchSupport.h"
#include "data/ConnectionStore.h"

using namespace Qt::StringLiterals;

namespace kova {

int runLan(const QStringList& arguments)
{
    QString error;
    CommandSyntax syntax = CommandSyntax::onFolder({{u"--server"_s, OptionKind::Address}});
    syntax.required << u"--server"_s;
    const auto options = parseOptions(arguments, syntax, &error);
    if (!options)
        return usageError(error);
    auto context = makeContext(*options, &error);
    if (!context)
        return fail(error);
    FolderSetup setup(*context->data);
    setup.report = [](const QString& line) { out() << line << Qt::endl; };
    if (!setup.prepareDocFolder(&error))
        return fail(error);
    ConnectionStore store;
    LanSettings lan;
    if (!store.open(context->data->folder().storeFile(), context->settings.storePassword, &error) ||
        !store.lan(&lan, &error))
        return fail(error);
    lan.lan = options->value(u"--server"_s);
    if (!store.setLan(lan, &error))
        return fail(error);
    out() << "Serveur du réseau local : " << lan.lan << Qt::endl;
    return 0;
}

} // namespace kova
