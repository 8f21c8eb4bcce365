/*
 * Exercises the helpers for amounts, typed keys, error boxes and text selection, along with the
 * ServerLog class, under Qt Test. A slot ending in _data fills a table, and the slot of the same
 * name without the suffix runs once per row, so its QFETCH calls must repeat the column names and
 * types. Helpers that share their name with a slot are called with a leading ::, because inside
 * the class the plain name finds the slot. Each run builds its own logs, prompter and widgets, so
 * rows do not depend on one another.
 */
#include "Amount.h"
#include "Helpers.h"
#include "ScriptedPrompter.h"
#include "ServerLog.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

using namespace Qt::StringLiterals;

using Amount = std::optional<double>;
// QTest::addColumn accepts only types declared to the meta-type system, and the table below has a
// column of optionals.
Q_DECLARE_METATYPE(Amount)

class TestHelpers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parseAmount_data();
    void parseAmount();
    void isNumericKey_data();
    void isNumericKey();
    void showError_data();
    void showError();
    void serverLogLines();
    void serverLogKeepsItsLastLines();
    void serverLogCapsALongLine_data();
    void serverLogCapsALongLine();
    void selectAllText_data();
    void selectAllText();
};

void TestHelpers::parseAmount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Amount>("amount");

    // Either slash separates parts and the parts are summed, so 150/50\10 gives 150 + 50 + 10 =
    // 210.
    QTest::newRow("slash") << u"150/50"_s << Amount(200);
    QTest::newRow("backslash") << u"150\\50"_s << Amount(200);
    QTest::newRow("both separators") << u"150/50\\10"_s << Amount(210);
    // Both marks work as the decimal sign, even within one text: 12.5 + 2.5 = 15.
    QTest::newRow("point and comma") << u"12.5/2,5"_s << Amount(15);
    // An empty part counts as 0, so an empty text is a valid amount of 0 and not a refusal.
    QTest::newRow("empty last part") << u"150/"_s << Amount(150);
    QTest::newRow("empty middle part") << u"150//50"_s << Amount(200);
    QTest::newRow("empty text") << u""_s << Amount(0);
    QTest::newRow("lone slash") << u"/"_s << Amount(0);
    QTest::newRow("single number") << u"250"_s << Amount(250);
    QTest::newRow("blanks around parts") << u" 150 / 50 "_s << Amount(200);
    // From here on the result is an empty optional: one unreadable part refuses the whole text,
    // and no partial sum of the good parts comes back.
    QTest::newRow("letters") << u"abc"_s << Amount();
    QTest::newRow("two commas") << u"1,2,3"_s << Amount();
    QTest::newRow("two points") << u"1.2.3"_s << Amount();
    QTest::newRow("a bad part after good ones") << u"150/50/г"_s << Amount();
    // Blanks are dropped around a part but not inside it, so 1 50 is not read as 150.
    QTest::newRow("blank inside a part") << u"1 50/50"_s << Amount();
}

void TestHelpers::parseAmount()
{
    QFETCH(QString, text);
    QFETCH(Amount, amount);
    // Optionals are compared with ==, without the tolerance QCOMPARE has for plain doubles, so the
    // table keeps to sums that binary doubles hold exactly.
    QCOMPARE(::parseAmount(text), amount);
}

void TestHelpers::isNumericKey_data()
{
    QTest::addColumn<uint>("typed");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<bool>("narrow");

    // Control codes let editing keys through. The rows fix the upper edge of that range: 26 passes
    // and 27 does not.
    QTest::newRow("backspace") << 8u << true << true;
    QTest::newRow("enter") << 13u << true << true;
    QTest::newRow("paste") << 22u << true << true;
    QTest::newRow("last control character") << 26u << true << true;
    QTest::newRow("escape") << 27u << false << false;
    QTest::newRow("blank") << uint(U' ') << false << false;
    // Refused in both modes when typed, although parseAmount reads a point as a decimal mark.
    QTest::newRow("full stop") << uint(U'.') << false << false;
    // The two slashes are the only rows where the modes differ: the wide one admits the separators
    // that parseAmount splits at.
    QTest::newRow("slash") << uint(U'/') << true << false;
    QTest::newRow("backslash") << uint(U'\\') << true << false;
    QTest::newRow("comma") << uint(U',') << true << true;
    // Digits are tested at both ends of their range. Their neighbours are the slash just below 0,
    // refused in the narrow mode, and the colon just above 9, refused in both.
    QTest::newRow("digit 0") << uint(U'0') << true << true;
    QTest::newRow("digit 9") << uint(U'9') << true << true;
    QTest::newRow("colon after the digits") << uint(U':') << false << false;
    QTest::newRow("minus") << uint(U'-') << false << false;
    QTest::newRow("Cyrillic letter") << uint(U'А') << false << false;
    QTest::newRow("Latin small y with diaeresis") << 0xFFu << false << false;
    // Unicode classes this character as a digit too, so a general digit test in place of the range
    // 0 to 9 would fail here.
    QTest::newRow("fullwidth digit") << 0xFF11u << false << false;
    QTest::newRow("delete") << 0x7Fu << false << false;
    // Beyond the basic plane, not a digit whose low bits it shares.
    QTest::newRow("U+10030") << 0x10030u << false << false;
}

