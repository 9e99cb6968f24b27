#include "TF_Confirmer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kova {

TF_Confirmer::TF_Confirmer(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_Confirmer"));
    setWindowTitle(QStringLiteral("Confirmation"));
    setModal(true);

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(48, 48));
    auto* text = new QLabel(QStringLiteral("Etes vous sûr de quitter ? "), this);
    text->setObjectName(QStringLiteral("Message"));
    QFont big = text->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    text->setFont(big);

    auto* yes = new QPushButton(QStringLiteral("Oui"), this);
    yes->setObjectName(QStringLiteral("Oui"));
    auto* no = new QPushButton(QStringLiteral("Non"), this);
    no->setObjectName(QStringLiteral("Non"));
    auto* archive = new QPushButton(QStringLiteral("Archiver et Quiter "), this);
    archive->setObjectName(QStringLiteral("Archiver_et_Quiter"));
    archive->setVisible(true);
    no->setDefault(true);

    connect(yes, &QPushButton::clicked, this, [this] {
        m_answer = Yes;
        accept();
    });
    connect(no, &QPushButton::clicked, this, [this] {
        m_answer = Cancel;
        reject();
    });
    connect(archive, &QPushButton::clicked, this, [this] {
        m_answer = ArchiveAndQuit;
        hide();
        accept();
    });

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);
    buttons->addWidget(archive);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(12);
    layout->addLayout(buttons);
}

} // namespace kova
