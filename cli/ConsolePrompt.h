#pragma once

#include "platform/Prompt.h"

namespace kova {

// The command line never asks: questions answer No or cancel, messages go to stderr.
class ConsolePrompt : public Prompt
{
public:
    void message(const QString& text, Kind kind) override;
    void error(const QString& text, const QString& detail) override;
    bool confirm(const QString& text) override;
    Choice choose(const QString&) override { return Choice::Cancel; }
    std::optional<QString> askText(const QString& title, const QString& label,
                                   const QString& initial) override;
    // The answer read by --admin-password-stdin before the work; none without it.
    std::optional<QString> password;
    std::optional<QString> askPassword(const QString&, const QString&) override { return password; }
    QString openFileName(const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&) override { return {}; }
};

} // namespace kova
