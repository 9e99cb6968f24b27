/*
 * Checks the wording of Qt's stock buttons and dialogs on real widgets, and how QtPrompt picks its
 * parent window and asks for a password. The French texts are installed once, on the application
 * object, before the first test; if that fails, QtTest runs none of the others. The wording tests
 * build a new box or dialog per row and read the texts of its children. The prompt tests follow
 * dialogParent() through nested PromptOwner scopes, and answer a modal question from a timer that
 * fires while the question blocks.
 */
#include "ui/QtFrench.h"
#include "ui/QtPrompt.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace kova;
using namespace Qt::StringLiterals;

namespace {
// Button texts mark their shortcut letter with "&", so "&Ouvrir" has to become "Ouvrir" before it
// is compared. The place of the mark is thus left free.
QString withoutMnemonic(QString text)
{
    return text.remove(u'&');
}
} // namespace

// Qt's own texts in French once the program's start loaded them, and the prompt
// service's boxes opening over the window that asks.
class TestQtFrench : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void standardButtonsReadFrench_data();
    void standardButtonsReadFrench();
    void messageBoxDetailsButtonReadsFrench();
    void fileDialogReadsFrench_data();
    void fileDialogReadsFrench();
    void promptsOpenOverTheirOwner();
    void passwordQuestionHidesWhatIsTyped_data();
    void passwordQuestionHidesWhatIsTyped();
};

void TestQtFrench::initTestCase()
{
    QString error;
    QVERIFY2(installQtFrenchTexts(*QCoreApplication::instance(), &error), qPrintable(error));
}

void TestQtFrench::standardButtonsReadFrench_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << u"Annuler"_s;
    QTest::newRow("Open") << int(QDialogButtonBox::Open) << u"Ouvrir"_s;
    QTest::newRow("Save") << int(QDialogButtonBox::Save) << u"Enregistrer"_s;
    QTest::newRow("Close") << int(QDialogButtonBox::Close) << u"Fermer"_s;
    QTest::newRow("Yes") << int(QDialogButtonBox::Yes) << u"Oui"_s;
    QTest::newRow("No") << int(QDialogButtonBox::No) << u"Non"_s;
}

void TestQtFrench::standardButtonsReadFrench()
{
    QFETCH(int, button);
    QFETCH(QString, text);
    const auto which = QDialogButtonBox::StandardButton(button);
    // QDialogButtonBox and QMessageBox are checked one after the other. Their StandardButton
    // values are the same numbers, so a single int in the row serves both.
    QDialogButtonBox box(which);
    QCOMPARE(withoutMnemonic(box.button(which)->text()), text);
    QMessageBox message(QMessageBox::Question, u"Question"_s, u"Texte"_s,
                        QMessageBox::StandardButton(button));
    QCOMPARE(withoutMnemonic(message.button(QMessageBox::StandardButton(button))->text()), text);
}

void TestQtFrench::messageBoxDetailsButtonReadsFrench()
{
    QMessageBox box(QMessageBox::Critical, u"Erreur"_s, u"Échec"_s, QMessageBox::Ok);
    // The details button exists only once there is a detailed text. It is no standard button, so
    // it is looked up among the child push buttons.
    box.setDetailedText(u"détail"_s);
    // show() returns at once, whereas exec() would block until someone answers.
    box.show();
    QStringList texts;
    const QList<QPushButton*> buttons = box.findChildren<QPushButton*>();
    for (const QPushButton* b : buttons)
        texts << withoutMnemonic(b->text());
    // Tests that the French text is there and, next, that the English one is gone. The failure
    // message lists what was found.
    QVERIFY2(texts.contains(u"Montrer les détails..."_s), qPrintable(texts.join(u" | "_s)));
    QVERIFY2(!texts.contains(u"Show Details..."_s), qPrintable(texts.join(u" | "_s)));
    box.hide();
}

void TestQtFrench::fileDialogReadsFrench_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("accept");
    QTest::newRow("open") << int(QFileDialog::AcceptOpen) << u"Ouvrir"_s;
    QTest::newRow("save") << int(QFileDialog::AcceptSave) << u"Enregistrer"_s;
}

