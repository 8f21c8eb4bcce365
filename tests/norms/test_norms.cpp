/*
 * Feeds hand-built text tables to the norms functions and compares what they return. Two small
 * helpers build the payload, readNormTable parses it, and the table then goes to the function
 * under test along with the chosen KFA, age or gender boxes. A short record is an error only when
 * a lookup needs a field it lacks, so many rows place a broken record before, at or after the
 * match. Keys are compared as text, and energy uses a comma as its decimal sign.
 */
#include "NormTable.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// One norm record: an unread id, the group's label, KFA, age band and energy.
QString rec(const QString& kfa, const QString& age, const QString& energy = u"2450"_s,
            const QString& label = u"Группа I"_s)
{
    // KFA is the third field, age the fourth and energy the fifth. A hand-written record with
    // three fields therefore has a KFA but no age, and one with four has no energy; the rows for
    // short records rely on these positions.
    return u"7<Sc>"_s + label + u"<Sc>"_s + kfa + u"<Sc>"_s + age + u"<Sc>"_s + energy;
}

QString payloadOf(const QStringList& records)
{
    // The separator goes between records and not after the last one. A row that needs a trailing
    // empty record appends one more separator or passes an empty string as the last record.
    return records.join(u"<Str>"_s);
}

} // namespace

// Qt Test pairs a slot with the one of the same name plus _data and runs it once per row;
// longTable has no such partner and runs once.
class TestNorms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void kfaValues_data();
    void kfaValues();
    void ages_data();
    void ages();
    void lookup_data();
    void lookup();
    void genderWord_data();
    void genderWord();
    void requests_data();
    void requests();
    void longTable();
};

void TestNorms::kfaValues_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QStringList>("entries");
    // unchanged is expected for the empty table alone, failed when the reader meets a record too
    // short to hold a KFA. Entries read before that point stay in the list.
    QTest::addColumn<bool>("unchanged");
    QTest::addColumn<bool>("failed");

    // 1,4 occurs twice but is listed once, at its first place: 1,4 1,6 1,4 1,9 gives 1,4 1,6 1,9.
    QTest::newRow("distinct in order of first appearance")
        << payloadOf({rec(u"1,4"_s, u"18-29"_s), rec(u"1,6"_s, u"18-29"_s),
                      rec(u"1,4"_s, u"30-39"_s), rec(u"1,9"_s, u"18-29"_s)})
        << QStringList{u"1,4"_s, u"1,6"_s, u"1,9"_s} << false << false;
    // As numbers 1,4 and 1,40 are equal; as text they are two keys.
    QTest::newRow("keys by exact text")
        << payloadOf({rec(u"1,4"_s, u"a"_s), rec(u"1,40"_s, u"a"_s)})
        << QStringList{u"1,4"_s, u"1,40"_s} << false << false;
    QTest::newRow("empty table") << QString() << QStringList{} << true << false;
    // The extra separator yields a third, empty record. It has no KFA, so the read fails after
    // both good values were collected.
    QTest::newRow("trailing empty record")
        << payloadOf({rec(u"1,4"_s, u"a"_s), rec(u"1,6"_s, u"a"_s)}) + u"<Str>"_s
        << QStringList{u"1,4"_s, u"1,6"_s} << false << true;
    // The middle record ends at its second field. Reading stops there, so 1,9 behind it does not
    // appear although its own record is whole.
    QTest::newRow("short record stops the reader")
        << payloadOf({rec(u"1,4"_s, u"a"_s), u"7<Sc>Группа"_s, rec(u"1,9"_s, u"a"_s)})
        << QStringList{u"1,4"_s} << false << true;
    QTest::newRow("KFA alone is enough here")
        << payloadOf({u"7<Sc>Группа<Sc>1,4"_s}) << QStringList{u"1,4"_s} << false << false;
}

