#pragma once

#include "ui/list/ListEditor.h"

namespace kova {

// The task editor: the task name.
class TF_Ajouter_Modifier_TACHE : public ListEditor
{
    Q_OBJECT
public:
    explicit TF_Ajouter_Modifier_TACHE(QWidget* parent = nullptr);
};

} // namespace kova
