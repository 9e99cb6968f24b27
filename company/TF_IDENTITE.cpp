#include "company/TF_IDENTITE.h"

#include "company/CompanyRecord.h"
#include "data/TData1.h"
#include "platform/Prompt.h"
#include "ui/DecimalValidator.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

TF_IDENTITE::TF_IDENTITE(TData1& data1, QWidget* parent) : QDialog(parent), m_data(data1)
{
    setObjectName(u"F_IDENTITE"_s);
    setWindowTitle(u"IDENTITE"_s);
    setModal(true);

    auto* company = new QGroupBox(u" Entreprise : "_s, this);
    auto* companyForm = new QFormLayout;
    companyForm->addRow(u"Dénomination :"_s, addField(u"ENTREPRISE"_s));
    QLineEdit* arabic = addField(u"ENTREPRISE_AR"_s);
    arabic->setLayoutDirection(Qt::RightToLeft);
    arabic->setAlignment(Qt::AlignRight);
    auto* arabicLabel = new QLabel(u" : المؤسسة"_s, this);
    arabicLabel->setLayoutDirection(Qt::RightToLeft);
    companyForm->addRow(arabicLabel, arabic);
    companyForm->addRow(u"Activité :"_s, addField(u"ACTIVITE"_s));
    companyForm->addRow(u"Adresse :"_s, addField(u"ADRESSE"_s));

    m_logo = new QLabel(this);
    m_logo->setObjectName(u"LOGO"_s);
    m_logo->setFixedSize(150, 110);
    m_logo->setFrameShape(QFrame::StyledPanel);
    m_logo->setAlignment(Qt::AlignCenter);
    auto* chooseLogo = new QPushButton(u"Logo..."_s, this);
    chooseLogo->setObjectName(u"B_Logo"_s);
    auto* clearLogo = new QPushButton(u"Effacer"_s, this);
    clearLogo->setObjectName(u"B_Effacer_Logo"_s);
    connect(chooseLogo, &QPushButton::clicked, this, [this] {
        const QString file = m_data.prompt().openFileName(u"Logo"_s, u"Images (*.png *.jpg *.jpeg *.bmp)"_s);
        QFile image(file);
        if (file.isEmpty() || !image.open(QIODevice::ReadOnly))
            return;
        m_logoBytes = image.readAll();
        showLogo();
        setEditing(true);
    });
    connect(clearLogo, &QPushButton::clicked, this, [this] {
        m_logoBytes.clear();
        showLogo();
        setEditing(true);
    });
    auto* logoColumn = new QVBoxLayout;
    logoColumn->addWidget(m_logo);
    auto* logoButtons = new QHBoxLayout;
    logoButtons->addWidget(chooseLogo);
    logoButtons->addWidget(clearLogo);
    logoColumn->addLayout(logoButtons);
    auto* companyRow = new QHBoxLayout(company);
    companyRow->addLayout(companyForm, 1);
    companyRow->addLayout(logoColumn);

    auto* contact = new QGroupBox(u" Contact : "_s, this);
    auto* contactForm = new QFormLayout(contact);
    const std::pair<const char*, const char*> contacts[] = {
        {"Tél 1 :", "TEL1"}, {"Tél 2 :", "TEL2"},   {"Mobile 1 :", "MOBILE1"}, {"Mobile 2 :", "MOBILE2"},
        {"Fax :", "FAX"},    {"E-Mail :", "EMAIL"}, {"Site Web :", "SITE_WEB"}};
    for (const auto& [label, column] : contacts)
        contactForm->addRow(QString::fromUtf8(label), addField(QString::fromLatin1(column)));

    auto* fiscal = new QGroupBox(u" Info Fiscal : "_s, this);
    auto* fiscalForm = new QFormLayout(fiscal);
    const std::pair<const char*, const char*> numbers[] = {
        {"RC :", "N_RC"}, {"NIF :", "NIF"}, {"NIS :", "NIS"}, {"AI :", "ARTICLE_A_IMPOSITION"}};
    for (const auto& [label, column] : numbers)
        fiscalForm->addRow(QString::fromUtf8(label), addField(QString::fromLatin1(column)));

    auto* account = new QGroupBox(u" Compte : "_s, this);
    auto* accountForm = new QFormLayout(account);
    accountForm->addRow(u"Compte :"_s, addField(u"COMPTE"_s));
    accountForm->addRow(u"N° :"_s, addField(u"N_COMPTE"_s));
    QLineEdit* capital = addField(u"CAPITAL"_s);
    capital->setValidator(new DecimalValidator(0, 1e15, 2, capital));
    accountForm->addRow(u"Capital :"_s, capital);

    auto* archive = new QFormLayout;
    archive->addRow(u"ARCHIVE DIRECTORY"_s, addField(u"ARCHIVE_DIRECTORY"_s));

    m_ok = new QPushButton(u"OK"_s, this);
    m_ok->setObjectName(u"B_Save_IDENTITE"_s);
    auto* cancel = new QPushButton(u"Annuler"_s, this);
    cancel->setObjectName(u"B_Cancel_IDENTITE"_s);
    m_ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &TF_IDENTITE::B_Save_IDENTITEClick);
    connect(cancel, &QPushButton::clicked, this, &TF_IDENTITE::B_Cancel_IDENTITEClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);

    auto* grid = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(contact);
    auto* right = new QVBoxLayout;
    right->addWidget(fiscal);
    right->addWidget(account);
    grid->addLayout(left);
    grid->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(company);
    layout->addLayout(grid);
    layout->addLayout(archive);
    layout->addLayout(buttons);
    resize(820, 560);
    load();
}

