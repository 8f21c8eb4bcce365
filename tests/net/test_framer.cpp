/*
 * Feeds a Framer with text cut into chunks and checks the messages, drops and unfinished rest that
 * come out. Most cases go through feed(), which turns a run into a trace, either against rows
 * written by hand or against an expectation computed from the whole stream and then tried with
 * many random cuts. Chunks go in both as text and as Windows-1251 bytes, where a character is one
 * byte, so both forms are cut at the same places. The remaining cases watch state a trace can't
 * show: capacity, reuse of storage, and what dropUnfinished() leaves behind.
 */
#include "Codec1251.h"
#include "Framer.h"

#include <QRandomGenerator>
#include <QTest>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// One run's result. The trace has an entry for each message or drop, numbered by the chunk that
// brought it out; pendings has exactly one entry per chunk.
struct Fed {
    QStringList trace;    // "<chunk>:<message>", or "<chunk>:dropped"
    QStringList pendings; // the unfinished rest after each chunk
};

// Feeds the chunks one at a time, as text or as Windows-1251 bytes, taking every complete
// message after each.
Fed feed(Framer& framer, const QStringList& chunks, bool asBytes)
{
    Fed fed;
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        if (asBytes)
            framer.appendBytes(codec1251::encode(chunks[i]));
        else
            framer.append(chunks[i]);
        // Drains the framer before the next chunk, because one chunk may complete several
        // messages.
        for (;;) {
            const auto message = framer.takeMessage();
            // Drops are read after each takeMessage() and written before its message, which puts
            // them in stream order: "123456789<Ґ>ok<Ґ>" under a limit of 8 gives "dropped", then
            // "ok". It must also come before the break, since an oversized message may be reported
            // when no further message follows.
            for (qsizetype n = framer.takeDropped(); n > 0; --n)
                fed.trace << QString::number(i) + u":dropped"_s;
            if (!message)
                break;
            const QString abridged =
                message->isAbridged() ? u"abridged %1: "_s.arg(message->length) : QString();
            fed.trace << QString::number(i) + u':' + abridged + message->text;
        }
        fed.pendings << framer.pending();
    }
    return fed;
}

// The row's chunks fed as text and as bytes give the row's trace and unfinished rests.
void checkTrace(qsizetype limit)
{
    // QFETCH reads the current row by column name, so a test calling this needs columns with these
    // three names. A failed QCOMPARE returns from this helper only, so the callers do nothing
    // after the call.
    QFETCH(QStringList, chunks);
    QFETCH(QStringList, trace);
    QFETCH(QStringList, pendings);
    for (const bool asBytes : {false, true}) {
        Framer framer(limit);
        const Fed fed = feed(framer, chunks, asBytes);
        QCOMPARE(fed.trace, trace);
        QCOMPARE(fed.pendings, pendings);
    }
}

// The trace without the chunk each entry came with.
QStringList messagesOf(Fed fed)
{
    // Cuts at the first colon only, so colons in the message survive: "3:abridged 9000: U" becomes
    // "abridged 9000: U". The argument is a copy, which lets the entries be changed in place.
    for (QString& entry : fed.trace)
        entry = entry.section(u':', 1);
    return fed.trace;
}

} // namespace

class TestFramer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void framing_data();
    void framing();
    void sizeLimit_data();
    void sizeLimit();
    void anyChunkingGivesTheSameMessages_data();
    void anyChunkingGivesTheSameMessages();
    void memoryStaysBoundedWhileDropping_data();
    void memoryStaysBoundedWhileDropping();
    void dropUnfinishedKeepsCompleteMessages_data();
    void dropUnfinishedKeepsCompleteMessages();
    void longMessagesReuseOneStorage();
    void unwantedLongMessagesAreAbridged_data();
    void unwantedLongMessagesAreAbridged();
    void abridgingHoldsLittleAndEndsOnANewConnection();
};

