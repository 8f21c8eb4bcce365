#include "NormTable.h"

#include <QtTest>

namespace {

// One norm record: an unread id, the group's label, KFA, age band and energy.
QString rec(const QString& kfa, const QString& age, const QString& energy = u"2450"_qs,
            const QString& label = u"Группа I"_qs) {
    return u"7<Sc>"_qs + label + u"<Sc>"_qs + kfa + u"<Sc>"_qs + age + u"<Sc>"_qs + energy;
}

QString table(const QStringList& records) {
    return records.join(u"<Str>"_qs);
}

} // namespace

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
};

void TestNorms::kfaValues_data() {
    QTest::addColumn<QString>("sNorm");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("unchanged");
    QTest::addColumn<bool>("failed");

    QTest::newRow("distinct in order of first appearance")
        << table({rec(u"1,4"_qs, u"18-29"_qs), rec(u"1,6"_qs, u"18-29"_qs),
                  rec(u"1,4"_qs, u"30-39"_qs), rec(u"1,9"_qs, u"18-29"_qs)})
        << QStringList{u"1,4"_qs, u"1,6"_qs, u"1,9"_qs} << false << false;
    QTest::newRow("keys by exact text")
        << table({rec(u"1,4"_qs, u"a"_qs), rec(u"1,40"_qs, u"a"_qs)})
        << QStringList{u"1,4"_qs, u"1,40"_qs} << false << false;
    QTest::newRow("empty table") << QString() << QStringList{} << true << false;
    QTest::newRow("trailing empty record")
        << table({rec(u"1,4"_qs, u"a"_qs), rec(u"1,6"_qs, u"a"_qs)}) + u"<Str>"_qs
        << QStringList{u"1,4"_qs, u"1,6"_qs} << false << true;
    QTest::newRow("short record stops the reader")
        << table({rec(u"1,4"_qs, u"a"_qs), u"7<Sc>Группа"_qs, rec(u"1,9"_qs, u"a"_qs)})
        << QStringList{u"1,4"_qs} << false << true;
    QTest::newRow("KFA alone is enough here")
        << table({u"7<Sc>Группа<Sc>1,4"_qs}) << QStringList{u"1,4"_qs} << false << false;
}

void TestNorms::kfaValues() {
    QFETCH(QString, sNorm);
    QFETCH(QStringList, entries);
    QFETCH(bool, unchanged);
    QFETCH(bool, failed);

    const norms::NormList list = norms::KfaValues(sNorm);
    QCOMPARE(list.entries, entries);
    QCOMPARE(list.unchanged, unchanged);
    QCOMPARE(list.failed, failed);
    QCOMPARE(list.selectFirst(), !unchanged && !failed && !entries.isEmpty());
}

void TestNorms::ages_data() {
    QTest::addColumn<QString>("sNorm");
    QTest::addColumn<QString>("kfa");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<bool>("selectFirst");

    const QString norm = table({rec(u"1,4"_qs, u"18-29"_qs), rec(u"1,6"_qs, u"18-29"_qs),
                                rec(u"1,4"_qs, u"30-39"_qs), rec(u"1,4"_qs, u"18-29"_qs)});
    QTest::newRow("ages of one KFA, repeats kept")
        << norm << u"1,4"_qs << QStringList{u"18-29"_qs, u"30-39"_qs, u"18-29"_qs} << false << true;
    QTest::newRow("no selected KFA") << norm << QString() << QStringList{} << false << false;
    QTest::newRow("unknown KFA") << norm << u"2,2"_qs << QStringList{} << false << false;
    QTest::newRow("empty table") << QString() << u"1,4"_qs << QStringList{} << false << false;
    QTest::newRow("matching record without an age")
        << table({rec(u"1,4"_qs, u"18-29"_qs), u"7<Sc>Группа<Sc>1,4"_qs, rec(u"1,4"_qs, u"a"_qs)})
        << u"1,4"_qs << QStringList{u"18-29"_qs} << true << false;
    QTest::newRow("other KFA without an age is not read")
        << table({u"7<Sc>Группа<Sc>1,6"_qs, rec(u"1,4"_qs, u"18-29"_qs)}) << u"1,4"_qs
        << QStringList{u"18-29"_qs} << false << true;
    QTest::newRow("trailing empty record")
        << norm + u"<Str>"_qs << u"1,4"_qs << QStringList{u"18-29"_qs, u"30-39"_qs, u"18-29"_qs}
        << true << false;
}