void TestHelpers::isNumericKey()
{
    QFETCH(uint, typed);
    QFETCH(bool, wide);
    QFETCH(bool, narrow);
    // The code has to stay wider than 16 bits on its way in: 0x10030 cut to 16 bits is 0x30, the
    // digit 0, and would be accepted.
    QCOMPARE(::isNumericKey(char32_t(typed), true), wide);
    QCOMPARE(::isNumericKey(char32_t(typed), false), narrow);
}

void TestHelpers::showError_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("run-time failure")
        << u"Ошибка отправки запроса!\nнет связи"_s << u"Dish_Cli"_s << u"SendCommand"_s << 10053
        << u"Ошибка отправки запроса!\nнет связи\nDish_Cli\nSendCommand\nКод: 10053"_s;
    // Empty fields keep their lines, which is why three line breaks stand between the message and
    // the code.
    QTest::newRow("notice with empty source and procedure")
        << u"Необходимо выбрать группу!"_s << QString() << QString() << 0
        << u"Необходимо выбрать группу!\n\n\nКод: 0"_s;
    QTest::newRow("negative code") << u"m"_s << u"s"_s << u"p"_s << -1 << u"m\ns\np\nКод: -1"_s;
}

void TestHelpers::showError()
{
    QFETCH(QString, message);
    QFETCH(QString, source);
    QFETCH(QString, procedure);
    QFETCH(int, code);
    QFETCH(QString, text);

    ScriptedPrompter prompter;
    ::showError(prompter, message, source, procedure, code);
    // A failed QCOMPARE leaves the function, so front() below is never reached with an empty list.
    QCOMPARE(prompter.boxes.size(), 1);
    const ScriptedPrompter::Box box = prompter.boxes.front();
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    QCOMPARE(box, (ScriptedPrompter::Box{text, u"Кводима"_s, BoxIcon::Critical, BoxButtons::Ok}));
    // The text can also be had without a prompter, and it must match what the box showed.
    QCOMPARE(errorBoxText(message, source, procedure, code), text);
}

void TestHelpers::serverLogLines()
{
    ServerLog log;
    // The spy records only signals sent after it is connected, so it has to exist before the first
    // addLine().
    QSignalSpy appended(&log, &ServerLog::appended);
    QCOMPARE(log.text(), u"Лог сервера:\n"_s);

    log.addLine(u"Подключислись к серверу!"_s);
    // The heading ends in a line break and each added line brings one in front of it, hence the
    // empty line below the heading.
    QCOMPARE(log.text(), u"Лог сервера:\n\nПодключислись к серверу!"_s);
    QCOMPARE(log.text().split(u"\n"_s),
             (QStringList{u"Лог сервера:"_s, QString(), u"Подключислись к серверу!"_s}));

    log.addLine(u"Неизвестная команда сервера: $X"_s);
    QCOMPARE(log.text(), u"Лог сервера:\n\nПодключислись к серверу!\n"
                         u"Неизвестная команда сервера: $X"_s);

    QCOMPARE(appended.size(), 2);
    // The signal carries just the new piece with its leading line break. The heading followed by
    // both pieces gives exactly text().
    QCOMPARE(appended[0][0].toString(), u"\nПодключислись к серверу!"_s);
    QCOMPARE(appended[1][0].toString(), u"\nНеизвестная команда сервера: $X"_s);
}

void TestHelpers::selectAllText_data()
{
    QTest::addColumn<QString>("focused"); // objectName of the control with the focus
    QTest::addColumn<QString>("lineSelection");
    QTest::addColumn<QString>("plainSelection");

    QTest::newRow("text box") << u"tOut"_s << u"150/50"_s << QString();
    // QTextCursor::selectedText() gives a paragraph break as U+2029, not as \n.
    QTest::newRow("multi-line text box") << u"lStatus"_s << QString() << u"a\u2029b"_s;
    QTest::newRow("list box") << u"lDishes"_s << QString() << QString();
    QTest::newRow("button") << u"cAdd"_s << QString() << QString();
    // An empty name leaves the window hidden, so the helper is called with the null pointer that
    // focusWidget() gives when no window is active.
    QTest::newRow("no active window") << QString() << QString() << QString();
}