void TestFramer::framing_data()
{
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<QStringList>("trace");
    QTest::addColumn<QStringList>("pendings");

    // An unfinished terminator is still part of the pending text, since the next chunk may turn it
    // into ordinary characters.
    QTest::newRow("terminator split after its first character")
        << QStringList{u"A<"_s, u"Ґ>"_s} << QStringList{u"1:A"_s} << QStringList{u"A<"_s, u""_s};
    QTest::newRow("terminator split after its second character")
        << QStringList{u"A<Ґ"_s, u">"_s} << QStringList{u"1:A"_s} << QStringList{u"A<Ґ"_s, u""_s};
    QTest::newRow("terminator across three chunks")
        << QStringList{u"<"_s, u"Ґ"_s, u">"_s} << QStringList{u"2:"_s}
        << QStringList{u"<"_s, u"<Ґ"_s, u""_s};
    QTest::newRow("two and a half messages in one chunk")
        << QStringList{u"A<Ґ>B<Ґ>C"_s, u"c<Ґ>"_s} << QStringList{u"0:A"_s, u"0:B"_s, u"1:Cc"_s}
        << QStringList{u"C"_s, u""_s};
    QTest::newRow("chunk ending exactly at a terminator")
        << QStringList{u"A<Ґ>"_s, u"B"_s} << QStringList{u"0:A"_s} << QStringList{u""_s, u"B"_s};
    QTest::newRow("two terminators in a row")
        << QStringList{u"A<Ґ><Ґ>B<Ґ>"_s} << QStringList{u"0:A"_s, u"0:"_s, u"0:B"_s}
        << QStringList{u""_s};
    QTest::newRow("terminator first")
        << QStringList{u"<Ґ>A<Ґ>"_s} << QStringList{u"0:"_s, u"0:A"_s} << QStringList{u""_s};
    // Four near misses: a doubled "<", a terminator begun twice, one lacking its "<", and one with
    // a small ґ or a stray character. In "<Ґ<Ґ>" the match must start again at the second "<",
    // which leaves "<Ґ" as the message.
    QTest::newRow("lookalikes are text")
        << QStringList{u"<<Ґ>"_s, u"<Ґ<Ґ>"_s, u"Ґ><Ґ>"_s, u"<ґ><Ґ?>"_s}
        << QStringList{u"0:<"_s, u"1:<Ґ"_s, u"2:Ґ>"_s}
        << QStringList{u""_s, u""_s, u""_s, u"<ґ><Ґ?>"_s};
    QTest::newRow("partial terminator that turns out to be text")
        << QStringList{u"x<"_s, u"y<Ґ"_s, u"z<Ґ>"_s} << QStringList{u"2:x<y<Ґz"_s}
        << QStringList{u"x<"_s, u"x<y<Ґ"_s, u""_s};
    QTest::newRow("empty chunks change nothing")
        << QStringList{u"A"_s, u""_s, u"<Ґ>"_s, u""_s} << QStringList{u"2:A"_s}
        << QStringList{u"A"_s, u"A"_s, u""_s, u""_s};
    QTest::newRow("Cyrillic and payload markers pass unchanged")
        << QStringList{u"$BB=Супы<TB>1<EB>Ёлки<Sc>ё<Ґ>"_s}
        << QStringList{u"0:$BB=Супы<TB>1<EB>Ёлки<Sc>ё"_s} << QStringList{u""_s};
}

void TestFramer::framing()
{
    checkTrace(Framer::kDefaultLimit);
}

