#include "cli/ConsolePrompt.h"

#include <QTextStream>

namespace kova {

namespace {
QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}
} // namespace

void ConsolePrompt::message(const QString& text, Kind)
{
    err() << text << Qt::endl;
}

void ConsolePrompt::error(const QString& text, const QString& detail)
{
    err() << text;
    if (!detail.isEmpty())
        err() << " (" << detail << ')';
    err() << Qt::endl;
}

bool ConsolePrompt::confirm(const QString& text)
{
    err() << text << " -> Non" << Qt::endl;
    return false;
}

std::optional<QString> ConsolePrompt::askText(const QString&, const QString&, const QString&)
{
    return std::nullopt;
}

} // namespace kova
