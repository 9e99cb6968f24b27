/*
 * Shows a modal window with two password fields and saves the new password for the user it was
 * given. OKClick() checks the two texts first, then writes through setUserPassword(), and closes
 * with Accepted only if both succeed. Any refusal goes to the m_reason label, which reason() reads
 * back. reject() decides from m_canPostpone whether the window may close without a new password.
 */
#include "app/users/TF_Nouveau_Mot_De_Passe.h"

#include "data/Passwords.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

TF_Nouveau_Mot_De_Passe::TF_Nouveau_Mot_De_Passe(TData1& data1, const QString& user, bool canPostpone,
                                                 QWidget* parent)
    : QDialog(parent), m_data(data1), m_user(user), m_canPostpone(canPostpone)
{
    setObjectName(u"F_Nouveau_Mot_De_Passe"_s);
    setWindowTitle(u"Nouveau mot de passe"_s);
    setModal(true);
    setMinimumWidth(460);
    setStyleSheet(u"QLineEdit { font-size: 15px; padding: 3px 6px; min-height: 26px; }"
                  " QLabel#Motif { color: #B3261E; font-weight: bold; }"
                  " QPushButton { font-size: 14px; padding: 5px 20px; }"_s);

    auto* heading = new QLabel(u"Nouveau mot de passe"_s, this);
    heading->setStyleSheet(u"font-size: 19px; font-weight: bold; color: #1B2F5E;"_s);
    // The minimum length comes from the passwords constant, so the hint follows a change of that
    // limit.
    auto* hint = new QLabel(u"Le mot de passe de « %1 » est vide. Choisissez-en un d'au moins %2 caractères"
                            " et saisissez-le deux fois."_s.arg(user)
                                .arg(passwords::MinimumLength),
                            this);
    hint->setWordWrap(true);
    hint->setStyleSheet(u"font-size: 13px; color: #3C4B6B;"_s);

    m_password = new QLineEdit(this);
    m_password->setObjectName(u"Nouveau_PASS"_s);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMaxLength(200);
    m_confirmation = new QLineEdit(this);
    m_confirmation->setObjectName(u"Confirmer_PASS"_s);
    m_confirmation->setEchoMode(QLineEdit::Password);
    m_confirmation->setMaxLength(200);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(u"Nouveau mot de passe"_s, m_password);
    form->addRow(u"Confirmer"_s, m_confirmation);

    m_reason = new QLabel(this);
    m_reason->setObjectName(u"Motif"_s);
    m_reason->setWordWrap(true);
    // Hidden means that nothing has been refused yet; reason() relies on this state.
    m_reason->hide();

    m_ok = new QPushButton(u"OK"_s, this);
    m_ok->setObjectName(u"OK"_s);
    m_ok->setDefault(true);
    m_later = new QPushButton(u"Plus tard"_s, this);
    m_later->setObjectName(u"Plus_Tard"_s);
    // Without autoDefault, Enter goes to the default button OK even when this one has the focus.
    m_later->setAutoDefault(false);
    m_later->setVisible(canPostpone);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_later);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 18);
    layout->setSpacing(10);
    layout->addWidget(heading);
    layout->addWidget(hint);
    layout->addSpacing(4);
    layout->addLayout(form);
    layout->addWidget(m_reason);
    layout->addSpacing(4);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &TF_Nouveau_Mot_De_Passe::OKClick);
    connect(m_later, &QPushButton::clicked, this, &TF_Nouveau_Mot_De_Passe::reject);
    m_password->setFocus();
}

// Returns an empty string until a refusal has been shown. isHidden() tests the label's own flag,
// so the answer is right even while the window itself is not on screen.
QString TF_Nouveau_Mot_De_Passe::reason() const
{
    return m_reason->isHidden() ? QString() : m_reason->text();
}

// The && keeps a password with a problem from reaching the database. To place the focus, the first
// text is checked against itself: if that removes the problem, the two texts differed and the
// confirmation gets the focus; a text that is too short still fails and gets the focus itself.
void TF_Nouveau_Mot_De_Passe::OKClick()
{
    const QString problem = passwords::newPasswordProblem(m_password->text(), m_confirmation->text());
    DbError error;
    if (problem.isEmpty() && setUserPassword(m_data, m_user, m_password->text(), &error)) {
        accept();
        return;
    }
    // An empty problem here means that the texts were accepted but the save failed, so the
    // database error is shown instead.
    m_reason->setText(problem.isEmpty() ? u"Le mot de passe n'a pas été enregistré : "_s + error.text
                                        : problem);
    m_reason->show();
    // A mismatch is corrected in the confirmation; anything else in the password itself.
    const bool mismatch =
        !problem.isEmpty() && passwords::newPasswordProblem(m_password->text(), m_password->text()).isEmpty();
    (mismatch ? m_confirmation : m_password)->setFocus();
}

// When putting off is not allowed the call is dropped and the window stays, since QDialog ignores
// a close request that leaves it visible.
void TF_Nouveau_Mot_De_Passe::reject()
{
    // Escape and the window's close button end here too.
    if (m_canPostpone)
        QDialog::reject();
}

} // namespace kova
