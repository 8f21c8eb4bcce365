// The whole client, as main() builds it, against a scripted server on 127.0.0.1 at the sizes the
// server may really send: a dish list of 200,000 names and a message just under the 16 MiB
// limit, followed by more messages. Nothing is timed here; the benchmarks measure speed.
#include "CalculationWindow.h"
#include "Codec1251.h"
#include "Framer.h"
#include "ProgramFixture.h"
#include "ServerLog.h"
#include "TextList.h"

#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kEnd = u"<Ґ>"_s;
const QString kUnknown = u"Неизвестная команда сервера: "_s;

QStringList dishNames(int count)
{
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i)
        names << u"Блюдо № %1 из круп и зелени"_s.arg(i);
    return names;
}

// An unknown command of exactly the given length.
QString longCommand(qsizetype length)
{
    const QString piece = u"Первые блюда<TB>12<EB>Супы и бульоны<TB>7<EB>"_s;
    QString message = u"$Журнал="_s;
    message.reserve(length + piece.size());
    while (message.size() < length)
        message += piece;
    message.truncate(length);
    return message;
}

} // namespace

class TestScale : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void largeListAndLongMessage();
};

void TestScale::largeListAndLongMessage()
{
    ConnectedFixture fx;
    QVERIFY(fx.start());
    LoopbackPeer& peer = fx.peer;
    ClientProgram& program = fx.program;
    ScriptedPrompter& prompter = fx.prompter;

    peer.sendText(u"$BB=Супы<TB>1"_s + kEnd);
    QVERIFY(QTest::qWaitFor([&] { return program.host().existingWindow() != nullptr; }));
    CalculationWindow& window = *program.host().existingWindow();

    // The list, the long message and the ones after it in one stream, as a server writes them.
    const QStringList names = dishNames(200000);
    const QString longMessage = longCommand(Framer::kDefaultLimit - 1);
    QByteArray stream = codec1251::encode(u"$Dishes="_s + names.join(u"<BL>"_s) + kEnd);
    stream += codec1251::encode(longMessage + kEnd);
    QStringList probes;
    for (int i = 1; i <= 5; ++i) {
        probes << u"probe %1"_s.arg(i);
        stream += codec1251::encode(u"$Mess="_s + probes.back() + kEnd);
        stream += codec1251::encode(u"$Состояние=после %1"_s.arg(i) + kEnd);
    }
    peer.send(stream);

    QVERIFY(QTest::qWaitFor([&] { return prompter.texts().size() >= probes.size(); }, 60000));
    QTest::qWait(50);
    QCOMPARE(prompter.texts(), probes);
    QCOMPARE(window.dishesList()->count(), names.size());
    QVERIFY(window.dishesList()->entries() == names);

    // The long message's line is the capped one; each later line comes once, in order.
    const QString line = kUnknown + longMessage;
    const QString capped =
        line.left(ServerLog::kMaxLineLength) + u"… (%1 знаков)"_s.arg(line.size());
    QStringList logged = program.link().log().text().split(u"\n"_s);
    const qsizetype at = logged.indexOf(capped);
    QVERIFY(at >= 0);
    logged = logged.sliced(at + 1);
    QStringList after;
    for (int i = 1; i <= 5; ++i)
        after << kUnknown + u"$Состояние=после %1"_s.arg(i);
    QCOMPARE(logged.filter(kUnknown), after);
    QVERIFY(program.link().receiveBuffer().isEmpty());
}

QTEST_MAIN(TestScale)
#include "test_scale.moc"