QLineEdit* TF_IDENTITE::addField(const QString& column)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(column);
    m_fields.insert(column, edit);
    connect(edit, &QLineEdit::textEdited, this, [this] { setEditing(true); });
    return edit;
}

void TF_IDENTITE::load()
{
    const DataSet& identity = m_data.IDENTITE();
    for (auto it = m_fields.constBegin(); it != m_fields.constEnd(); ++it) {
        const QVariant value = identity.value(it.key());
        if (value.isNull())
            it.value()->clear();
        else
            it.value()->setText(it.key() == u"CAPITAL" ? QString::number(value.toDouble(), 'f', 2)
                                                       : value.toString());
    }
    m_loadedName = identity.value(u"ENTREPRISE"_s).toString();
    m_logoBytes = identity.value(u"LOGO"_s).toByteArray();
    showLogo();
    setEditing(false);
}

void TF_IDENTITE::showLogo()
{
    QPixmap picture;
    if (!m_logoBytes.isEmpty() && picture.loadFromData(m_logoBytes))
        m_logo->setPixmap(picture.scaled(m_logo->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    else
        m_logo->setText(u"Logo"_s);
}

void TF_IDENTITE::setEditing(bool on)
{
    m_editing = on;
    m_ok->setEnabled(on);
}

void TF_IDENTITE::B_Save_IDENTITEClick()
{
    QVariantMap values;
    for (auto it = m_fields.constBegin(); it != m_fields.constEnd(); ++it) {
        const QString text = it.value()->text();
        if (it.key() == u"CAPITAL")
            values.insert(it.key(), text.trimmed().isEmpty()
                                        ? QVariant(QMetaType(QMetaType::Double))
                                        : QVariant(QLocale::c().toDouble(text.trimmed())));
        else
            values.insert(it.key(), text);
    }
    values.insert(u"LOGO"_s,
                  m_logoBytes.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(m_logoBytes));
    DbError error;
    if (!company::save(m_data, m_loadedName, values, &error)) {
        m_data.prompt().error(error.text, error.detail());
        return;
    }
    setEditing(false);
    accept();
}

void TF_IDENTITE::B_Cancel_IDENTITEClick()
{
    load();
    reject();
}

void TF_IDENTITE::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event); // Escape rejects: the edits are only in this window
}

