#include "app/users/TF_Ajouter_Modifier_UTILISATEUR.h"

#include "data/Passwords.h"
#include "platform/Prompt.h"

#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace kova {

TF_Ajouter_Modifier_UTILISATEUR::TF_Ajouter_Modifier_UTILISATEUR(Prompt& prompt, QWidget* parent)
    : ListEditor(parent), m_prompt(prompt)
{
    setObjectName(u"F_Ajouter_Modifier_UTILISATEUR"_s);
    m_name = new QLineEdit(this);
    m_name->setMaxLength(50);
    bind(u"UTILISATEUR"_s, u"Utilisateur :"_s, m_name);
    m_pass = new QLineEdit(this);
    m_pass->setEchoMode(QLineEdit::Password);
    m_pass->setMaxLength(200);
    m_pass->setObjectName(u"PASS"_s);
    addField(u"Mot de passe :"_s, m_pass);
}

void TF_Ajouter_Modifier_UTILISATEUR::loadRow(const QSqlRecord&)
{
    m_pass->clear();
    m_hashed.clear();
}

void TF_Ajouter_Modifier_UTILISATEUR::accept()
{
    m_hashed.clear();
    if (isNew() || !m_pass->text().isEmpty()) {
        m_hashed = passwords::hash(m_pass->text());
        if (m_hashed.isEmpty()) {
            m_prompt.error(u"Le mot de passe n'a pas pu être chiffré."_s, {});
            return;
        }
    }
    ListEditor::accept();
    // A refused save keeps the typed password for the next try.
    if (result() == QDialog::Accepted)
        m_pass->clear();
}

void TF_Ajouter_Modifier_UTILISATEUR::storeRow(QSqlRecord& row) const
{
    if (!m_hashed.isEmpty())
        row.setValue(u"PASS"_s, m_hashed);
}

} // namespace kova
