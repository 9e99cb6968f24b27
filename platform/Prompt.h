#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

namespace kova {

using namespace Qt::StringLiterals;

// Every message box, question and text or file question goes through this service.
// The program uses the Qt one; tests script the answers and read what was shown.
class Prompt
{
public:
    enum class Kind
    {
        Information,
        Warning,
        Error
    };

    virtual ~Prompt() = default;
    virtual void message(const QString& text, Kind kind = Kind::Information) = 0;
    // A message with the technical detail behind it (driver text, statement).
    virtual void error(const QString& text, const QString& detail = {}) = 0;
    // The outcome of a long job: a heading and the lines to read afterwards (one per
    // item that did not go as planned, or per device). Shown as one message by default.
    virtual void summary(const QString& heading, const QStringList& lines, Kind kind = Kind::Information)
    {
        message(lines.isEmpty() ? heading : heading + u"\n\n"_s + lines.join(u'\n'), kind);
    }
    // Yes/No question; true on Yes.
    virtual bool confirm(const QString& text) = 0;
    enum class Choice
    {
        Yes,
        No,
        Cancel
    };
    // "Oui", "Non", "Annuler"; Escape and the close button answer Cancel.
    virtual Choice choose(const QString& text) = 0;
    // One-line text question; nullopt when cancelled.
    virtual std::optional<QString> askText(const QString& title, const QString& label,
                                           const QString& initial) = 0;
    // A password typed without being shown; nullopt when cancelled. The caller uses it at
    // once and keeps it nowhere. By default none is given.
    virtual std::optional<QString> askPassword(const QString& title, const QString& label)
    {
        (void)title;
        (void)label;
        return std::nullopt;
    }
    // File name to open or save; empty when cancelled.
    virtual QString openFileName(const QString& title, const QString& filter) = 0;
    virtual QString saveFileName(const QString& title, const QString& filter) = 0;
    // A save dialog that proposes `proposedName`; by default the plain save dialog.
    virtual QString saveFileNameProposing(const QString& title, const QString& filter,
                                          const QString& proposedName)
    {
        (void)proposedName;
        return saveFileName(title, filter);
    }
    // A folder to choose; empty when cancelled. By default none is chosen.
    virtual QString folderName(const QString& title)
    {
        (void)title;
        return {};
    }
    // A Yes/No question in a box titled `title` with an information icon; true on Yes.
    // By default the plain question.
    virtual bool confirmTitled(const QString& title, const QString& text)
    {
        (void)title;
        return confirm(text);
    }
    // The window the prompts shown from now on belong to (null: the service's own);
    // returns the previous one. Use PromptOwner rather than calling it directly.
    virtual QObject* setOwner(QObject* window)
    {
        (void)window;
        return nullptr;
    }
};

// Makes `window` the owner of the prompts shown while this lives, so that they open
// over it and give it back the focus when they close.
class PromptOwner
{
public:
    PromptOwner(Prompt& prompt, QObject* window) : m_prompt(prompt), m_previous(prompt.setOwner(window)) {}
    ~PromptOwner() { m_prompt.setOwner(m_previous); }
    PromptOwner(const PromptOwner&) = delete;
    PromptOwner& operator=(const PromptOwner&) = delete;

private:
    Prompt& m_prompt;
    QPointer<QObject> m_previous;
};

} // namespace kova