TF_A_propos::TF_A_propos(TData1& data1, QWidget* parent) : QDialog(parent)
{
    setObjectName(u"F_A_propos"_s);
    setWindowTitle(u"A Propos"_s);
    setModal(true);
    const Settings& s = data1.settings();
    const QString program = QCoreApplication::applicationFilePath();
    QString desc, version;
    data1.ReadVerInfo(program, desc, version);

    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().isNull()
                        ? style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(64, 64)
                        : QApplication::windowIcon().pixmap(64, 64));
    icon->setAlignment(Qt::AlignCenter);
    auto* name = new QLabel(company::programName(program), this);
    name->setObjectName(u"Nom_Programme"_s);
    name->setAlignment(Qt::AlignCenter);
    name->setStyleSheet(u"font: bold 22px Arial; color: #1f3c78;"_s);
    auto* versionLabel = new QLabel(u"Version : "_s + version, this);
    versionLabel->setObjectName(u"Version"_s);
    versionLabel->setAlignment(Qt::AlignCenter);

    // The company using the program: its logo (when it has one) and its name, from the
    // data module's company record.
    auto* licensee = new QGroupBox(u" Société : "_s, this);
    licensee->setObjectName(u"Societe"_s);
    auto* licenseeLayout = new QVBoxLayout(licensee);
    auto* logo = new QLabel(licensee);
    logo->setObjectName(u"LOGO"_s);
    logo->setAlignment(Qt::AlignCenter);
    const QImage picture = QImage::fromData(data1.IDENTITE().value(u"LOGO"_s).toByteArray());
    if (!picture.isNull())
        logo->setPixmap(QPixmap::fromImage(
            picture.scaled(QSize(180, 90), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    logo->setVisible(!picture.isNull());
    auto* companyName = new QLabel(data1.IDENTITE().value(u"ENTREPRISE"_s).toString(), licensee);
    companyName->setObjectName(u"ENTREPRISE"_s);
    companyName->setAlignment(Qt::AlignCenter);
    companyName->setStyleSheet(u"font: bold 14px Arial;"_s);
    licenseeLayout->addWidget(logo);
    licenseeLayout->addWidget(companyName);

    // The maker's details: only those the settings file sets, the group only with one.
    auto* info = new QGroupBox(u" Info : "_s, this);
    info->setObjectName(u"Info"_s);
    auto* form = new QFormLayout(info);
    auto link = [this](const QString& target, const QString& text) {
        auto* label =
            new QLabel(u"<a href=\"%1\">%2</a>"_s.arg(target.toHtmlEscaped(), text.toHtmlEscaped()), this);
        label->setOpenExternalLinks(true);
        label->setTextFormat(Qt::RichText);
        return label;
    };
    const QString website = s.makerWebsite.trimmed();
    const QString email = s.makerEmail.trimmed();
    const QString phone = s.makerPhone.trimmed();
    if (!website.isEmpty())
        form->addRow(u"Site web : "_s, link(website, website));
    if (!email.isEmpty())
        form->addRow(u"Email : "_s, link(u"mailto:"_s + email, email));
    if (!phone.isEmpty())
        form->addRow(u"Contact : "_s, new QLabel(phone, this));
    info->setVisible(form->rowCount() > 0);
    auto* closing = new QLabel(
        s.makerClosingLine.isEmpty() ? s.makerName : s.makerClosingLine + u'\n' + s.makerName, this);
    closing->setAlignment(Qt::AlignCenter);
    auto* ok = new QPushButton(u"OK"_s, this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(icon);
    layout->addWidget(name);
    layout->addWidget(versionLabel);
    layout->addWidget(licensee);
    layout->addWidget(info);
    layout->addWidget(closing);
    layout->addWidget(ok, 0, Qt::AlignCenter);
    setMinimumWidth(380);
}

} // namespace kova