void TestFramer::sizeLimit_data()
{
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<QStringList>("trace");
    QTest::addColumn<QStringList>("pendings");
    // The limit is 8 characters.

    QTest::newRow("exactly the limit is kept")
        << QStringList{u"12345678<Ґ>"_s} << QStringList{u"0:12345678"_s} << QStringList{u""_s};
    // The limit counts the message without its terminator. The pending text reaches 10 characters
    // here, yet the 8 before "<Ґ" are still within the limit.
    QTest::newRow("at the limit while its terminator arrives piece by piece")
        << QStringList{u"12345678<"_s, u"Ґ"_s, u">"_s} << QStringList{u"2:12345678"_s}
        << QStringList{u"12345678<"_s, u"12345678<Ґ"_s, u""_s};
    QTest::newRow("at the limit and unfinished")
        << QStringList{u"12345678"_s} << QStringList{} << QStringList{u"12345678"_s};
    QTest::newRow("one over in one chunk, next handled")
        << QStringList{u"123456789<Ґ>ok<Ґ>"_s} << QStringList{u"0:dropped"_s, u"0:ok"_s}
        << QStringList{u""_s};
    // The drop is reported with the chunk that passes the limit, without waiting for the
    // terminator, and the text held so far is gone from pending.
    QTest::newRow("one over and unfinished")
        << QStringList{u"123456789"_s, u"<Ґ>ok<Ґ>"_s} << QStringList{u"0:dropped"_s, u"1:ok"_s}
        << QStringList{u""_s, u""_s};
    // The lengths are 4, then 8, which is still allowed, then 12, which is dropped in chunk 2.
    // Nothing is pending from then on, not even the "<" of chunk 3, though the framer must
    // remember it to recognise the "Ґ>" that follows.
    QTest::newRow("growing past the limit over several chunks")
        << QStringList{u"1234"_s, u"5678"_s, u"9abc"_s, u"def<"_s, u"Ґ>next<Ґ>"_s}
        << QStringList{u"2:dropped"_s, u"4:next"_s}
        << QStringList{u"1234"_s, u"12345678"_s, u""_s, u""_s, u""_s};
    QTest::newRow("terminator split 1+2 while dropping")
        << QStringList{u"123456789<"_s, u"Ґ>x<Ґ>"_s} << QStringList{u"0:dropped"_s, u"1:x"_s}
        << QStringList{u""_s, u""_s};
    QTest::newRow("terminator split 2+1 while dropping")
        << QStringList{u"123456789<Ґ"_s, u">y<Ґ>"_s} << QStringList{u"0:dropped"_s, u"1:y"_s}
        << QStringList{u""_s, u""_s};
    QTest::newRow("terminator split 1+1+1 while dropping")
        << QStringList{u"123456789<"_s, u"Ґ"_s, u">z<Ґ>"_s} << QStringList{u"0:dropped"_s, u"2:z"_s}
        << QStringList{u""_s, u""_s, u""_s};
    // Matching must restart inside the skipped text as well. After "<Ґ<" comes another "<", and
    // only that one begins the terminator which ends the drop.
    QTest::newRow("lookalikes while dropping")
        << QStringList{u"123456789"_s, u"<Ґ<"_s, u"<Ґ>w<Ґ>"_s}
        << QStringList{u"0:dropped"_s, u"2:w"_s} << QStringList{u""_s, u""_s, u""_s};
    QTest::newRow("messages on both sides")
        << QStringList{u"a<Ґ>1234567890"_s, u"1234567890"_s, u"<Ґ>b<Ґ>c"_s}
        << QStringList{u"0:a"_s, u"0:dropped"_s, u"2:b"_s} << QStringList{u""_s, u""_s, u"c"_s};
    QTest::newRow("two oversized in a row")
        << QStringList{u"123456789<Ґ>123456789<Ґ>c<Ґ>"_s}
        << QStringList{u"0:dropped"_s, u"0:dropped"_s, u"0:c"_s} << QStringList{u""_s};
}

void TestFramer::sizeLimit()
{
    checkTrace(8);
}

