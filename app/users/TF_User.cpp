#include "app/users/TF_User.h"

#include "app/users/UsersArt.h"
#include "app/users/UsersSql.h"
#include "data/Passwords.h"
#include "data/TData1.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

namespace {
const QString UserColumn = u"UTILISATEUR"_s;
}

TF_User::TF_User(TData1& data1, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_data(data1)
{
    setObjectName(u"F_User"_s);
    setWindowTitle(u"Changer Utilisateur"_s);
    setFixedSize(759, 410);
    setStyleSheet(
        u"QLabel#Caption { font-size: 14px; color: #1B2F5E; font-weight: bold; }"
        " QLineEdit { font-size: 16px; padding: 4px 8px; min-height: 28px;"
        " border: 1px solid #9FB3E0; border-radius: 4px; background: white; }"
        " QLineEdit:focus { border: 2px solid #3A64C8; }"
        " QPushButton#Anuller { font-size: 14px; padding: 6px 22px; }"
        " QToolButton#Login { font-size: 15px; font-weight: bold; color: #1B6B37; border: none; }"_s);

    auto* form = new QWidget(this);
    auto* right = new QVBoxLayout(form);
    right->setContentsMargins(34, 30, 34, 24);
    right->setSpacing(8);
    auto* heading = new QLabel(u"Changer d'utilisateur"_s, form);
    heading->setStyleSheet(u"font-size: 22px; font-weight: bold; color: #1B2F5E;"_s);
    auto* hint = new QLabel(u"Choisissez l'utilisateur et saisissez son mot de passe."_s, form);
    hint->setStyleSheet(u"font-size: 13px; color: #5A6B8C;"_s);
    right->addWidget(heading);
    right->addWidget(hint);
    right->addSpacing(18);

    auto* userCaption = new QLabel(u"Utilisateur"_s, form);
    userCaption->setObjectName(u"Caption"_s);
    m_users = new QComboBox(form);
    m_users->setObjectName(u"CH"_s);
    QFont listFont = m_users->font();
    listFont.setPixelSize(16);
    m_users->setFont(listFont);
    m_users->setMinimumHeight(38);
    const DataSet& users = m_data.UTILISATEUR();
    for (int row = 0; row < users.rowCount(); ++row)
        m_users->addItem(users.record(row).value(UserColumn).toString());
    auto* passCaption = new QLabel(u"Mot de passe"_s, form);
    passCaption->setObjectName(u"Caption"_s);
    m_pass = new QLineEdit(form);
    m_pass->setObjectName(u"PASS"_s);
    m_pass->setEchoMode(QLineEdit::Password);
    right->addWidget(userCaption);
    right->addWidget(m_users);
    right->addSpacing(6);
    right->addWidget(passCaption);
    right->addWidget(m_pass);
    right->addStretch(1);

    auto* buttons = new QHBoxLayout;
    m_login = new QToolButton(form);
    m_login->setObjectName(u"Login"_s);
    m_login->setIcon(loginPicture());
    m_login->setIconSize(QSize(58, 58));
    m_login->setText(u"Connexion"_s);
    m_login->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_login->setCursor(Qt::PointingHandCursor);
    m_login->setFocusPolicy(Qt::NoFocus);
    m_close = new QPushButton(u"Fermer"_s, form);
    m_close->setObjectName(u"Anuller"_s);
    m_close->setAutoDefault(false);
    buttons->addWidget(m_login);
    buttons->addStretch(1);
    buttons->addWidget(m_close, 0, Qt::AlignBottom);
    right->addLayout(buttons);

    m_oldUser = new QLabel(form);
    m_oldUser->setObjectName(u"OLD_user"_s);
    m_oldUser->hide();
    m_oldUser->setText(m_data.UTILISATEUR().value(UserColumn).toString());

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(buildBrandPanel());
    layout->addWidget(form, 1);

    connect(m_users, &QComboBox::currentIndexChanged, this, &TF_User::CHChange);
    connect(m_login, &QToolButton::clicked, this, &TF_User::LoginClick);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    m_users->installEventFilter(this);
    m_pass->installEventFilter(this);
    m_pass->setFocus();
}

QWidget* TF_User::buildBrandPanel()
{
    auto* brand = new QWidget(this);
    brand->setObjectName(u"Brand"_s);
    brand->setFixedWidth(300);
    brand->setAttribute(Qt::WA_StyledBackground);
    brand->setStyleSheet(u"QWidget#Brand { background: qlineargradient(x1:0, y1:0, x2:0.6, y2:1,"
                         " stop:0 #2D57B8, stop:1 #14306E); }"
                         " QLabel { color: white; background: transparent; }"
                         " QGroupBox { color: #DCE6FF; font-size: 12px; border: 1px solid #5F7FC8;"
                         " border-radius: 6px; margin-top: 10px; padding: 10px 8px 6px 8px; }"
                         " QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; }"_s);
    auto* v = new QVBoxLayout(brand);
    v->setContentsMargins(24, 28, 24, 20);
    v->setSpacing(6);
    m_icon = new QLabel(brand);
    m_icon->setObjectName(u"Icone"_s);
    m_programName = new QLabel(brand);
    m_programName->setObjectName(u"NomProgramme"_s);
    m_programName->setWordWrap(true);
    m_programName->setStyleSheet(u"font-size: 24px; font-weight: bold;"_s);
    m_version = new QLabel(brand);
    m_version->setObjectName(u"Version"_s);
    m_version->setStyleSheet(u"font-size: 13px; color: #C8D6FF;"_s);
    v->addWidget(m_icon);
    v->addSpacing(6);
    v->addWidget(m_programName);
    v->addWidget(m_version);
    v->addStretch(1);

    const Settings& s = m_data.settings();
    auto* info = new QGroupBox(u"Assistance"_s, brand);
    auto* lines = new QVBoxLayout(info);
    lines->setSpacing(2);
    const QList<QString> details{s.makerName, s.makerWebsite, s.makerEmail, s.makerPhone};
    for (const QString& d : details) {
        if (d.trimmed().isEmpty())
            continue;
        auto* line = new QLabel(d.trimmed(), info);
        line->setStyleSheet(u"font-size: 12px;"_s);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lines->addWidget(line);
    }
    info->setVisible(!lines->isEmpty());
    v->addWidget(info);
    return brand;
}

void TF_User::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    const QIcon icon = QApplication::windowIcon();
    m_icon->setPixmap(icon.isNull() ? programLogo(88) : icon.pixmap(88, 88));
    const QString program = QCoreApplication::applicationFilePath();
    m_programName->setText(programDisplayName(program, m_data.platform().executableSuffix()));
    QString maj, version;
    m_data.ReadVerInfo(program, maj, version);
    m_version->setText(u"Version: "_s + version);
    const int current = m_users->findText(m_data.UTILISATEUR().value(UserColumn).toString());
    if (current >= 0)
        m_users->setCurrentIndex(current);
    m_users->setFocus();
}

void TF_User::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    p.setPen(QColor(0x14, 0x30, 0x6E));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

bool TF_User::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_users || watched == m_pass) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            LoginClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TF_User::CHChange(int index)
{
    if (index >= 0)
        m_data.UTILISATEUR().locate(UserColumn, m_users->itemText(index));
}

void TF_User::LoginClick()
{
    if (checkUserPassword(m_data, chosenUser(), m_pass->text())) {
        accept();
        return;
    }
    m_pass->clear();
    m_pass->setFocus();
}

QString TF_User::chosenUser() const
{
    return m_users->currentText();
}

QString TF_User::typedPassword() const
{
    return m_pass->text();
}

void TF_User::clearPassword()
{
    m_pass->clear();
}

void TF_User::restoreOldUser()
{
    const int old = m_users->findText(m_oldUser->text());
    if (old >= 0)
        m_users->setCurrentIndex(old);
    m_data.UTILISATEUR().locate(UserColumn, m_oldUser->text());
}

} // namespace kova
