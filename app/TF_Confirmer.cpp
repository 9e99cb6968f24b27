#include "app/TF_Confirmer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

TF_Confirmer::TF_Confirmer(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"F_Confirmer"_s);
    setWindowTitle(u"Confirmation"_s);
    setModal(true);

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(48, 48));
    auto* text = new QLabel(u"Etes vous sûr de quitter ? "_s, this);
    text->setObjectName(u"Message"_s);
    QFont big = text->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    text->setFont(big);

    auto* yes = new QPushButton(u"Oui"_s, this);
    yes->setObjectName(u"Oui"_s);
    auto* no = new QPushButton(u"Non"_s, this);
    no->setObjectName(u"Non"_s);
    auto* archive = new QPushButton(u"Archiver et Quiter "_s, this);
    archive->setObjectName(u"Archiver_et_Quiter"_s);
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
