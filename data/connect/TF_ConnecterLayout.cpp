// The controls of the connection dialog and their look.
#include "data/connect/ConnecterWidgets.h"
#include "data/connect/TF_Connecter.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

const QString StyleSheet = uR"(
QFrame[card="true"] { background: #FFFFFF; border: 1px solid #DCE2EC; border-radius: 8px; }
QLabel[role="section"] { color: #5B6B7F; font-weight: 600; }
QLabel[role="value"] { color: #17324D; font-weight: 600; }
QLabel[role="muted"] { color: #8A96A6; }
QComboBox, QLineEdit { border: 1px solid #C8D1DE; border-radius: 5px; padding: 4px 8px; background: #FFFFFF;
    color: #17324D; min-height: 20px; selection-background-color: #1F5FD0; }
QComboBox:focus, QLineEdit:focus { border: 1px solid #1F5FD0; }
QComboBox:disabled, QLineEdit:disabled { background: #EEF1F6; color: #8A96A6; }
QComboBox { padding-right: 26px; }
QComboBox::drop-down { border: none; width: 26px; }
QComboBox::down-arrow { image: none; }
QLineEdit#PASS { lineedit-password-character: 9679; }
QTableWidget#G_BASE_DONNEE { border: none; border-radius: 6px; background: #FFFFFF; gridline-color: #EEF1F6;
    selection-background-color: #E3ECFF; selection-color: #17324D; outline: 0; }
QTableWidget#G_BASE_DONNEE::item { padding-left: 6px; border-bottom: 1px solid #EEF1F6; }
QHeaderView::section { background: #B9CEFF; color: #17324D; font-weight: bold; border: none; padding: 7px 8px; }
QFrame#LoginPanel { border-radius: 10px; background: qlineargradient(x1:0, y1:0, x2:0.4, y2:1,
    stop:0 #2A6BDB, stop:1 #163F8C); }
QFrame#LoginPanel QLabel { color: #FFFFFF; background: transparent; }
QFrame#LoginPanel QLabel[role="section"] { color: #D5E2FF; }
QLabel#Nom_Programme { font-size: 17px; font-weight: bold; }
QLabel#Version { color: #C4D5FA; }
QLabel#L_Caption { color: #17324D; font-size: 13px; font-weight: 600; }
QPushButton#Fermer { background: transparent; color: #FFFFFF; border: 1px solid rgba(255, 255, 255, 150);
    border-radius: 6px; padding: 7px 18px; font-weight: 600; }
QPushButton#Fermer:hover { background: rgba(255, 255, 255, 40); }
QPushButton[role="admin"] { background: #FFFFFF; color: #17324D; border: 1px solid #C8D1DE; border-radius: 5px;
    padding: 5px 8px; font-weight: 600; }
QPushButton[role="admin"]:hover { border-color: #1F5FD0; color: #1F5FD0; }
QToolButton { border: none; background: transparent; border-radius: 6px; }
QToolButton#Quitter:hover { background: #FDECEC; }
QToolButton#B_PASS { background: #FFFFFF; border: 1px solid #C8D1DE; border-radius: 5px; }
QToolButton#B_PASS:disabled { background: #EEF1F6; }
QToolButton#PC { background: #FFFFFF; border: 1px solid #C8D1DE; border-radius: 5px; }
QToolButton#Login:hover { background: rgba(255, 255, 255, 40); }
)"_s;

QFrame* card(QWidget* parent, const QString& name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setProperty("card", true);
    return frame;
}

QLabel* label(const QString& text, const char* role, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setProperty("role", QString::fromLatin1(role));
    return l;
}

QPushButton* adminButton(const QString& caption, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setProperty("role", u"admin"_s);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(false);
    b->hide();
    return b;
}

} // namespace

void TF_Connecter::buildUi()
{
    setObjectName(u"F_Connecter"_s);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowIcon(art::icon(art::Picture::Clock, 64));
    setFixedSize(838, 418);
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
    setStyleSheet(StyleSheet);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(1, 1, 1, 1);
    root->setSpacing(0);
    m_titleBar = new TitleBar(this);
    m_quitter = new QToolButton(m_titleBar);
    m_quitter->setObjectName(u"Quitter"_s);
    m_quitter->setIcon(art::icon(art::Picture::Quit, 20));
    m_quitter->setIconSize(QSize(20, 20));
    m_quitter->setFixedSize(32, 30);
    m_quitter->setCursor(Qt::PointingHandCursor);
    m_quitter->setToolTip(u"Quitter"_s);
    m_titleBar->addRightWidget(m_quitter);
    root->addWidget(m_titleBar);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(14, 14, 14, 14);
    body->setSpacing(12);
    body->addWidget(buildKindPanel());
    body->addWidget(buildPlacesPanel(), 1);
    body->addWidget(buildLoginPanel());
    root->addLayout(body, 1);
}

QWidget* TF_Connecter::buildKindPanel()
{
    QFrame* panel = card(this, u"P_Gestionnaire"_s);
    panel->setFixedWidth(170);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(8, 8, 8, 10);
    layout->setSpacing(6);

    m_kinds = new QTableWidget(0, 1, panel);
    m_kinds->setObjectName(u"G_BASE_DONNEE"_s);
    m_kinds->setHorizontalHeaderLabels({u"Gestionnaire de DB"_s});
    m_kinds->horizontalHeader()->setStretchLastSection(true);
    m_kinds->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_kinds->horizontalHeader()->setHighlightSections(false);
    m_kinds->verticalHeader()->hide();
    m_kinds->verticalHeader()->setDefaultSectionSize(38);
    m_kinds->setShowGrid(false);
    m_kinds->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_kinds->setSelectionMode(QAbstractItemView::SingleSelection);
    m_kinds->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_kinds->setIconSize(QSize(24, 24));
    m_kinds->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_kinds->setFixedHeight(32 + 3 * 38);
    layout->addWidget(m_kinds);

    m_kindHint = label({}, "muted", panel);
    m_kindHint->setWordWrap(true);
    m_kindHint->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(m_kindHint);
    layout->addStretch(1);

    m_cree = adminButton(u"CREE"_s, u"CREE"_s, panel);
    m_delete = adminButton(u"DELETE"_s, u"DELETE"_s, panel);
    m_repare = adminButton(u"REPARE"_s, u"REPARE"_s, panel);
    m_configSql = adminButton(u"CONFIG SQL"_s, u"CONFIG_SQL"_s, panel);
    auto* admin = new QGridLayout;
    admin->setSpacing(5);
    admin->addWidget(m_cree, 0, 0);
    admin->addWidget(m_delete, 0, 1);
    admin->addWidget(m_repare, 1, 0);
    admin->addWidget(m_configSql, 1, 1);
    layout->addLayout(admin);
    return panel;
}

QWidget* TF_Connecter::buildPlacesPanel()
{
    QFrame* panel = card(this, u"P_Connexion"_s);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(4);

    layout->addWidget(label(u"Base de données"_s, "section", panel));
    m_S = new ChevronComboBox(panel);
    m_S->setObjectName(u"S"_s);
    layout->addWidget(m_S);
    layout->addSpacing(6);

    m_label1 = label(u"Serveur du réseau local (adresse IP)"_s, "section", panel);
    m_label1->setObjectName(u"Label1"_s);
    layout->addWidget(m_label1);
    auto* lanRow = new QHBoxLayout;
    lanRow->setSpacing(6);
    m_IP2 = new QLineEdit(panel);
    m_IP2->setObjectName(u"IP2"_s);
    m_IP2->setMaxLength(15);
    m_IP2->setPlaceholderText(u"192.168.1.10"_s);
    m_IP2->setToolTip(u"Entrée enregistre l'adresse"_s);
    m_PC = new QToolButton(panel);
    m_PC->setObjectName(u"PC"_s);
    m_PC->setText(u"…"_s);
    m_PC->setToolTip(u"Liste des Serveurs En Réseau"_s);
    m_PC->setFixedSize(30, 30);
    m_PC->hide();
    lanRow->addWidget(m_IP2, 1);
    lanRow->addWidget(m_PC);
    layout->addLayout(lanRow);
    layout->addSpacing(8);

    auto* placesHeader = new QHBoxLayout;
    placesHeader->setSpacing(6);
    placesHeader->addWidget(label(u"Serveur"_s, "section", panel));
    placesHeader->addStretch(1);
    m_activity = new ActivityIndicator(panel);
    m_activity->setObjectName(u"mActivityIndicator"_s);
    m_activityText = label(u"Recherche des serveurs…"_s, "muted", panel);
    placesHeader->addWidget(m_activity);
    placesHeader->addWidget(m_activityText);
    layout->addLayout(placesHeader);

    auto* places = new QHBoxLayout;
    places->setSpacing(10);
    m_connectionPC = new PlaceButton(art::Picture::PC, u"Ce poste"_s, panel);
    m_connectionPC->setObjectName(u"Connection_PC"_s);
    m_connectionLan = new PlaceButton(art::Picture::Lan, u"Réseau local"_s, panel);
    m_connectionLan->setObjectName(u"Connection_Lan"_s);
    m_connectionNet = new PlaceButton(art::Picture::Net, u"Internet"_s, panel);
    m_connectionNet->setObjectName(u"Connection_Net"_s);
    for (PlaceButton* place : {m_connectionPC, m_connectionLan, m_connectionNet}) {
        place->setEnabled(false);
        places->addWidget(place);
    }
    layout->addLayout(places);
    layout->addSpacing(6);

    m_siteCard = new QFrame(panel);
    m_siteCard->setObjectName(u"CardView_IP"_s);
    m_siteCard->setStyleSheet(u"QFrame#CardView_IP { background: #F5F8FE; border: 1px solid #E1E8F5;"
                              u" border-radius: 6px; }"_s);
    auto* site = new QGridLayout(m_siteCard);
    site->setContentsMargins(10, 6, 10, 6);
    site->setHorizontalSpacing(10);
    site->setVerticalSpacing(2);
    m_siteName = label({}, "value", m_siteCard);
    m_siteName->setObjectName(u"name"_s);
    m_siteLogiciel = label({}, "value", m_siteCard);
    m_siteLogiciel->setObjectName(u"Logiciel"_s);
    m_siteEntree = label({}, "value", m_siteCard);
    m_siteEntree->setObjectName(u"temp_entree"_s);
    site->addWidget(label(u"Site"_s, "muted", m_siteCard), 0, 0);
    site->addWidget(m_siteName, 0, 1);
    site->addWidget(label(u"Logiciel"_s, "muted", m_siteCard), 0, 2);
    site->addWidget(m_siteLogiciel, 0, 3);
    site->addWidget(label(u"Temp d'entree"_s, "muted", m_siteCard), 1, 0);
    site->addWidget(m_siteEntree, 1, 1, 1, 3);
    site->setColumnStretch(1, 1);
    site->setColumnStretch(3, 1);
    m_bConnect = new QPushButton(u"Connecter"_s, m_siteCard);
    m_bConnect->setObjectName(u"B_Connect"_s);
    m_bConnect->setAutoDefault(false);
    m_bConnect->hide();
    site->addWidget(m_bConnect, 0, 4, 2, 1);
    layout->addWidget(m_siteCard);
    return panel;
}

QWidget* TF_Connecter::buildLoginPanel()
{
    auto* panel = new QFrame(this);
    panel->setObjectName(u"LoginPanel"_s);
    panel->setFixedWidth(236);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(4);

    auto* sign = new QLabel(panel);
    sign->setPixmap(art::picture(art::Picture::Clock, true, 46));
    sign->setAlignment(Qt::AlignCenter);
    m_programName = new QLabel(panel);
    m_programName->setObjectName(u"Nom_Programme"_s);
    m_programName->setAlignment(Qt::AlignCenter);
    m_version = new QLabel(panel);
    m_version->setObjectName(u"Version"_s);
    m_version->setAlignment(Qt::AlignCenter);
    layout->addWidget(sign);
    layout->addSpacing(4);
    layout->addWidget(m_programName);
    layout->addWidget(m_version);
    layout->addSpacing(14);

    layout->addWidget(label(u"Utilisateur"_s, "section", panel));
    m_CH = new ChevronComboBox(panel);
    m_CH->setObjectName(u"CH"_s);
    layout->addWidget(m_CH);
    layout->addSpacing(8);
    layout->addWidget(label(u"Mot de passe"_s, "section", panel));
    auto* passRow = new QHBoxLayout;
    passRow->setSpacing(6);
    m_PASS = new QLineEdit(panel);
    m_PASS->setObjectName(u"PASS"_s);
    m_PASS->setEchoMode(QLineEdit::Password);
    m_showPass = new QToolButton(panel);
    m_showPass->setObjectName(u"B_PASS"_s);
    m_showPass->setCheckable(true);
    m_showPass->setIcon(art::icon(art::Picture::Eye, 18));
    m_showPass->setIconSize(QSize(18, 18));
    m_showPass->setFixedSize(30, 30);
    m_showPass->setToolTip(u"Afficher le mot de passe"_s);
    passRow->addWidget(m_PASS, 1);
    passRow->addWidget(m_showPass);
    layout->addLayout(passRow);
    layout->addStretch(1);

    auto* actions = new QHBoxLayout;
    m_login = new QToolButton(panel);
    m_login->setObjectName(u"Login"_s);
    m_login->setIcon(art::icon(art::Picture::Login, 46));
    m_login->setIconSize(QSize(46, 46));
    m_login->setCursor(Qt::PointingHandCursor);
    m_login->setToolTip(u"Se connecter"_s);
    m_fermer = new QPushButton(u"Fermer"_s, panel);
    m_fermer->setObjectName(u"Fermer"_s);
    m_fermer->setCursor(Qt::PointingHandCursor);
    m_fermer->setAutoDefault(false);
    actions->addWidget(m_login);
    actions->addStretch(1);
    actions->addWidget(m_fermer);
    layout->addLayout(actions);

    for (QWidget* w : std::initializer_list<QWidget*>{m_CH, m_PASS, m_showPass, m_login})
        w->setEnabled(false);
    return panel;
}

void TF_Connecter::wireUi()
{
    connect(m_quitter, &QToolButton::clicked, this, &TF_Connecter::QuitterClick);
    connect(m_fermer, &QPushButton::clicked, this, &TF_Connecter::FermerClick);
    connect(m_connectionPC, &PlaceButton::clicked, this, &TF_Connecter::Connection_PCClick);
    connect(m_connectionLan, &PlaceButton::clicked, this, &TF_Connecter::Connection_LanClick);
    connect(m_connectionNet, &PlaceButton::clicked, this, &TF_Connecter::Connection_NetClick);
    connect(m_bConnect, &QPushButton::clicked, this, &TF_Connecter::B_ConnectClick);
    connect(m_login, &QToolButton::clicked, this, &TF_Connecter::LoginClick);
    connect(m_cree, &QPushButton::clicked, this, &TF_Connecter::CREEClick);
    connect(m_delete, &QPushButton::clicked, this, &TF_Connecter::DELETEClick);
    connect(m_repare, &QPushButton::clicked, this, &TF_Connecter::REPAREClick);
    connect(m_configSql, &QPushButton::clicked, this, &TF_Connecter::CONFIG_SQLClick);
    connect(m_PC, &QToolButton::clicked, this, &TF_Connecter::PCClick);
    connect(m_kinds, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (const QTableWidgetItem* item = m_kinds->item(row, 0))
            setKind(item->text());
    });
    connect(m_S, &QComboBox::currentTextChanged, m_S, &QComboBox::setToolTip);
    connect(m_CH, &QComboBox::activated, this, [this] { selectUser(m_CH->currentText()); });
    connect(m_PASS, &QLineEdit::textChanged, this, [this] { selectUser(m_CH->currentText()); });
    connect(m_showPass, &QToolButton::toggled, this,
            [this](bool shown) { m_PASS->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password); });
    // The window sees every key first.
    const QList<QWidget*> children = findChildren<QWidget*>();
    for (QWidget* child : children)
        child->installEventFilter(this);
}

} // namespace kova
