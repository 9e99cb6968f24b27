#pragma once

#include "ui/list/ListEditor.h"

namespace kova {

// The editor of one device row: number, address, port, family and model.
class TF_Ajouter_Modifier_POINTEUS : public ListEditor
{
    Q_OBJECT
public:
    explicit TF_Ajouter_Modifier_POINTEUS(QWidget* parent = nullptr);

protected:
    void storeRow(QSqlRecord& row) const override;
};

} // namespace kova
