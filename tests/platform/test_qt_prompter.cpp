/*
 * Checks the real modal boxes of QtPrompter by answering them from inside. message and input do
 * not return until the box is closed, so a ModalCloser is set up before each real call; its timer
 * fires in the box's own event loop, copies what is shown into locals of the test and then clicks
 * or types the answer. The checks follow once the call has returned. The last test sends the same
 * text through ScriptedPrompter and expects the same cut text from both.
 */
#include "Prompter.h"
#include "ScriptedPrompter.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

// Test rows store their cells by metatype, so these enums need one before they can be columns.
Q_DECLARE_METATYPE(BoxIcon)
Q_DECLARE_METATYPE(BoxButtons)
Q_DECLARE_METATYPE(BoxAnswer)

namespace {

// Runs act on the first modal widget that appears, from inside its own event loop, the way a
// user would find and answer the box. The widget is closed afterwards in any case, so a failed
// check cannot leave the test hanging.
class ModalCloser : public QObject {
public:
    // Build it before the call that opens the box, as that call blocks. The timer starts at once
    // but cannot fire until an event loop runs.
    explicit ModalCloser(std::function<void(QWidget*)> act)
        : m_act(std::move(act))
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // Null until a box is up; the timer then tries again 10 ms later.
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            // Stopped before act runs, so act is called at most once, even if it lets further
            // events through.
            m_timer.stop();
            seen = true;
            // After act the box may be hidden or already deleted; in the second case the guard
            // turns null.
            QPointer<QWidget> guard(modal);
            m_act(modal);
            if (guard && guard->isVisible())
                guard->close();
        });
        m_timer.start();
    }
    // Set before act runs. The tests check it first, since without a box the captured values would
    // be mere defaults.
    bool seen = false;

private:
    // The tests pass lambdas that capture their locals by reference, so a closer is declared after
    // those locals and destroyed before them.
    std::function<void(QWidget*)> m_act;
    QTimer m_timer;
};

} // namespace

class TestQtPrompter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void messageIsAPlainTextModalBox_data();
    void messageIsAPlainTextModalBox();
    void inputReturnsTheTypedTextOrNothing_data();
    void inputReturnsTheTypedTextOrNothing();
    void longTextIsCutAlike_data();
    void longTextIsCutAlike();
};

void TestQtPrompter::messageIsAPlainTextModalBox_data()
{
    QTest::addColumn<BoxIcon>("icon");
    QTest::addColumn<BoxButtons>("buttons");
    QTest::addColumn<QString>("action"); // what the user does in the box
    QTest::addColumn<QMessageBox::Icon>("qtIcon");
    QTest::addColumn<BoxAnswer>("answer");

    QTest::newRow("ok box") << BoxIcon::Information << BoxButtons::Ok << u"ok"_s
                            << QMessageBox::Information << BoxAnswer::Ok;
    QTest::newRow("error box") << BoxIcon::Critical << BoxButtons::Ok << u"ok"_s
                               << QMessageBox::Critical << BoxAnswer::Ok;
    QTest::newRow("no icon") << BoxIcon::None << BoxButtons::Ok << u"ok"_s << QMessageBox::NoIcon
                             << BoxAnswer::Ok;
    QTest::newRow("question, yes") << BoxIcon::Question << BoxButtons::YesNo << u"yes"_s
                                   << QMessageBox::Question << BoxAnswer::Yes;
    QTest::newRow("question, no") << BoxIcon::Question << BoxButtons::YesNo << u"no"_s
                                  << QMessageBox::Question << BoxAnswer::No;
    // The key goes to the box and not to a button, so this row shows which button is the default.
    QTest::newRow("question, Enter takes yes")
        << BoxIcon::Question << BoxButtons::YesNo << u"enter"_s << QMessageBox::Question
        << BoxAnswer::Yes;
    // Leaving a question without a choice must count as No.
    QTest::newRow("question, Escape is no") << BoxIcon::Question << BoxButtons::YesNo << u"escape"_s
                                            << QMessageBox::Question << BoxAnswer::No;
}