void TestFramer::anyChunkingGivesTheSameMessages_data()
{
    QTest::addColumn<QString>("stream");
    QTest::addColumn<qsizetype>("limit");

    // With a limit of 4 the first and third messages are dropped. The empty one and ">Ґ><",
    // exactly 4 long, are kept, and so is the tail "tail<Ґ", because its last two characters may
    // be a terminator.
    const QString mixed = u"$BB=a<TB>b<Ґ><Ґ>$Mess=при<вет<Ґ<Ґ>>Ґ><<Ґ>tail<Ґ"_s;
    QTest::newRow("mixed, no limit reached") << mixed << Framer::kDefaultLimit;
    QTest::newRow("mixed, small limit") << mixed << qsizetype(4);
    // Even a limit of 0 lets empty messages through, as only a length above the limit is dropped.
    QTest::newRow("only terminators") << u"<Ґ><Ґ><Ґ>"_s << qsizetype(0);
    QTest::newRow("long unfinished tail") << u"ab<Ґ>cdefghijklm<"_s << qsizetype(5);
    // Long messages leave the buffer whole, with short ones before and after them in a chunk.
    const QString longOne = QString(Framer::kLongMessage, u'щ');
    const QString longOnes = u"a<Ґ>"_s + longOne + u"<Ґ>b<Ґ>"_s + longOne + u"z<Ґ>c<Ґ>"_s +
                             longOne + longOne + u"<Ґ>"_s + longOne + u"<Ґ>"_s + longOne;
    QTest::newRow("long ones") << longOnes << Framer::kDefaultLimit;
    // One below twice kLongMessage, so the doubled message is too long by a single character while
    // those of kLongMessage and one more still pass.
    QTest::newRow("long ones, a limit between") << longOnes << 2 * Framer::kLongMessage - 1;
}

// Whatever the chunk boundaries, the messages, drops and the rest are those of the whole text
// split at every terminator.
void TestFramer::anyChunkingGivesTheSameMessages()
{
    QFETCH(QString, stream);
    QFETCH(qsizetype, limit);

    // The expectation comes from the uncut stream: all pieces but the last had a terminator, and
    // the last is the unfinished rest.
    const QStringList pieces = stream.split(kTerminator.toString());
    QStringList expected;
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i)
        expected << (pieces[i].size() > limit ? u"dropped"_s : pieces[i]);
    QString rest = pieces.last();
    // The start of a terminator at the end doesn't count against the limit: "cdefghijklm<" has 11
    // characters that count, over its limit of 5, so it is dropped.
    const qsizetype partial = rest.endsWith(u"<Ґ"_s) ? 2 : rest.endsWith(u'<') ? 1 : 0;
    if (rest.size() - partial > limit) {
        expected << u"dropped"_s;
        rest.clear();
    }

    // A fixed seed gives the same cuts on every run, so a failure can be repeated.
    QRandomGenerator random(20240611);
    for (int round = 0; round < 300; ++round) {
        QStringList chunks;
        for (qsizetype at = 0; at < stream.size();) {
            // The upper bound is exclusive: short streams get chunks of 0 to 6 characters, long
            // ones up to about a fortieth of the stream. A 0 gives an empty chunk and the loop
            // draws again; mid() shortens a chunk that would pass the end.
            const qsizetype n = random.bounded(0, std::max<int>(7, int(stream.size() / 40)));
            chunks << stream.mid(at, n);
            at += n;
        }
        Framer framer(limit);
        QCOMPARE(messagesOf(feed(framer, chunks, round % 2 == 1)), expected);
        QCOMPARE(framer.pending(), rest);
    }
}

void TestFramer::memoryStaysBoundedWhileDropping_data()
{
    QTest::addColumn<bool>("asBytes");
    QTest::newRow("text") << false;
    QTest::newRow("Windows-1251 bytes") << true;
}

void TestFramer::memoryStaysBoundedWhileDropping()
{
    QFETCH(bool, asBytes);
    constexpr qsizetype kLimit = 1000;
    Framer framer(kLimit);
    const QString chunk(100, u'ж');
    const QByteArray bytes = codec1251::encode(chunk);
    qsizetype dropped = 0;
    for (int i = 0; i < 2000; ++i) {
        if (asBytes)
            framer.appendBytes(bytes);
        else
            framer.append(chunk);
        QVERIFY(!framer.takeMessage());
        dropped += framer.takeDropped();
        // 200000 characters arrive in all against a limit of 1000, so a buffer that kept
        // collecting would soon exceed this bound.
        QVERIFY2(framer.capacity() <= 4 * kLimit, qPrintable(QString::number(framer.capacity())));
    }
    QVERIFY(framer.isDiscarding());
    // The message is counted once, when it passes the limit, and not again for the chunks skipped
    // after that.
    QCOMPARE(dropped, 1);

    // The terminator split over two chunks still ends the dropped message.
    if (asBytes) {
        framer.appendBytes("<");
        framer.appendBytes("\xA5>after<\xA5>");
    } else {
        framer.append(u"<"_s);
        framer.append(u"Ґ>after<Ґ>"_s);
    }
    // The text is "after" alone and 5 is its full length; none of the skipped text may leak into
    // it.
    QCOMPARE(framer.takeMessage(), std::optional<FramedMessage>({u"after"_s, 5}));
    QCOMPARE(framer.takeDropped(), 0);
    QVERIFY(framer.isEmpty());
}