void TestNorms::kfaValues()
{
    QFETCH(QString, payload);
    const norms::NormTable table = norms::readNormTable(payload);
    QFETCH(QStringList, entries);
    QFETCH(bool, unchanged);
    QFETCH(bool, failed);

    const norms::NormList list = norms::kfaValues(table);
    QCOMPARE(list.entries, entries);
    QCOMPARE(list.unchanged, unchanged);
    QCOMPARE(list.failed, failed);
    // A failed read keeps the entries it found but must not select one of them.
    QCOMPARE(list.selectFirst(), !unchanged && !failed && !entries.isEmpty());
}

void TestNorms::ages_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("kfa");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<bool>("selectFirst");

    const QString norm = payloadOf({rec(u"1,4"_s, u"18-29"_s), rec(u"1,6"_s, u"18-29"_s),
                                    rec(u"1,4"_s, u"30-39"_s), rec(u"1,4"_s, u"18-29"_s)});
    // Two records share KFA 1,4 and age 18-29. Unlike the KFA list, the age list keeps both.
    QTest::newRow("ages of one KFA, repeats kept")
        << norm << u"1,4"_s << QStringList{u"18-29"_s, u"30-39"_s, u"18-29"_s} << false << true;
    QTest::newRow("no selected KFA") << norm << QString() << QStringList{} << false << false;
    QTest::newRow("unknown KFA") << norm << u"2,2"_s << QStringList{} << false << false;
    QTest::newRow("empty table") << QString() << u"1,4"_s << QStringList{} << false << false;
    // The second record matches by KFA but has no fourth field, so the one age before it is
    // returned and the age behind it is not reached.
    QTest::newRow("matching record without an age")
        << payloadOf({rec(u"1,4"_s, u"18-29"_s), u"7<Sc>Группа<Sc>1,4"_s, rec(u"1,4"_s, u"a"_s)})
        << u"1,4"_s << QStringList{u"18-29"_s} << true << false;
    // The short record has KFA 1,6. An age is read after the KFA has matched, so its absence goes
    // unnoticed here.
    QTest::newRow("other KFA without an age is not read")
        << payloadOf({u"7<Sc>Группа<Sc>1,6"_s, rec(u"1,4"_s, u"18-29"_s)}) << u"1,4"_s
        << QStringList{u"18-29"_s} << false << true;
    // A record's KFA has to be read before it can be compared, so the empty last record fails the
    // call even though three matches came before it.
    QTest::newRow("trailing empty record")
        << norm + u"<Str>"_s << u"1,4"_s << QStringList{u"18-29"_s, u"30-39"_s, u"18-29"_s} << true
        << false;
}

void TestNorms::ages()
{
    QFETCH(QString, payload);
    const norms::NormTable table = norms::readNormTable(payload);
    QFETCH(QString, kfa);
    QFETCH(QStringList, entries);
    QFETCH(bool, failed);
    QFETCH(bool, selectFirst);

    const norms::NormList list = norms::ages(table, kfa);
    // unchanged depends on the table being empty and not on the KFA, so it needs no column: an
    // empty or unknown KFA still gives a new, empty list.
    QCOMPARE(list.unchanged, payload.isEmpty());
    QCOMPARE(list.entries, entries);
    QCOMPARE(list.failed, failed);
    QCOMPARE(list.selectFirst(), selectFirst);
}