void TestNorms::ages() {
    QFETCH(QString, sNorm);
    QFETCH(QString, kfa);
    QFETCH(QStringList, entries);
    QFETCH(bool, failed);
    QFETCH(bool, selectFirst);

    const norms::NormList list = norms::Ages(sNorm, kfa);
    QCOMPARE(list.unchanged, sNorm.isEmpty());
    QCOMPARE(list.entries, entries);
    QCOMPARE(list.failed, failed);
    QCOMPARE(list.selectFirst(), selectFirst);
}

// Group text (men's box checked) and energy need of the record chosen by KFA and age.
void TestNorms::lookup_data() {
    QTest::addColumn<QString>("sNorm");
    QTest::addColumn<QString>("kfa");
    QTest::addColumn<QString>("age");
    QTest::addColumn<QString>("group");
    QTest::addColumn<double>("kcal");
    QTest::addColumn<bool>("failed");

    const QString men = u"Мужчины "_qs;
    const QString norm =
        table({rec(u"1,4"_qs, u"18-29"_qs, u"2450"_qs), rec(u"1,4"_qs, u"30-39"_qs, u"2300,5"_qs),
               rec(u"1,6"_qs, u"18-29"_qs, u"2800"_qs, u"Группа II"_qs)});
    QTest::newRow("match") << norm << u"1,6"_qs << u"18-29"_qs
                           << men + u"Группа II (1,6), 18-29 лет (2800 ккал)"_qs << 2800.0 << false;
    QTest::newRow("decimal energy")
        << norm << u"1,4"_qs << u"30-39"_qs << men + u"Группа I (1,4), 30-39 лет (2300,5 ккал)"_qs
        << 2300.5 << false;
    QTest::newRow("no match") << norm << u"1,6"_qs << u"30-39"_qs << men << 0.0 << false;
    QTest::newRow("nothing selected") << norm << QString() << QString() << men << 0.0 << false;
    QTest::newRow("keys are exact") << norm << u"1,4"_qs << u"18-29 "_qs << men << 0.0 << false;
    QTest::newRow("empty table") << QString() << u"1,4"_qs << u"18-29"_qs << men << 0.0 << false;
    QTest::newRow("first of two matches")
        << table({rec(u"1,4"_qs, u"18-29"_qs, u"2450"_qs), rec(u"1,4"_qs, u"18-29"_qs, u"9999"_qs)})
        << u"1,4"_qs << u"18-29"_qs << men + u"Группа I (1,4), 18-29 лет (2450 ккал)"_qs << 2450.0
        << false;
    QTest::newRow("empty energy") << table({rec(u"1,4"_qs, u"18-29"_qs, QString())}) << u"1,4"_qs
                                  << u"18-29"_qs << men + u"Группа I (1,4), 18-29 лет ( ккал)"_qs
                                  << 0.0 << false;
    QTest::newRow("energy not a number shown as sent")
        << table({rec(u"1,4"_qs, u"18-29"_qs, u"н/д"_qs)}) << u"1,4"_qs << u"18-29"_qs
        << men + u"Группа I (1,4), 18-29 лет (н/д ккал)"_qs << 0.0 << false;
    QTest::newRow("energy with a point is not a number")
        << table({rec(u"1,4"_qs, u"18-29"_qs, u"2450.5"_qs)}) << u"1,4"_qs << u"18-29"_qs
        << men + u"Группа I (1,4), 18-29 лет (2450.5 ккал)"_qs << 0.0 << false;
    QTest::newRow("record before the match lacks its age")
        << table({u"7<Sc>Группа<Sc>1,6"_qs, rec(u"1,4"_qs, u"18-29"_qs)}) << u"1,4"_qs
        << u"18-29"_qs << men << 0.0 << true;
    QTest::newRow("match lacks its energy") << table({u"7<Sc>Группа I<Sc>1,4<Sc>18-29"_qs})
                                            << u"1,4"_qs << u"18-29"_qs << men << 0.0 << true;
    QTest::newRow("broken record after the match is not read")
        << table({rec(u"1,4"_qs, u"18-29"_qs), QString()}) << u"1,4"_qs << u"18-29"_qs
        << men + u"Группа I (1,4), 18-29 лет (2450 ккал)"_qs << 2450.0 << false;
    QTest::newRow("no match before a trailing empty record")
        << norm + u"<Str>"_qs << u"2,2"_qs << u"18-29"_qs << men << 0.0 << true;
}

