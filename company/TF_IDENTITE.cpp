#include "TF_IDENTITE.h"

#include "CompanyRecord.h"
#include "DecimalValidator.h"
#include "Prompt.h"
#include "TData1.h"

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

namespace kova {

TF_IDENTITE::TF_IDENTITE(TData1& data1, QWidget* parent) : QDialog(parent), m_data(data1)
{
    setObjectName(QStringLiteral("F_IDENTITE"));
    setWindowTitle(QStringLiteral("IDENTITE"));
    setModal(true);

    auto* company = new QGroupBox(QStringLiteral(" Entreprise : "), this);
    auto* companyForm = new QFormLayout;
    companyForm->addRow(QStringLiteral("Dénomination :"), addField(QStringLiteral("ENTREPRISE")));
    QLineEdit* arabic = addField(QStringLiteral("ENTREPRISE_AR"));
    arabic->setLayoutDirection(Qt::RightToLeft);
    arabic->setAlignment(Qt::AlignRight);
    auto* arabicLabel = new QLabel(QStringLiteral(" : المؤسسة"), this);
    arabicLabel->setLayoutDirection(Qt::RightToLeft);
    companyForm->addRow(arabicLabel, arabic);
    companyForm->addRow(QStringLiteral("Activité :"), addField(QStringLiteral("ACTIVITE")));
    companyForm->addRow(QStringLiteral("Adresse :"), addField(QStringLiteral("ADRESSE")));

    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("LOGO"));
    m_logo->setFixedSize(150, 110);
    m_logo->setFrameShape(QFrame::StyledPanel);
    m_logo->setAlignment(Qt::AlignCenter);
    auto* chooseLogo = new QPushButton(QStringLiteral("Logo..."), this);
    chooseLogo->setObjectName(QStringLiteral("B_Logo"));
    auto* clearLogo = new QPushButton(QStringLiteral("Effacer"), this);
    clearLogo->setObjectName(QStringLiteral("B_Effacer_Logo"));
    connect(chooseLogo, &QPushButton::clicked, this, [this] {
        const QString file = m_data.prompt().openFileName(QStringLiteral("Logo"),
                                                          QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp)"));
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

    auto* contact = new QGroupBox(QStringLiteral(" Contact : "), this);
    auto* contactForm = new QFormLayout(contact);
    const std::pair<const char*, const char*> contacts[] = {
        {"Tél 1 :", "TEL1"},       {"Tél 2 :", "TEL2"}, {"Mobile 1 :", "MOBILE1"},   {"Mobile 2 :", "MOBILE2"},
        {"Fax :", "FAX"},          {"E-Mail :", "EMAIL"}, {"Site Web :", "SITE_WEB"}};
    for (const auto& [label, column] : contacts)
        contactForm->addRow(QString::fromUtf8(label), addField(QString::fromLatin1(column)));

    auto* fiscal = new QGroupBox(QStringLiteral(" Info Fiscal : "), this);
    auto* fiscalForm = new QFormLayout(fiscal);
    const std::pair<const char*, const char*> numbers[] = {
        {"RC :", "N_RC"}, {"NIF :", "NIF"}, {"NIS :", "NIS"}, {"AI :", "ARTICLE_A_IMPOSITION"}};
    for (const auto& [label, column] : numbers)
        fiscalForm->addRow(QString::fromUtf8(label), addField(QString::fromLatin1(column)));

    auto* account = new QGroupBox(QStringLiteral(" Compte : "), this);
    auto* accountForm = new QFormLayout(account);
    accountForm->addRow(QStringLiteral("Compte :"), addField(QStringLiteral("COMPTE")));
    accountForm->addRow(QStringLiteral("N° :"), addField(QStringLiteral("N_COMPTE")));
    QLineEdit* capital = addField(QStringLiteral("CAPITAL"));
    capital->setValidator(new DecimalValidator(0, 1e15, 2, capital));
    accountForm->addRow(QStringLiteral("Capital :"), capital);

    auto* archive = new QFormLayout;
    archive->addRow(QStringLiteral("ARCHIVE DIRECTORY"), addField(QStringLiteral("ARCHIVE_DIRECTORY")));

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("B_Save_IDENTITE"));
    auto* cancel = new QPushButton(QStringLiteral("Annuler"), this);
    cancel->setObjectName(QStringLiteral("B_Cancel_IDENTITE"));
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
            it.value()->setText(it.key() == u"CAPITAL" ? QString::number(value.toDouble(), 'f', 2) : value.toString());
    }
    m_loadedName = identity.value(QStringLiteral("ENTREPRISE")).toString();
    m_logoBytes = identity.value(QStringLiteral("LOGO")).toByteArray();
    showLogo();
    setEditing(false);
}