// Group text (men's box checked) and energy need of the record chosen by KFA and age.
void TestNorms::lookup_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("kfa");
    QTest::addColumn<QString>("age");
    QTest::addColumn<QString>("group");
    QTest::addColumn<double>("kcal");
    // One column serves both functions, since groupText and energyNeed must fail on the same
    // records. Without a match the text is the gender word alone and the energy is 0.
    QTest::addColumn<bool>("failed");

    const QString men = u"Мужчины "_s;
    const QString norm =
        payloadOf({rec(u"1,4"_s, u"18-29"_s, u"2450"_s), rec(u"1,4"_s, u"30-39"_s, u"2300,5"_s),
                   rec(u"1,6"_s, u"18-29"_s, u"2800"_s, u"Группа II"_s)});
    QTest::newRow("match") << norm << u"1,6"_s << u"18-29"_s
                           << men + u"Группа II (1,6), 18-29 лет (2800 ккал)"_s << 2800.0 << false;
    // The text repeats 2300,5 as it was sent, while the number is parsed with the comma as decimal
    // sign and gives 2300.5.
    QTest::newRow("decimal energy")
        << norm << u"1,4"_s << u"30-39"_s << men + u"Группа I (1,4), 30-39 лет (2300,5 ккал)"_s
        << 2300.5 << false;
    QTest::newRow("no match") << norm << u"1,6"_s << u"30-39"_s << men << 0.0 << false;
    QTest::newRow("nothing selected") << norm << QString() << QString() << men << 0.0 << false;
    QTest::newRow("keys are exact") << norm << u"1,4"_s << u"18-29 "_s << men << 0.0 << false;
    QTest::newRow("empty table") << QString() << u"1,4"_s << u"18-29"_s << men << 0.0 << false;
    QTest::newRow("first of two matches")
        << payloadOf({rec(u"1,4"_s, u"18-29"_s, u"2450"_s), rec(u"1,4"_s, u"18-29"_s, u"9999"_s)})
        << u"1,4"_s << u"18-29"_s << men + u"Группа I (1,4), 18-29 лет (2450 ккал)"_s << 2450.0
        << false;
    // An empty field is still a field: the record counts as read, the text shows nothing before
    // the unit and the number is 0.
    QTest::newRow("empty energy") << payloadOf({rec(u"1,4"_s, u"18-29"_s, QString())}) << u"1,4"_s
                                  << u"18-29"_s << men + u"Группа I (1,4), 18-29 лет ( ккал)"_s
                                  << 0.0 << false;
    QTest::newRow("energy not a number shown as sent")
        << payloadOf({rec(u"1,4"_s, u"18-29"_s, u"н/д"_s)}) << u"1,4"_s << u"18-29"_s
        << men + u"Группа I (1,4), 18-29 лет (н/д ккал)"_s << 0.0 << false;
    QTest::newRow("energy with a point is not a number")
        << payloadOf({rec(u"1,4"_s, u"18-29"_s, u"2450.5"_s)}) << u"1,4"_s << u"18-29"_s
        << men + u"Группа I (1,4), 18-29 лет (2450.5 ккал)"_s << 0.0 << false;
    // The short record has KFA 1,6 and the search is for 1,4, yet the lookup fails, because it
    // needs the age of a record it passes over. ages() differs here: it skips such a record.
    QTest::newRow("record before the match lacks its age")
        << payloadOf({u"7<Sc>Группа<Sc>1,6"_s, rec(u"1,4"_s, u"18-29"_s)}) << u"1,4"_s << u"18-29"_s
        << men << 0.0 << true;
    QTest::newRow("match lacks its energy") << payloadOf({u"7<Sc>Группа I<Sc>1,4<Sc>18-29"_s})
                                            << u"1,4"_s << u"18-29"_s << men << 0.0 << true;
    QTest::newRow("broken record after the match is not read")
        << payloadOf({rec(u"1,4"_s, u"18-29"_s), QString()}) << u"1,4"_s << u"18-29"_s
        << men + u"Группа I (1,4), 18-29 лет (2450 ккал)"_s << 2450.0 << false;
    // With no match the search runs to the end and meets the empty record, which turns a plain
    // miss into a failure.
    QTest::newRow("no match before a trailing empty record")
        << norm + u"<Str>"_s << u"2,2"_s << u"18-29"_s << men << 0.0 << true;
}

void TestNorms::lookup()
{
    QFETCH(QString, payload);
    const norms::NormTable table = norms::readNormTable(payload);
    QFETCH(QString, kfa);
    QFETCH(QString, age);
    QFETCH(QString, group);
    QFETCH(double, kcal);
    QFETCH(bool, failed);

    const norms::GroupText text = norms::groupText(table, true, false, kfa, age);
    QCOMPARE(text.text, group);
    QCOMPARE(text.failed, failed);
    const norms::EnergyNeed energy = norms::energyNeed(table, kfa, age);
    QCOMPARE(energy.kcal, kcal);
    QCOMPARE(energy.failed, failed);
}