void TestHelpers::selectAllText()
{
    QFETCH(QString, focused);
    QFETCH(QString, lineSelection);
    QFETCH(QString, plainSelection);

    // The window lives on the stack and becomes the parent of the controls when the layout takes
    // them, so they are freed with it at the end of each row.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* weightBox = new QLineEdit(u"150/50"_s);
    weightBox->setObjectName(u"tOut"_s);
    auto* logBox = new QPlainTextEdit(u"a\nb"_s);
    logBox->setObjectName(u"lStatus"_s);
    auto* dishList = new QListWidget;
    dishList->setObjectName(u"lDishes"_s);
    dishList->addItems({u"Борщ"_s, u"Щи"_s});
    auto* addButton = new QPushButton(u"&Добавить"_s);
    addButton->setObjectName(u"cAdd"_s);
    for (QWidget* w : {static_cast<QWidget*>(weightBox), static_cast<QWidget*>(logBox),
                       static_cast<QWidget*>(dishList), static_cast<QWidget*>(addButton)})
        layout->addWidget(w);

    if (!focused.isEmpty()) {
        window.show();
        // Activation comes from the window system some time after show(), and a control becomes
        // the application's focus widget only in an active window.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Found by objectName, so the names in the table must match those set above.
        QWidget* target = window.findChild<QWidget*>(focused);
        target->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), target);
    }
    // Set after the focus change, so that anything focusing does to the cursor or the current row
    // is overwritten before the helper runs.
    dishList->setCurrentRow(1);
    weightBox->setCursorPosition(2);
    // With nothing selected beforehand, a selection found after the call can only be the helper's
    // work.
    QVERIFY(!weightBox->hasSelectedText());
    QVERIFY(!logBox->textCursor().hasSelection());

    ::selectAllText(QApplication::focusWidget());

    QCOMPARE(weightBox->selectedText(), lineSelection);
    QCOMPARE(logBox->textCursor().selectedText(), plainSelection);
    // Selecting all moves the cursor to the end, so its position is checked only in rows where
    // this box must stay untouched.
    if (lineSelection.isEmpty())
        QCOMPARE(weightBox->cursorPosition(), 2);
    // The list keeps its single selected row even when it has the focus itself.
    QCOMPARE(dishList->currentRow(), 1);
    QCOMPARE(dishList->selectedItems().size(), 1);
}

void TestHelpers::serverLogKeepsItsLastLines()
{
    ServerLog log;
    // The heading, the empty line and kMaxLines + 5 numbers make kMaxLines + 7 lines. Seven are
    // dropped, the last of them being 4, so the numbers 5 to kMaxLines + 4 remain.
    for (int i = 0; i < ServerLog::kMaxLines + 5; ++i)
        log.addLine(QString::number(i));
    const QStringList lines = log.text().split(u"\n"_s);
    QCOMPARE(lines.size(), ServerLog::kMaxLines);
    // The heading and the empty line went first, then the oldest lines.
    QCOMPARE(lines.front(), u"5"_s);
    QCOMPARE(lines.back(), QString::number(ServerLog::kMaxLines + 4));
}

void TestHelpers::serverLogCapsALongLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("logged");

    const QString atLimit = QString(ServerLog::kMaxLineLength, u'я');
    QTest::newRow("at the limit") << atLimit << atLimit;
    // The number in the suffix is the length of the whole line, not of the part cut off.
    QTest::newRow("one past") << atLimit + u'!'
                              << atLimit + u"… (%1 знаков)"_s.arg(ServerLog::kMaxLineLength + 1);
    const QString million = u"Неизвестная команда сервера: "_s + QString(1000000, u'x');
    QTest::newRow("a million") << million
                               << million.left(ServerLog::kMaxLineLength) +
                                      u"… (%1 знаков)"_s.arg(million.size());
    // A character outside the basic plane across the cut is not split in half.
    const QString astral = QString(ServerLog::kMaxLineLength - 1, u'a') + u"😀😀"_s;
    // The text has kMaxLineLength - 1 letters and two characters of two UTF-16 units each,
    // kMaxLineLength + 3 units in all. A cut at the limit would fall between the halves of the
    // first pair, so it moves back by one unit.
    QTest::newRow("surrogate pair across the cut")
        << astral
        << QString(ServerLog::kMaxLineLength - 1, u'a') +
               u"… (%1 знаков)"_s.arg(ServerLog::kMaxLineLength + 3);
}

void TestHelpers::serverLogCapsALongLine()
{
    QFETCH(QString, line);
    QFETCH(QString, logged);
    ServerLog log;
    QSignalSpy appended(&log, &ServerLog::appended);
    log.addLine(line);
    // A second line shows that the shortened one still ends properly and that the cap does not
    // carry over.
    log.addLine(u"следующая"_s);
    QCOMPARE(log.text(), u"Лог сервера:\n\n"_s + logged + u"\nследующая"_s);
    QCOMPARE(appended.size(), 2);
    QCOMPARE(appended[0][0].toString(), u"\n"_s + logged);

    // Given as a head and the rest, split anywhere (across the cut too), the line logs the same.
    for (const qsizetype split : {qsizetype(0), qsizetype(1), ServerLog::kMaxLineLength - 1,
                                  ServerLog::kMaxLineLength, line.size()}) {
        // first() and sliced() need an offset inside the view, so a row shorter than the limit
        // would skip the later splits.
        if (split > line.size())
            continue;
        ServerLog parts;
        // The cap and the length in the suffix apply to both pieces taken together, so the place
        // of the split must not show.
        parts.addLine(QStringView(line).first(split), QStringView(line).sliced(split));
        QCOMPARE(parts.text(), u"Лог сервера:\n\n"_s + logged);
    }
}

QTEST_MAIN(TestHelpers)
#include "tst_helpers.moc"