void TestQtPrompter::messageIsAPlainTextModalBox()
{
    QFETCH(BoxIcon, icon);
    QFETCH(BoxButtons, buttons);
    QFETCH(QString, action);
    QFETCH(QMessageBox::Icon, qtIcon);
    QFETCH(BoxAnswer, answer);

    QString shownText, title, labelText;
    // The checks expect PlainText, so starting from AutoText makes them fail if the box was not
    // read.
    Qt::TextFormat boxFormat = Qt::AutoText, labelFormat = Qt::AutoText;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons shownButtons;
    ModalCloser closer([&](QWidget* modal) {
        // Another kind of modal widget is left unanswered; ModalCloser then closes it and the
        // checks fail on the empty texts.
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return;
        shownText = box->text();
        title = box->windowTitle();
        boxFormat = box->textFormat();
        shownIcon = box->icon();
        shownButtons = box->standardButtons();
        // This is the object name Qt gives the text label inside QMessageBox. The label shows what
        // is really drawn, not just what the box has as its property. If it is not found,
        // labelText stays empty and its check fails.
        if (auto* label = box->findChild<QLabel*>(u"qt_msgbox_label"_s)) {
            labelText = label->text();
            labelFormat = label->textFormat();
        }
        // button() returns null for a button the box lacks, so a row's action has to fit its
        // buttons: ok with Ok, yes and no with YesNo.
        if (action == u"ok")
            box->button(QMessageBox::Ok)->click();
        else if (action == u"yes")
            box->button(QMessageBox::Yes)->click();
        else if (action == u"no")
            box->button(QMessageBox::No)->click();
        else if (action == u"enter")
            QTest::keyClick(box, Qt::Key_Return);
        else if (action == u"escape")
            QTest::keyClick(box, Qt::Key_Escape);
    });

    QtPrompter prompter;
    // Text with markup, an empty line between the second and the fourth.
    const BoxAnswer got =
        prompter.message(u"<b>x</b>\nвторая\n\nчетвёртая"_s, u"Кводима"_s, icon, buttons);

    QVERIFY(closer.seen);
    QCOMPARE(got, answer);
    QCOMPARE(shownText, u"<b>x</b>\nвторая\n\nчетвёртая"_s);
    QCOMPARE(labelText, shownText);
    QCOMPARE(boxFormat, Qt::PlainText);
    QCOMPARE(labelFormat, Qt::PlainText);
    QCOMPARE(title, u"Кводима"_s);
    QCOMPARE(shownIcon, qtIcon);
    // The whole set is compared, so an extra button such as Cancel would fail too.
    QCOMPARE(shownButtons, buttons == BoxButtons::Ok
                               ? QMessageBox::StandardButtons(QMessageBox::Ok)
                               : QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void TestQtPrompter::inputReturnsTheTypedTextOrNothing_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("typed");
    // An optional keeps an accepted empty text apart from a cancel: the first holds an empty
    // string, the second holds nothing.
    QTest::addColumn<std::optional<QString>>("result");

    QTest::newRow("typed and accepted")
        << true << u"Привет, <i>админ</i>"_s << std::optional<QString>(u"Привет, <i>админ</i>"_s);
    QTest::newRow("accepted empty") << true << QString() << std::optional<QString>(QString());
    // Text is typed before Escape, so this shows that it is dropped rather than returned.
    QTest::newRow("cancelled") << false << u"не отправлять"_s << std::optional<QString>();
}

void TestQtPrompter::inputReturnsTheTypedTextOrNothing()
{
    QFETCH(bool, accept);
    QFETCH(QString, typed);
    QFETCH(std::optional<QString>, result);

    QString title, promptText;
    Qt::TextFormat promptFormat = Qt::AutoText;
    ModalCloser closer([&](QWidget* modal) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        // Found by object name, so the dialog has to keep this name for its field. Otherwise
        // nothing is read, the closer closes the dialog and the title check fails.
        auto* edit = modal->findChild<QLineEdit*>(u"inputText"_s);
        if (!dialog || !edit)
            return;
        title = dialog->windowTitle();
        // The last label found wins, which is enough while the prompt is the dialog's one label.
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            promptText = label->text();
            promptFormat = label->textFormat();
        }
        edit->insert(typed); // keyClicks knows only ASCII keys
        // Both keys go to the edit, so this also covers that Return accepts and Escape rejects the
        // dialog from inside the field.
        if (accept)
            QTest::keyClick(edit, Qt::Key_Return);
        else
            QTest::keyClick(edit, Qt::Key_Escape);
    });

    QtPrompter prompter;
    const std::optional<QString> got =
        prompter.input(u"<b>Сообщение</b>\nадминистратору"_s, u"Tavrel"_s);

    QVERIFY(closer.seen);
    QCOMPARE(got, result);
    QCOMPARE(title, u"Tavrel"_s);
    QCOMPARE(promptText, u"<b>Сообщение</b>\nадминистратору"_s);
    QCOMPARE(promptFormat, Qt::PlainText);
}

void TestQtPrompter::longTextIsCutAlike_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // as the box shows it

    const QString lines = QString(u"строка\n"_s).repeated(2000); // 14,000 characters
    // The note gives the length of the full text, 7 characters times 2000, and not of the part
    // shown.
    QTest::newRow("many lines") << lines << lines.left(kBoxTextLimit) + u"… (14000 знаков)"_s;
    const QString atLimit = QString(kBoxTextLimit, u'ж');
    // A text of exactly kBoxTextLimit characters is shown whole and without a note.
    QTest::newRow("at the limit") << atLimit << atLimit;
    QTest::newRow("a megabyte") << QString(1 << 20, u'x')
                                << QString(kBoxTextLimit, u'x') + u"… (1048576 знаков)"_s;
}

// The scripted boxes the other tests read record what a real box shows.
void TestQtPrompter::longTextIsCutAlike()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);

    QString realText;
    ModalCloser closer([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            realText = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    QtPrompter real;
    real.message(text, u"Tavrel"_s, BoxIcon::Information, BoxButtons::Ok);
    QVERIFY(closer.seen);
    QCOMPARE(realText, shown);

    ScriptedPrompter scripted;
    scripted.message(text, u"Tavrel"_s, BoxIcon::Information, BoxButtons::Ok);
    // Compared with the real box and not with the expected column, so the two prompters cannot
    // drift apart unnoticed.
    QCOMPARE(scripted.boxes.front().text, realText);
}

// Message boxes need a QApplication, which QTEST_MAIN creates before the tests run when Qt Widgets
// is linked.
QTEST_MAIN(TestQtPrompter)
#include "test_qt_prompter.moc"
