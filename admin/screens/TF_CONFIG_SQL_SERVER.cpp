#include "admin/screens/TF_CONFIG_SQL_SERVER.h"

#include "admin/screens/AdminLook.h"
#include "data/TData1.h"
#include "platform/Platform.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

TF_CONFIG_SQL_SERVER::TF_CONFIG_SQL_SERVER(TData1& data1, SqlServerExecutor& executor, QWidget* parent)
    : QDialog(parent), m_data(data1),
      m_configuration(data1.platform(), data1.prompt(), data1.settings(), executor),
      m_password(new QLineEdit(this)), m_system(new QLineEdit(this)), m_steps(new QWidget(this))
{
    setObjectName(u"F_CONFIG_SQL_SERVER"_s);
    setWindowTitle(u"F_CONFIG_SQL_SERVER"_s);
    setMinimumWidth(470);

    auto* title = new QLabel(u"Configuration de SQL Server"_s, this);
    title->setStyleSheet(u"background: #1F3C78; color: white; font: bold 15px; padding: 8px;"_s);

    m_password->setObjectName(u"PASSWORD_SA"_s);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setText(data1.settings().sqlServerAdminPassword);
    m_system->setObjectName(u"TYPE_SYSTEM"_s);
    m_system->setReadOnly(true);
    m_system->setStyleSheet(u"background: #ECEFFF;"_s);
    auto* form = new QFormLayout;
    form->addRow(u"Mot de passe [sa]:"_s, m_password);
    form->addRow(u"Type de System :"_s, m_system);

    auto* run = new QPushButton(u"Config MSSQL"_s, this);
    run->setObjectName(u"Config_MSSQL"_s);
    run->setMinimumHeight(34);
    QFont bold = run->font();
    bold.setBold(true);
    run->setFont(bold);
    auto* what = new QLabel(u"Connexion « sa », mot de passe de « sa », login du programme, "
                            "logins SQL Server et login Windows (après confirmation nominative), "
                            "ports %1 ouverts dans le pare-feu (qui reste actif), TCP/IP, "
                            "paramètres régionaux."_s.arg(SqlServerConfiguration::portRules().join(u", "_s)),
                            this);
    what->setObjectName(u"L_Etapes"_s);
    what->setWordWrap(true);
    what->setStyleSheet(u"color: #3E5580;"_s);

    // The steps one by one, as in the chain; the panel stays hidden.
    m_steps->setObjectName(u"Panel_Etapes"_s);
    auto* grid = new QGridLayout(m_steps);
    const std::pair<const char*, std::function<bool()>> steps[] = {
        {"connection", [this] { return m_configuration.connection(m_password->text()); }},
        {"sa password", [this] { return m_configuration.saPassword(); }},
        {"cree tuk login", [this] { return m_configuration.creeTukLogin(); }},
        {"delete all login", [this] { return m_configuration.deleteAllLogin(); }},
        {"DISABLE Windows login", [this] { return m_configuration.disableWindowsLogin(); }},
        {"CREE 1433-1434-3050", [this] { return m_configuration.openPorts(); }},
        {"activer tcp ip", [this] { return m_configuration.enableTcpIp(); }},
        {"desactiver pare-feu", [this] { return m_configuration.firewallOff(); }},
        {"Arab Algérie", [this] { return m_configuration.systemLocale(); }}};
    int at = 0;
    for (const auto& [caption, step] : steps) {
        auto* button = new QPushButton(QString::fromUtf8(caption), m_steps);
        button->setObjectName(QString::fromUtf8(caption));
        connect(button, &QPushButton::clicked, this, [step = step] { step(); });
        grid->addWidget(button, at / 3, at % 3);
        ++at;
    }
    m_steps->hide();

    auto* fermer = new QPushButton(u"Fermer"_s, this);
    fermer->setObjectName(u"Fermer"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(fermer);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->addWidget(title);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(14, 8, 14, 0);
    body->addLayout(form);
    body->addSpacing(8);
    body->addWidget(run);
    body->addWidget(what);
    body->addWidget(m_steps);
    body->addSpacing(8);
    body->addLayout(buttons);
    layout->addLayout(body);

    styleButtons(this);
    connect(run, &QPushButton::clicked, this, &TF_CONFIG_SQL_SERVER::Config_MSSQLClick);
    connect(fermer, &QPushButton::clicked, this, &QDialog::reject);
}

void TF_CONFIG_SQL_SERVER::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_system->setText(m_data.platform().isWindows64() ? u"64 bit"_s : u"32 bit"_s);
}

void TF_CONFIG_SQL_SERVER::Config_MSSQLClick()
{
    m_configuration.configMssql(m_password->text());
}

void TF_CONFIG_SQL_SERVER::done(int result)
{
    m_configuration.close();
    QDialog::done(result);
}

} // namespace kova
