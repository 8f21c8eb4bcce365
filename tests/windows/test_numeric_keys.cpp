// The numeric boxes' key rule: which characters pass, and which character a key types.
#include "NumericKeyFilter.h"

#include <QKeyEvent>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

using Typed = std::optional<uint>;
// Lets the optional travel through QVariant as a data column; an empty one means that the key
// types no character.
Q_DECLARE_METATYPE(Typed)

class TestNumericKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void isNumericKey_data();
    void isNumericKey();
    void typedCharacter_data();
    void typedCharacter();
};

void TestNumericKeys::isNumericKey_data()
{
    // Each character is tried in both modes: "wide" is the result expected with the second
    // argument true, "narrow" with it false.
    QTest::addColumn<uint>("typed");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<bool>("narrow");

    QTest::newRow("backspace") << 8u << true << true;
    QTest::newRow("enter") << 13u << true << true;
    QTest::newRow("paste") << 22u << true << true;
    // With the next row this fixes the upper end of the accepted control codes: 26 passes, 27 does
    // not.
    QTest::newRow("last control character") << 26u << true << true;
    QTest::newRow("escape") << 27u << false << false;
    QTest::newRow("blank") << uint(U' ') << false << false;
    QTest::newRow("full stop") << uint(U'.') << false << false;
    // The slash and the backslash are the only rows whose result depends on the mode.
    QTest::newRow("slash") << uint(U'/') << true << false;
    QTest::newRow("backslash") << uint(U'\\') << true << false;
    QTest::newRow("comma") << uint(U',') << true << true;
    QTest::newRow("digit 0") << uint(U'0') << true << true;
    QTest::newRow("digit 9") << uint(U'9') << true << true;
    QTest::newRow("colon after the digits") << uint(U':') << false << false;
    QTest::newRow("minus") << uint(U'-') << false << false;
    QTest::newRow("Cyrillic letter") << uint(U'А') << false << false;
    QTest::newRow("Latin small y with diaeresis") << 0xFFu << false << false;
    QTest::newRow("fullwidth digit") << 0xFF11u << false << false;
    QTest::newRow("delete") << 0x7Fu << false << false;
    // Beyond the basic plane, not a digit whose low bits it shares.
    QTest::newRow("U+10030") << 0x10030u << false << false;
}

void TestNumericKeys::isNumericKey()
{
    QFETCH(uint, typed);
    QFETCH(bool, wide);
    QFETCH(bool, narrow);
    // The leading :: is needed because the test slot of the same name hides the free function.
    QCOMPARE(::isNumericKey(char32_t(typed), true), wide);
    QCOMPARE(::isNumericKey(char32_t(typed), false), narrow);
}

void TestNumericKeys::typedCharacter_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Typed>("typed");

    const int ctrl = int(Qt::ControlModifier);
    QTest::newRow("digit") << int(Qt::Key_5) << 0 << u"5"_s << Typed(U'5');
    QTest::newRow("Cyrillic letter") << int(Qt::Key_unknown) << 0 << u"ж"_s << Typed(U'ж');
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << 0 << u"\b"_s << Typed(8);
    // DEL is 0x7F, which the "delete" row above rejects, while a plain Backspace gives 8 and
    // passes.
    QTest::newRow("Ctrl+Backspace types DEL")
        << int(Qt::Key_Backspace) << ctrl << QString() << Typed(0x7f);
    QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << QString() << Typed(27);
    // V is the 22nd letter, 0x56 - 0x40 = 22, and this code must win over the event's text "v". It
    // is the "paste" value above.
    QTest::newRow("Ctrl+V is its control code") << int(Qt::Key_V) << ctrl << u"v"_s << Typed(22);
    QTest::newRow("Ctrl+A without text") << int(Qt::Key_A) << ctrl << QString() << Typed(1);
    // The Delete key is not the DEL character: it yields no character at all.
    QTest::newRow("delete types nothing") << int(Qt::Key_Delete) << 0 << QString() << Typed();
    // Tab carries text, yet must still count as typing nothing.
    QTest::newRow("tab types nothing") << int(Qt::Key_Tab) << 0 << u"\t"_s << Typed();
    QTest::newRow("an arrow types nothing") << int(Qt::Key_Left) << 0 << QString() << Typed();
}

void TestNumericKeys::typedCharacter()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(Typed, typed);
    const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
    const std::optional<char32_t> got = ::typedCharacter(event);
    // Converts the result to the column's type so both sides compare alike; no character becomes
    // an empty Typed, distinct from a character of value 0.
    QCOMPARE(got ? Typed(uint(*got)) : Typed(), typed);
}

QTEST_MAIN(TestNumericKeys)
#include "test_numeric_keys.moc"