void TestNorms::lookup() {
    QFETCH(QString, sNorm);
    QFETCH(QString, kfa);
    QFETCH(QString, age);
    QFETCH(QString, group);
    QFETCH(double, kcal);
    QFETCH(bool, failed);

    const norms::GroupText text = norms::GetFullGroup(sNorm, true, false, kfa, age);
    QCOMPARE(text.text, group);
    QCOMPARE(text.failed, failed);
    const norms::FizEnergy energy = norms::GetFizEnergy(sNorm, kfa, age);
    QCOMPARE(energy.kcal, kcal);
    QCOMPARE(energy.failed, failed);
}

void TestNorms::genderWord_data() {
    QTest::addColumn<bool>("man");
    QTest::addColumn<bool>("girl");
    QTest::addColumn<QString>("word");

    QTest::newRow("men") << true << false << u"Мужчины "_qs;
    QTest::newRow("women") << false << true << u"Женщины "_qs;
    QTest::newRow("both: women win") << true << true << u"Женщины "_qs;
    QTest::newRow("neither") << false << false << QString();
}

void TestNorms::genderWord() {
    QFETCH(bool, man);
    QFETCH(bool, girl);
    QFETCH(QString, word);

    const QString norm = rec(u"1,4"_qs, u"18-29"_qs);
    QCOMPARE(norms::GetFullGroup(norm, man, girl, u"1,4"_qs, u"18-29"_qs).text,
             word + u"Группа I (1,4), 18-29 лет (2450 ккал)"_qs);
    QCOMPARE(norms::GetFullGroup(norm, man, girl, u"1,9"_qs, u"18-29"_qs).text, word);
    QCOMPARE(norms::GetFullGroup(QString(), man, girl, u"1,4"_qs, u"18-29"_qs).text, word);
}

void TestNorms::requests_data() {
    QTest::addColumn<bool>("man");
    QTest::addColumn<bool>("girl");
    QTest::addColumn<QStringList>("sent"); // command, then its log line

    const QStringList men{u"$Get_Man_Norm"_qs,
                          u"Отправили запрос на физиологические нормы для мужчин..."_qs};
    const QStringList women{u"$Get_Girl_Norm"_qs,
                            u"Отправили запрос на физиологические нормы для женщин..."_qs};
    QTest::newRow("men") << true << false << men;
    QTest::newRow("women") << false << true << women;
    QTest::newRow("both, men first") << true << true << men + women;
    QTest::newRow("neither") << false << false << QStringList{};
}

void TestNorms::requests() {
    QFETCH(bool, man);
    QFETCH(bool, girl);
    QFETCH(QStringList, sent);

    QStringList got;
    for (const norms::NormRequest& r : norms::Zapros_Fiz(man, girl))
        got << r.command << r.logLine;
    QCOMPARE(got, sent);
}

QTEST_MAIN(TestNorms)
#include "test_norms.moc"