void TestFramer::dropUnfinishedKeepsCompleteMessages_data()
{
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<int>("taken"); // messages taken before the drop; -1: all there are
    QTest::addColumn<qsizetype>("dropped");
    QTest::addColumn<QStringList>("after"); // the messages still taken after it

    QTest::newRow("empty") << QStringList{} << 0 << qsizetype(0) << QStringList{};
    QTest::newRow("only an unfinished one")
        << QStringList{u"$BB=ha"_s} << 0 << qsizetype(6) << QStringList{};
    QTest::newRow("a partial terminator is dropped too")
        << QStringList{u"A<Ґ>B<"_s, u"Ґ"_s} << 1 << qsizetype(3) << QStringList{};
    QTest::newRow("complete ones waiting stay, in order")
        << QStringList{u"A<Ґ>B<Ґ>C<Ґ>de"_s} << 1 << qsizetype(2) << QStringList{u"B"_s, u"C"_s};
    QTest::newRow("nothing unfinished")
        << QStringList{u"A<Ґ>B<Ґ>"_s} << 0 << qsizetype(0) << QStringList{u"A"_s, u"B"_s};
    // With -1 the test takes messages until none is left, which brings the framer to the 50
    // characters over its limit of 20. Their text is gone by then, so dropUnfinished() has 0
    // characters left to report.
    QTest::newRow("an oversized one being dropped ends")
        << QStringList{u"A<Ґ>"_s + QString(50, u'x')} << -1 << qsizetype(0) << QStringList{};
}

void TestFramer::dropUnfinishedKeepsCompleteMessages()
{
    QFETCH(QStringList, chunks);
    QFETCH(int, taken);
    QFETCH(qsizetype, dropped);
    QFETCH(QStringList, after);

    Framer framer(20);
    for (const QString& chunk : chunks)
        framer.appendBytes(codec1251::encode(chunk));
    for (int i = 0; i < taken; ++i)
        QVERIFY(framer.takeMessage());
    if (taken < 0) {
        while (framer.takeMessage()) {
        }
        QVERIFY(framer.isDiscarding());
    }
    // Clears the count of oversized messages already reported; dropUnfinished() returns
    // characters, a separate figure.
    framer.takeDropped();
    QCOMPARE(framer.dropUnfinished(), dropped);
    QVERIFY(!framer.isDiscarding());

    // Shows that the next text starts a fresh message. If the unfinished part had stayed, "$BB=ha"
    // would come out joined to it as "$BB=hanext".
    framer.appendBytes("next<\xA5>");
    QStringList rest;
    while (const std::optional<FramedMessage> message = framer.takeMessage())
        rest << message->text;
    QCOMPARE(rest, after + QStringList{u"next"_s});
    QCOMPARE(framer.pending(), QString());
}