void TestNorms::genderWord_data()
{
    QTest::addColumn<bool>("man");
    QTest::addColumn<bool>("girl");
    QTest::addColumn<QString>("word");

    // The word carries its own trailing space, so the group text can follow directly.
    QTest::newRow("men") << true << false << u"Мужчины "_s;
    QTest::newRow("women") << false << true << u"Женщины "_s;
    QTest::newRow("both: women win") << true << true << u"Женщины "_s;
    QTest::newRow("neither") << false << false << QString();
}

void TestNorms::genderWord()
{
    QFETCH(bool, man);
    QFETCH(bool, girl);
    QFETCH(QString, word);

    const norms::NormTable norm = norms::readNormTable(rec(u"1,4"_s, u"18-29"_s));
    // The word must not depend on the lookup, so it is checked with a match, with an unknown KFA
    // and with a default-built table.
    QCOMPARE(norms::groupText(norm, man, girl, u"1,4"_s, u"18-29"_s).text,
             word + u"Группа I (1,4), 18-29 лет (2450 ккал)"_s);
    QCOMPARE(norms::groupText(norm, man, girl, u"1,9"_s, u"18-29"_s).text, word);
    QCOMPARE(norms::groupText(norms::NormTable(), man, girl, u"1,4"_s, u"18-29"_s).text, word);
}

void TestNorms::requests_data()
{
    QTest::addColumn<bool>("man");
    QTest::addColumn<bool>("girl");
    QTest::addColumn<QStringList>("sent"); // command, then its gender

    const QStringList men{u"$Get_Man_Norm"_s, u"men"_s};
    const QStringList women{u"$Get_Girl_Norm"_s, u"women"_s};
    QTest::newRow("men") << true << false << men;
    QTest::newRow("women") << false << true << women;
    // With both boxes checked both requests go out, whereas the group text then shows the women's
    // word alone.
    QTest::newRow("both, men first") << true << true << men + women;
    QTest::newRow("neither") << false << false << QStringList{};
}

void TestNorms::requests()
{
    QFETCH(bool, man);
    QFETCH(bool, girl);
    QFETCH(QStringList, sent);

    QStringList got;
    for (const norms::NormRequest& r : norms::normRequests(man, girl))
        got << r.command << (r.gender == norms::Gender::Men ? u"men"_s : u"women"_s);
    QCOMPARE(got, sent);
}

// 200,000 records: 100,000 distinct KFA values, each with two age bands.
void TestNorms::longTable()
{
    // Large enough to expose quadratic work: checking each record against a plain list of the
    // values found so far would take about ten billion string comparisons.
    constexpr int kValues = 100000;
    QStringList records;
    QStringList kfa;
    for (int i = 0; i < kValues; ++i) {
        kfa.append(QString::number(i) + u",5"_s);
        records.append(rec(kfa.last(), u"18-29"_s, QString::number(i)));
        records.append(rec(kfa.last(), u"30-39"_s));
    }
    const norms::NormTable table = norms::readNormTable(payloadOf(records));
    QCOMPARE(table.records.size(), 2 * kValues);

    const norms::NormList values = norms::kfaValues(table);
    QCOMPARE(values.entries, kfa);
    QVERIFY(values.selectFirst());
    // The last KFA is 99999,5 and its two records end the table, so a search from the front passes
    // nearly all the others. The energy of its first band is the loop index, 99999, which is
    // kValues - 1.
    const QString last = kfa.last();
    QCOMPARE(norms::ages(table, last).entries, (QStringList{u"18-29"_s, u"30-39"_s}));
    QCOMPARE(norms::energyNeed(table, last, u"18-29"_s).kcal, double(kValues - 1));
    QCOMPARE(norms::groupText(table, true, false, last, u"30-39"_s).text,
             u"Мужчины Группа I ("_s + last + u"), 30-39 лет (2450 ккал)"_s);
}

// The class is declared in a source file, so the moc output with its meta-object has to be
// included here, below the declaration.
QTEST_MAIN(TestNorms)
#include "test_norms.moc"
