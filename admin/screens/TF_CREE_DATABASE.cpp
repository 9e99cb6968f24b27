#include "TF_CREE_DATABASE.h"

#include "AdminLook.h"
#include "Prompt.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kova {

TF_CREE_DATABASE::TF_CREE_DATABASE(Prompt& prompt, QWidget* parent)
    : QDialog(parent), m_prompt(prompt), m_name(new QLineEdit(this)),
      m_driveLabel(new QLabel(QStringLiteral("DRIVE :"), this)), m_folder(new QLineEdit(this)),
      m_b1(new QPushButton(QStringLiteral("..."), this)),
      m_create(new QCheckBox(QStringLiteral("CREE_NOUVELL_DATABASE"), this)), m_hint(new QLabel(this))
{
    setObjectName(QStringLiteral("F_CREE_DATABASE"));
    setWindowTitle(QStringLiteral("F_CREE_DATABASE"));
    setMinimumWidth(460);

    auto* title = new QLabel(QStringLiteral("Nouvelle base de données SQL Server"), this);
    title->setStyleSheet(QStringLiteral("background: #1F3C78; color: white; font: bold 15px; padding: 8px;"));

    auto* nameLabel = new QLabel(QStringLiteral("DATA BASE"), this);
    nameLabel->setStyleSheet(QStringLiteral("font-weight: bold; color: #17324D;"));
    m_name->setObjectName(QStringLiteral("DATA_BASE"));
    m_name->setMaxLength(124);
    m_name->setPlaceholderText(QStringLiteral("NOM DE LA BASE"));
    m_name->setStyleSheet(QStringLiteral("font: bold 14px; padding: 4px;"));
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int cursor = m_name->cursorPosition();
        m_name->setText(text.toUpper());
        m_name->setCursorPosition(cursor);
    });

    m_driveLabel->setObjectName(QStringLiteral("L_DRIVE"));
    m_folder->setObjectName(QStringLiteral("DIR_DATABASE"));
    m_folder->setReadOnly(true);
    m_folder->setStyleSheet(QStringLiteral("background: #ECEFFF;"));
    m_b1->setObjectName(QStringLiteral("B1"));
    m_b1->setToolTip(QStringLiteral("Choisire Votre Repertoire 1"));
    m_b1->setFixedWidth(36);
    m_create->setObjectName(QStringLiteral("CREE_NOUVELL_DATABASE"));
    m_hint->setObjectName(QStringLiteral("L_Aide"));
    m_hint->setWordWrap(true);
    m_hint->setStyleSheet(QStringLiteral("color: #3E5580;"));
    m_hint->setText(
        QStringLiteral("Coché : la base est créée sur le serveur SQL Server de ce poste, avec ses "
                       "tables et ses lignes de départ. Sinon, le nom est seulement ajouté à la liste."));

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

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setAutoDefault(false);
    auto* fermer = new QPushButton(QStringLiteral("Fermer"), this);
    fermer->setObjectName(QStringLiteral("Fermer"));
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
    m_b1->setStyleSheet(m_b1->styleSheet() + QStringLiteral("QPushButton { padding: 4px; }"));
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
    QString chosen = m_prompt.folderName(QStringLiteral("Choisire Votre Repertoire 1"));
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