void TF_IDENTITE::showLogo()
{
    QPixmap picture;
    if (!m_logoBytes.isEmpty() && picture.loadFromData(m_logoBytes))
        m_logo->setPixmap(picture.scaled(m_logo->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    else
        m_logo->setText(QStringLiteral("Logo"));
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
            values.insert(it.key(), text.trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::Double))
                                                             : QVariant(QLocale::c().toDouble(text.trimmed())));
        else
            values.insert(it.key(), text);
    }
    values.insert(QStringLiteral("LOGO"),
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
    setObjectName(QStringLiteral("F_A_propos"));
    setWindowTitle(QStringLiteral("A Propos"));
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
    name->setObjectName(QStringLiteral("Nom_Programme"));
    name->setAlignment(Qt::AlignCenter);
    name->setStyleSheet(QStringLiteral("font: bold 22px Arial; color: #1f3c78;"));
    auto* versionLabel = new QLabel(QStringLiteral("Version : ") + version, this);
    versionLabel->setObjectName(QStringLiteral("Version"));
    versionLabel->setAlignment(Qt::AlignCenter);

    // The company using the program: its logo (when it has one) and its name, from the
    // data module's company record.
    auto* licensee = new QGroupBox(QStringLiteral(" Société : "), this);
    licensee->setObjectName(QStringLiteral("Societe"));
    auto* licenseeLayout = new QVBoxLayout(licensee);
    auto* logo = new QLabel(licensee);
    logo->setObjectName(QStringLiteral("LOGO"));
    logo->setAlignment(Qt::AlignCenter);
    const QImage picture = QImage::fromData(data1.IDENTITE().value(QStringLiteral("LOGO")).toByteArray());
    if (!picture.isNull())
        logo->setPixmap(
            QPixmap::fromImage(picture.scaled(QSize(180, 90), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    logo->setVisible(!picture.isNull());
    auto* companyName = new QLabel(data1.IDENTITE().value(QStringLiteral("ENTREPRISE")).toString(), licensee);
    companyName->setObjectName(QStringLiteral("ENTREPRISE"));
    companyName->setAlignment(Qt::AlignCenter);
    companyName->setStyleSheet(QStringLiteral("font: bold 14px Arial;"));
    licenseeLayout->addWidget(logo);
    licenseeLayout->addWidget(companyName);

    // The maker's details: only those the settings file sets, the group only with one.
    auto* info = new QGroupBox(QStringLiteral(" Info : "), this);
    info->setObjectName(QStringLiteral("Info"));
    auto* form = new QFormLayout(info);
    auto link = [this](const QString& target, const QString& text) {
        auto* label = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), text.toHtmlEscaped()),
                                 this);
        label->setOpenExternalLinks(true);
        label->setTextFormat(Qt::RichText);
        return label;
    };
    const QString website = s.makerWebsite.trimmed();
    const QString email = s.makerEmail.trimmed();
    const QString phone = s.makerPhone.trimmed();
    if (!website.isEmpty())
        form->addRow(QStringLiteral("Site web : "), link(website, website));
    if (!email.isEmpty())
        form->addRow(QStringLiteral("Email : "), link(QStringLiteral("mailto:") + email, email));
    if (!phone.isEmpty())
        form->addRow(QStringLiteral("Contact : "), new QLabel(phone, this));
    info->setVisible(form->rowCount() > 0);
    auto* closing = new QLabel(s.makerClosingLine.isEmpty() ? s.makerName : s.makerClosingLine + u'\n' + s.makerName,
                               this);
    closing->setAlignment(Qt::AlignCenter);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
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