void TestQtFrench::fileDialogReadsFrench()
{
    QFETCH(int, mode);
    QFETCH(QString, accept);
    QFileDialog dialog(nullptr, u"Enregistrer en PDF"_s, QDir::tempPath(), u"PDF (*.pdf)"_s);
    // A native dialog is drawn by the platform and has no Qt children to read, so Qt's own is
    // forced.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The accept mode decides whether the accept button reads as open or save.
    dialog.setAcceptMode(QFileDialog::AcceptMode(mode));
    dialog.show();
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QVERIFY(buttons);
    QStringList texts;
    const QList<QAbstractButton*> all = buttons->buttons();
    for (const QAbstractButton* b : all)
        texts << withoutMnemonic(b->text());
    QVERIFY2(texts.contains(accept), qPrintable(texts.join(u" | "_s)));
    QVERIFY2(texts.contains(u"Annuler"_s), qPrintable(texts.join(u" | "_s)));
    QStringList labels;
    const QList<QLabel*> found = dialog.findChildren<QLabel*>();
    for (const QLabel* l : found)
        labels << l->text();
    // Labels are read with their "&", hence "File &name:". Only the absence of the English texts
    // is required, so the French wording is not fixed here.
    QVERIFY2(!labels.contains(u"Look in:"_s) && !labels.contains(u"File &name:"_s),
             qPrintable(labels.join(u" | "_s)));
    if (mode == QFileDialog::AcceptSave) {
        const QString dir = qEnvironmentVariable("KOVA_BUILD_DIR") + u"/screenshots"_s;
        QDir().mkpath(dir);
        dialog.resize(760, 460);
        QVERIFY(dialog.grab().save(dir + u"/file-dialog-fr.png"_s));
    }
    dialog.hide();
}

void TestQtFrench::promptsOpenOverTheirOwner()
{
    QWidget main;
    QtPrompt prompt(&main);
    QCOMPARE(prompt.dialogParent(), &main);
    // Held by pointer so that the window can be destroyed in the middle of the test.
    auto preview = std::make_unique<QWidget>();
    auto* field = new QLabel(preview.get());
    {
        // The owner counts as long as this object lives; the end of its scope hands the parent
        // back.
        PromptOwner owner(prompt, preview.get());
        QCOMPARE(prompt.dialogParent(), preview.get());
        {
            // A widget inside a window lends its window.
            PromptOwner inner(prompt, field);
            QCOMPARE(prompt.dialogParent(), preview.get());
        }
        // The end of the inner scope brings back the owner before it, not the service's own
        // parent.
        QCOMPARE(prompt.dialogParent(), preview.get());
    }
    QCOMPARE(prompt.dialogParent(), &main);
    // An owner closed meanwhile falls back to the service's own parent.
    PromptOwner owner(prompt, preview.get());
    // The window goes while its PromptOwner still exists, so dialogParent() must notice this by
    // itself.
    preview.reset();
    QCOMPARE(prompt.dialogParent(), &main);
}

void TestQtFrench::passwordQuestionHidesWhatIsTyped_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("OK") << true;
    QTest::newRow("Annuler") << false;
}

void TestQtFrench::passwordQuestionHidesWhatIsTyped()
{
    QFETCH(bool, accept);
    QWidget main;
    QtPrompt prompt(&main);
    bool driven = false;
    // askPassword does not return before its dialog closes, so the answer has to come from inside
    // its event loop. The timer looks every 20 ms until a QInputDialog is the active modal window.
    QTimer driver;
    driver.setInterval(20);
    connect(&driver, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dialog || driven)
            return;
        // Set before the dialog is touched, so that a further tick does not type a second time.
        driven = true;
        auto* field = dialog->findChild<QLineEdit*>();
        QVERIFY(field);
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog->windowTitle(), u"Administrateur du serveur"_s);
        QTest::keyClicks(field, u"Secret0"_s);
        if (const QString dir = qEnvironmentVariable("KOVA_SCREENSHOTS"); !dir.isEmpty() && accept)
            QVERIFY(dialog->grab().save(dir + u"/mot_de_passe_administrateur.png"_s));
        // Both rows type the same text; only the way of closing differs.
        accept ? dialog->accept() : dialog->reject();
    });
    driver.start();
    const auto answer = prompt.askPassword(u"Administrateur du serveur"_s,
                                           u"Mot de passe de SYSDBA sur le serveur 10.251.0.2 :"_s);
    driver.stop();
    // Without this, a dialog that never came up would skip all the checks made in the timer.
    QVERIFY(driven);
    // Cancelling gives no value at all, which differs from an accepted empty password.
    QCOMPARE(answer, accept ? std::optional<QString>(u"Secret0"_s) : std::nullopt);
}

QTEST_MAIN(TestQtFrench)
#include "tst_qt_french.moc"
