#pragma once

#include "ui/list/ListEditor.h"

class QLineEdit;

namespace kova {

class Prompt;

// The user editor: the name, and a password field that starts empty. A new user's
// password is the typed text; for an existing user an empty field keeps the stored
// password. Stored hashed.
class TF_Ajouter_Modifier_UTILISATEUR : public ListEditor
{
    Q_OBJECT
public:
    TF_Ajouter_Modifier_UTILISATEUR(Prompt& prompt, QWidget* parent = nullptr);

    void accept() override;

protected:
    void loadRow(const QSqlRecord& row) override;
    void storeRow(QSqlRecord& row) const override;

private:
    Prompt& m_prompt;
    QLineEdit* m_name;
    QLineEdit* m_pass;
    QString m_hashed; // the password's stored form, computed when OK is pressed
};

} // namespace kova
