#pragma once

#include "ui/list/ListEditor.h"

namespace kova {

// The leave editor: first day, last day (may stay empty) and a remark.
class TF_Ajouter_Modifier_CONGE : public ListEditor
{
    Q_OBJECT
public:
    explicit TF_Ajouter_Modifier_CONGE(QWidget* parent = nullptr);

protected:
    void loadRow(const QSqlRecord& row) override;
};

} // namespace kova
