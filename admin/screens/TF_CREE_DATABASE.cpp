#include "admin/screens/TF_CREE_DATABASE.h"

#include "admin/screens/AdminLook.h"
#include "platform/Prompt.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

TF_CREE_DATABASE::TF_CREE_DATABASE(Prompt& prompt, QWidget* parent)
    : QDialog(parent), m_prompt(prompt), m_name(new QLineEdit(this)),
      m_driveLabel(new QLabel(u"DRIVE :"_s, this)), m_folder(new QLineEdit(this)),
      m_b1(new QPushButton(u"..."_s, this)), m_create(new QCheckBox(u"CREE_NOUVELL_DATABASE"_s, this)),
      m_hint(new QLabel(this))
{
    setObjectName(u"F_CREE_DATABASE"_s);
    setWindowTitle(u"F_CREE_DATABASE"_s);
    setMinimumWidth(460);

    auto* title = new QLabel(u"Nouvelle base de données SQL Server"_s, this);
    title->setStyleSheet(u"background: #1F3C78; color: white; font: bold 15px; padding: 8px;"_s);

    auto* nameLabel = new QLabel(u"DATA BASE"_s, this);
    nameLabel->setStyleSheet(u"font-weight: bold; color: #17324D;"_s);
    m_name->setObjectName(u"DATA_BASE"_s);
    m_name->setMaxLength(124);
    m_name->setPlaceholderText(u"NOM DE LA BASE"_s);
    m_name->setStyleSheet(u"font: bold 14px; padding: 4px;"_s);
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int cursor = m_name->cursorPosition();
        m_name->setText(text.toUpper());
        m_name->setCursorPosition(cursor);
    });

    m_driveLabel->setObjectName(u"L_DRIVE"_s);
    m_folder->setObjectName(u"DIR_DATABASE"_s);
    m_folder->setReadOnly(true);
    m_folder->setStyleSheet(u"background: #ECEFFF;"_s);
    m_b1->setObjectName(u"B1"_s);
    m_b1->setToolTip(u"Choisire Votre Repertoire 1"_s);
    m_b1->setFixedWidth(36);
    m_create->setObjectName(u"CREE_NOUVELL_DATABASE"_s);
    m_hint->setObjectName(u"L_Aide"_s);
    m_hint->setWordWrap(true);
    m_hint->setStyleSheet(u"color: #3E5580;"_s);
    m_hint->setText(u"Coché : la base est créée sur le serveur SQL Server de ce poste, avec ses "
                    "tables et ses lignes de départ. Sinon, le nom est seulement ajouté à la liste."_s);

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(8);
    form->addWidget(nameLabel, 0, 0);
    form->addWidget(m_name, 0, 1, 1, 2);
    form->addWidget(m_driveLabel, 1, 0);
    form->addWidget(m_folder, 1, 1);
    form->addWidget(m_b1, 1, 2);
    form->addWidget(m_create, 2, 1, 1, 2);
    form->addWidget(m_hint, 3, 1, 1, 2);
    form->setColumnStretch(1, 1);

    auto* ok = new QPushButton(u"OK"_s, this);
    ok->setObjectName(u"OK"_s);
    ok->setAutoDefault(false);
    auto* fermer = new QPushButton(u"Fermer"_s, this);
    fermer->setObjectName(u"Fermer"_s);
    fermer->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(fermer);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->addWidget(title);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(14, 8, 14, 0);
    body->addLayout(form);
    body->addSpacing(10);
    body->addLayout(buttons);
    layout->addLayout(body);

    for (QWidget* hidden :
         {static_cast<QWidget*>(m_driveLabel), static_cast<QWidget*>(m_folder), static_cast<QWidget*>(m_b1),
          static_cast<QWidget*>(m_create), static_cast<QWidget*>(m_hint)})
        hidden->hide();
    for (QWidget* field : {static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_create)})
        field->installEventFilter(this);

    styleButtons(this);
    m_b1->setStyleSheet(m_b1->styleSheet() + u"QPushButton { padding: 4px; }"_s);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(fermer, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_b1, &QPushButton::clicked, this, &TF_CREE_DATABASE::B1Click);
}

QString TF_CREE_DATABASE::name() const
{
    return m_name->text();
}

QString TF_CREE_DATABASE::folder() const
{
    return m_folder->text();
}

void TF_CREE_DATABASE::setFolder(const QString& folder)
{
    m_folder->setText(folder);
}

bool TF_CREE_DATABASE::createNew() const
{
    return m_create->isChecked();
}

void TF_CREE_DATABASE::showAdvanced()
{
    for (QWidget* w :
         {static_cast<QWidget*>(m_driveLabel), static_cast<QWidget*>(m_folder), static_cast<QWidget*>(m_b1),
          static_cast<QWidget*>(m_create), static_cast<QWidget*>(m_hint)})
        w->show();
    adjustSize();
}

void TF_CREE_DATABASE::B1Click()
{
    QString chosen = m_prompt.folderName(u"Choisire Votre Repertoire 1"_s);
    if (chosen.isEmpty())
        return;
    if (!chosen.endsWith(u'\\') && !chosen.endsWith(u'/'))
        chosen += chosen.contains(u'\\') ? u'\\' : u'/';
    m_folder->setText(chosen);
}

bool TF_CREE_DATABASE::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+Y is the field's own "redo" otherwise.
        if (key->key() == Qt::Key_Y && (key->modifiers() & Qt::ControlModifier)) {
            if (event->type() == QEvent::KeyPress)
                showAdvanced();
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TF_CREE_DATABASE::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Y && (event->modifiers() & Qt::ControlModifier)) {
        showAdvanced();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace kova
