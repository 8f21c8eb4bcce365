/*
 * Compares the Windows-1251 codec with the C library's iconv in both directions. One loop takes
 * all 256 bytes and the other each BMP code point except the surrogates, with UTF-8 as the form in
 * which iconv gives or takes the character. Byte 0x98 is the one place where the codec is meant to
 * differ. The table then covers what the loops cannot: longer texts, characters beyond the BMP, a
 * lone surrogate and empty input.
 */
#include "Codec1251.h"

#include <QTest>

#include <iconv.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// One conversion through the C library, as an independent reference for the code page.
class Iconv {
public:
    // The target comes first and the source second, as in iconv_open().
    Iconv(const char* to, const char* from)
        : m_cd(iconv_open(to, from))
    {
    }
    ~Iconv()
    {
        if (valid())
            iconv_close(m_cd);
    }
    // The destructor closes the descriptor, so a copy would close it a second time.
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    // iconv_open() reports failure as -1 cast to the handle type, not as null.
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Nothing when the input has no mapping in the target.
    std::optional<QByteArray> convert(QByteArray in)
    {
        // Null buffers put the descriptor back in its initial state, so a failed character cannot
        // affect the next one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        // Ample for the single characters converted here. A result that did not fit would be
        // reported as having no mapping.
        char out[16];
        char* src = in.data();
        char* dst = out;
        size_t srcLeft = size_t(in.size());
        size_t dstLeft = sizeof out;
        // iconv() moves src and dst forward as it works, so after success the distance from out to
        // dst is the length of the result.
        if (iconv(m_cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1) || srcLeft != 0)
            return std::nullopt;
        return QByteArray(out, qsizetype(dst - out));
    }

private:
    iconv_t m_cd;
};

} // namespace

class TestCodec1251 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyByteDecodesAsTheCLibraryDoes();
    void everyBmpCharacterEncodesAsTheCLibraryDoes();
    void missingCharactersGoOutAsQuestionMarks_data();
    void missingCharactersGoOutAsQuestionMarks();
    void decodeAppendAddsToTheBuffer();
};

void TestCodec1251::everyByteDecodesAsTheCLibraryDoes()
{
    Iconv toUtf8("UTF-8", "CP1251");
    QVERIFY(toUtf8.valid());
    QByteArray all;
    QString expected;
    for (int b = 0; b < 256; ++b) {
        const QByteArray byte(1, char(b));
        const auto reference = toUtf8.convert(byte);
        // 0x98 is unassigned: it keeps its value as U+0098 so every byte survives a round trip.
        const QString ch = reference ? QString::fromUtf8(*reference) : QString(QChar(char16_t(b)));
        // Only 0x98 may lack a reference. A gap anywhere else would mean the library's table is
        // not the expected one.
        QVERIFY2(reference || b == 0x98, qPrintable(u"byte %1"_s.arg(b, 2, 16)));
        QCOMPARE(codec1251::decode(byte), ch);
        QCOMPARE(codec1251::encode(ch), byte);
        all += byte;
        expected += ch;
    }
    // The whole range goes through again in one call, to show that a character's result does not
    // depend on its neighbours.
    QCOMPARE(codec1251::decode(all), expected);
    QCOMPARE(codec1251::encode(expected), all);
}

void TestCodec1251::everyBmpCharacterEncodesAsTheCLibraryDoes()
{
    Iconv fromUtf8("CP1251", "UTF-8");
    QVERIFY(fromUtf8.valid());
    // The counter is wider than 16 bits because a char16_t would wrap from 0xFFFF to 0 and the
    // loop would never end.
    for (char32_t u = 0; u <= 0xFFFF; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF)
            continue; // surrogates are not characters of their own
        const QString ch{QChar(char16_t(u))};
        const auto reference = fromUtf8.convert(ch.toUtf8());
        // The library's byte if there is one, the codec's own rule for U+0098 next, and a question
        // mark for everything else.
        const QByteArray expected = reference   ? *reference
                                    : u == 0x98 ? QByteArray(1, char(0x98))
                                                : QByteArray("?");
        // An expected question mark normally means the character is missing, except for the
        // question mark itself, which the code page does have.
        if (codec1251::hasCharacter(ch[0]) != (expected != "?" || u == u'?'))
            QFAIL(qPrintable(u"U+%1: the code page is wrongly said to have it or not"_s.arg(
                uint(u), 4, 16, QChar(u'0'))));
        if (codec1251::encode(ch) != expected)
            QFAIL(qPrintable(u"U+%1 goes out as %2, expected %3"_s.arg(uint(u), 4, 16, QChar(u'0'))
                                 .arg(QString::fromLatin1(codec1251::encode(ch).toHex()),
                                      QString::fromLatin1(expected.toHex()))));
    }
}

void TestCodec1251::missingCharactersGoOutAsQuestionMarks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("Latin letter with diaeresis") << u"ä"_s << QByteArray("?");
    QTest::newRow("check mark between letters") << u"Б✓б"_s << QByteArray::fromHex("C1 3F E1");
    // The emoji takes two UTF-16 units, yet a single question mark goes out for the pair.
    QTest::newRow("a character beyond the BMP is one ?") << u"a\U0001F600b"_s << QByteArray("a?b");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?");
    QTest::newRow("terminator") << u"<Ґ>"_s << QByteArray::fromHex("3C A5 3E");
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestCodec1251::missingCharactersGoOutAsQuestionMarks()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    // Compared as spaced hex, so that a failure prints readable bytes.
    QCOMPARE(codec1251::encode(text).toHex(' '), bytes.toHex(' '));
}

void TestCodec1251::decodeAppendAddsToTheBuffer()
{
    QString buffer = u"$BB="_s;
    // The sequence <Ґ> is split over two calls with an empty one between them. Text already in the
    // buffer stays, and the pieces join without a gap.
    codec1251::decodeAppend(QByteArray::fromHex("D1 F3 EF FB 3C"), buffer);
    codec1251::decodeAppend(QByteArray(), buffer);
    codec1251::decodeAppend(QByteArray::fromHex("A5 3E"), buffer);
    QCOMPARE(buffer, u"$BB=Супы<Ґ>"_s);
}

QTEST_MAIN(TestCodec1251)
#include "test_codec1251.moc"