// A long message's storage serves the next long one once nobody holds the first any more; while
// it is held, the next one gets storage of its own and the held text stays as it was.
void TestFramer::longMessagesReuseOneStorage()
{
    const QByteArray first = QByteArray(4 * Framer::kLongMessage, '\xE0') + "<\xA5>";
    const QByteArray second = QByteArray(3 * Framer::kLongMessage, '\xE1') + "<\xA5>";
    // Delivers a message in pieces of at most 1460 bytes and takes it at the end. If none is
    // complete, value_or() gives an empty text, which the comparisons then report.
    const auto arrive = [](Framer& framer, const QByteArray& bytes) {
        for (qsizetype at = 0; at < bytes.size(); at += 1460)
            framer.appendBytes(bytes.mid(at, 1460));
        return framer.takeMessage().value_or(FramedMessage{}).text;
    };

    Framer framer;
    QString held = arrive(framer, first);
    // constData() doesn't detach a shared string as data() could, so the address is that of the
    // storage the framer handed out. It is only compared, never read through.
    const QChar* storage = held.constData();
    QString next = arrive(framer, second);
    QCOMPARE(held, QString(4 * Framer::kLongMessage, u'а'));
    QCOMPARE(next, QString(3 * Framer::kLongMessage, u'б'));
    QVERIFY(next.constData() != storage);

    storage = next.constData();
    // Both strings must let go before the next message arrives, since a text still held would keep
    // its storage from being used again.
    next = QString();
    held = QString();
    QVERIFY(framer.capacity() >= 3 * Framer::kLongMessage); // the spare, kept
    // A message as long as the last one fits its storage, whatever the growth steps were.
    const QString reused = arrive(framer, second);
    QCOMPARE(reused, QString(3 * Framer::kLongMessage, u'б'));
    QVERIFY(reused.constData() == storage);

    // A new connection lets the spare go.
    const qsizetype withSpare = framer.capacity();
    // Nothing is unfinished at this point, so the fall in capacity can only come from giving up
    // the spare storage.
    framer.dropUnfinished();
    QVERIFY(framer.capacity() < withSpare);
}

namespace {

// Characters kept from the start of an abridged message.
constexpr qsizetype kKeep = 100;
constexpr qsizetype kMaxChunk = 4096;

// Messages starting with "W" are wanted whole.
void abridgeUnwanted(Framer& framer)
{
    framer.abridgeLongMessages(kKeep, [](QStringView start) { return start.startsWith(u'W'); });
}

// Builds a message whose first character decides whether it is wanted. The lookalike sits in the
// middle, far beyond the first kKeep characters at the lengths used, so the expected start is
// plain filling. The length must be at least 3, or the second replacement would fall outside the
// text.
QString filled(QChar first, qsizetype length)
{
    QString text = first + QString(length - 1, u'ж');
    // A lookalike of the terminator inside must not end it.
    text[length / 2] = u'<';
    text[length / 2 + 1] = u'\u0490';
    return text;
}

} // namespace

void TestFramer::unwantedLongMessagesAreAbridged_data()
{
    QTest::addColumn<QStringList>("messages"); // the last one is left unfinished
    QTest::addColumn<qsizetype>("limit");

    const qsizetype past = Framer::kLongMessage + kMaxChunk; // abridged whatever the chunks
    // The closing empty string stands for an empty unfinished message, so the one before it still
    // gets its terminator from join().
    QTest::newRow("unwanted, wanted and short ones")
        << QStringList{u"short"_s,  filled(u'U', past),     filled(u'W', past),
                       u"$after"_s, filled(u'U', 3 * past), QString()}
        << Framer::kDefaultLimit;
    // At 3 * past against a limit of 2 * past the message is dropped although only its start would
    // be stored: the limit applies to the length that arrived.
    QTest::newRow("an unwanted one past the limit is dropped")
        << QStringList{filled(u'U', past), filled(u'U', 3 * past), u"next"_s, QString()}
        << 2 * past;
    QTest::newRow("an unfinished one keeps its start")
        << QStringList{u"a"_s, filled(u'U', past)} << Framer::kDefaultLimit;
    QTest::newRow("an unfinished one past the limit is dropped")
        << QStringList{u"a"_s, filled(u'U', 3 * past)} << 2 * past;
}

