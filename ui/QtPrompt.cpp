#include "ui/QtPrompt.h"

#include "ui/jobs/JobSummary.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace kova {

QObject* QtPrompt::setOwner(QObject* window)
{
    QObject* previous = m_owner;
    m_owner = window;
    return previous;
}

QWidget* QtPrompt::dialogParent() const
{
    if (auto* owner = qobject_cast<QWidget*>(m_owner.data()))
        return owner->window();
    return m_parent;
}

void QtPrompt::message(const QString& text, Kind kind)
{
    QMessageBox box(kind == Kind::Error     ? QMessageBox::Critical
                    : kind == Kind::Warning ? QMessageBox::Warning
                                            : QMessageBox::Information,
                    QApplication::applicationDisplayName(), text, QMessageBox::Ok, dialogParent());
    box.exec();
}

void QtPrompt::error(const QString& text, const QString& detail)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    dialogParent());
    if (!detail.isEmpty())
        box.setDetailedText(detail);
    box.exec();
}

void QtPrompt::summary(const QString& heading, const QStringList& lines, Kind kind)
{
    JobSummary box(heading, lines, kind, dialogParent());
    box.exec();
}

bool QtPrompt::confirm(const QString& text)
{
    QMessageBox box(QMessageBox::Question, u"Confirmation"_s, text, QMessageBox::NoButton, dialogParent());
    QPushButton* yes = box.addButton(u"Oui"_s, QMessageBox::YesRole);
    QPushButton* no = box.addButton(u"Non"_s, QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

Prompt::Choice QtPrompt::choose(const QString& text)
{
    QMessageBox box(QMessageBox::Question, u"Confirmation"_s, text, QMessageBox::NoButton, dialogParent());
    QPushButton* yes = box.addButton(u"Oui"_s, QMessageBox::YesRole);
    QPushButton* no = box.addButton(u"Non"_s, QMessageBox::NoRole);
    QPushButton* cancel = box.addButton(u"Annuler"_s, QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == yes)
        return Choice::Yes;
    if (box.clickedButton() == no)
        return Choice::No;
    return Choice::Cancel;
}

std::optional<QString> QtPrompt::askText(const QString& title, const QString& label, const QString& initial)
{
    bool ok = false;
    const QString text = QInputDialog::getText(dialogParent(), title, label, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QString> QtPrompt::askPassword(const QString& title, const QString& label)
{
    bool ok = false;
    const QString text = QInputDialog::getText(dialogParent(), title, label, QLineEdit::Password, {}, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

QString QtPrompt::openFileName(const QString& title, const QString& filter)
{
    return QFileDialog::getOpenFileName(dialogParent(), title, {}, filter);
}

QString QtPrompt::folderName(const QString& title)
{
    return QFileDialog::getExistingDirectory(dialogParent(), title);
}

QString QtPrompt::saveFileName(const QString& title, const QString& filter)
{
    return QFileDialog::getSaveFileName(dialogParent(), title, {}, filter);
}

QString QtPrompt::saveFileNameProposing(const QString& title, const QString& filter,
                                        const QString& proposedName)
{
    return QFileDialog::getSaveFileName(dialogParent(), title, proposedName, filter);
}

bool QtPrompt::confirmTitled(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::NoButton, dialogParent());
    QPushButton* yes = box.addButton(u"Oui"_s, QMessageBox::YesRole);
    box.addButton(u"Non"_s, QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.exec();
    return box.clickedButton() == yes;
}

} // namespace kova