// Whatever the chunks, an unwanted long message comes as its start and its whole length, in
// its place among the others; the limit holds for it as for any.
void TestFramer::unwantedLongMessagesAreAbridged()
{
    QFETCH(QStringList, messages);
    QFETCH(qsizetype, limit);

    const QString stream = messages.join(kTerminator.toString());
    // The limit is tested first, because a message above it is also long enough to be abridged,
    // and the drop must win.
    QStringList expected;
    for (qsizetype i = 0; i + 1 < messages.size(); ++i) {
        const QString& m = messages[i];
        if (m.size() > limit)
            expected << u"dropped"_s;
        else if (m.size() >= Framer::kLongMessage && !m.startsWith(u'W'))
            expected << u"abridged %1: "_s.arg(m.size()) + m.left(kKeep);
        else
            expected << m;
    }
    // The rest follows the same order of checks but doesn't look for "W": no row leaves a wanted
    // long message unfinished.
    QString rest = messages.last();
    if (rest.size() > limit) {
        expected << u"dropped"_s;
        rest.clear();
    } else if (rest.size() >= Framer::kLongMessage) {
        rest = rest.left(kKeep);
    }

    QRandomGenerator random(20261226);
    for (int round = 0; round < 24; ++round) {
        // Random cuts, and every terminator split too: after its first, its second, or both.
        QList<qsizetype> cuts;
        // Steps run from 0 to kMaxChunk, and the first cut is at 0. A step of 0 repeats a cut and
        // so makes an empty chunk.
        for (qsizetype at = 0; at < stream.size(); at += random.bounded(0, int(kMaxChunk) + 1))
            cuts << at;
        for (qsizetype at = stream.indexOf(kTerminator); at >= 0;
             at = stream.indexOf(kTerminator, at + 1)) {
            // Rounds go in threes: remainder 0 cuts after the terminator's first character, 1
            // after its second, 2 after both. As bytes and text alternate by twos, 24 rounds give
            // each of the six combinations four times.
            if (round % 3 != 1)
                cuts << at + 1;
            if (round % 3 != 0)
                cuts << at + 2;
        }
        cuts << stream.size();
        // The terminator cuts were added after the random ones; unsorted, the differences taken
        // below could be negative, which sliced() doesn't allow.
        std::sort(cuts.begin(), cuts.end());
        QStringList chunks;
        for (qsizetype i = 0; i + 1 < cuts.size(); ++i)
            chunks << stream.sliced(cuts[i], cuts[i + 1] - cuts[i]);
        Framer framer(limit);
        abridgeUnwanted(framer);
        QCOMPARE(messagesOf(feed(framer, chunks, round % 2 == 1)), expected);
        QCOMPARE(framer.pending(), rest);
    }
}

// While an unwanted message megabytes long arrives the framer holds a few kilobytes; a new
// connection ends it and counts all its characters as dropped.
void TestFramer::abridgingHoldsLittleAndEndsOnANewConnection()
{
    const QByteArray message = "$Junk=" + QByteArray(4 * 1024 * 1024, '\xE6');
    Framer framer;
    abridgeUnwanted(framer);
    qsizetype most = 0;
    for (qsizetype at = 0; at < message.size(); at += 1460) {
        // Unlike mid(), sliced() requires the range to lie inside the data, so min() shortens the
        // last piece.
        framer.appendBytes(
            QByteArrayView(message).sliced(at, std::min<qsizetype>(1460, message.size() - at)));
        QVERIFY(!framer.takeMessage());
        most = std::max(most, framer.capacity());
    }
    QVERIFY(framer.isAbridging());
    QVERIFY2(most <= 4 * Framer::kLongMessage, qPrintable(QString::number(most)));
    // "$Junk=" takes 6 of the kKeep characters, which leaves 94 for the filling.
    QCOMPARE(framer.pending(), u"$Junk="_s + QString(kKeep - 6, u'ж'));

    // The byte count serves as the character count, one byte each: 6 + 4194304 = 4194310. The
    // figure covers what arrived, not the 100 characters still held.
    QCOMPARE(framer.dropUnfinished(), message.size());
    QVERIFY(!framer.isAbridging());
    framer.appendBytes("next<\xA5>");
    QCOMPARE(framer.takeMessage(), std::optional<FramedMessage>({u"next"_s, 4}));
    // A message ended by dropUnfinished() is reported through its return value only and doesn't
    // count among those over the limit.
    QCOMPARE(framer.takeDropped(), 0);
}

QTEST_MAIN(TestFramer)
#include "test_framer.moc"
