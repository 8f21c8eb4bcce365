// The receive path through the real program beside floors measured in the same run over the same
// bytes. The program is the one main() builds, connected to a peer on 127.0.0.1, its calculation
// and connection windows shown offscreen. The first two cases hand the bytes to the program's
// receive loop (Receiver::receive, the call every socket arrival makes with the bytes read) in
// 1460-byte segments, so the time is the program's own and not the loopback's; its messages go
// to the program's dispatcher, handlers, windows and server log, and the event loop is run to
// idle afterwards, so the log box and the windows are laid out and painted. The third case is
// the whole way over the socket: how soon the window answers the message after a 16 MiB one,
// and how much memory that one costs.

#include "BenchScene.h"
#include "Codec1251.h"
#include "ConnectionWindow.h"
#include "FastestRunReporter.h"
#include "Framer.h"
#include "Receiver.h"
#include "ServerLog.h"
#include "SocketComponent.h"
#include "TextViews.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QTcpSocket>
#include <QTextBlock>

#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr qsizetype kSegment = 1460;
constexpr qsizetype kMiB = 1024 * 1024;
const QString kUnknownHead = QStringLiteral("Неизвестная команда сервера: ");
const QString kCompositionLine = QStringLiteral("Получили ХС рецептуры... ");

QList<QByteArray> cut(const QByteArray& bytes, qsizetype segment)
{
    QList<QByteArray> chunks;
    for (qsizetype at = 0; at < bytes.size(); at += segment)
        chunks << bytes.mid(at, segment);
    return chunks;
}

QByteArray wire(const QString& message)
{
    return codec1251::encode(message) + codec1251::encode(kTerminator);
}

// An unknown command of the given length in characters: Cyrillic text between markers.
QString longCommand(qsizetype length)
{
    const QString piece = QStringLiteral("Первые блюда<TB>12<EB>Супы и бульоны<TB>7<EB>");
    QString message = QStringLiteral("$Журнал=");
    message.reserve(length + piece.size());
    while (message.size() < length)
        message += piece;
    message.truncate(length);
    return message;
}

// The program as BenchScene builds it, both windows shown, and a receive loop of its own over a
// socket that never connects: its bytes come through receive(), and its messages go where the
// connection window's own loop sends them (the same dispatcher, handlers and server log).
struct Program {
    RealScene scene{10};
    SocketComponent unconnected;
    Receiver receiver{unconnected, log(),
                      [this](const QString& message) { scene.dispatch(message); }};
    qsizetype logged = 0;
    QString lastLogged;

    Program()
    {
        QObject::connect(&log(), &ServerLog::appended, &receiver, [this](const QString& piece) {
            ++logged;
            lastLogged = piece.sliced(2);
        });
        connection().show();
        settle();
    }
    ServerLog& log() { return scene.program.connectionWindow().serverLog(); }
    ConnectionWindow& connection() { return scene.program.connectionWindow(); }
    QPlainTextEdit& logBox()
    {
        return *connection().findChild<QPlainTextEdit*>(QStringLiteral("lStatus"));
    }
    void receive(const QList<QByteArray>& chunks)
    {
        for (const QByteArray& chunk : chunks)
            receiver.receive(chunk);
        settle();
    }
};

Program* program = nullptr;

// One 16 MiB message

struct BigMessage {
    QList<QByteArray> chunks;
    qsizetype bytes = 0;
    QString logLine; // what the log must show for it
};

BigMessage bigMessage()
{
    // Exactly 16 MiB on the wire; the message itself stays within the limit.
    const QString message = longCommand(16 * kMiB - kTerminator.size());
    const QByteArray bytes = wire(message);
    const QString line = kUnknownHead + message;
    return {cut(bytes, kSegment), bytes.size(),
            line.left(ServerLog::kMaxLineLength) +
                QStringLiteral("… (%1 знаков)").arg(line.size())};
}

void bigReal(benchmark::State& state, const BigMessage* big)
{
    for (auto _ : state) {
        const qsizetype before = program->logged;
        program->receive(big->chunks);
        if (program->logged != before + 1 || program->lastLogged != big->logLine) {
            state.SkipWithError("the message was not logged as it should be");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * big->bytes);
}

// Each byte decoded once into one fresh string, the terminator found with memchr.
void bigFloor(benchmark::State& state, const BigMessage* big)
{
    const char middle = codec1251::encode(kTerminator)[1];
    qsizetype found = 0;
    for (auto _ : state) {
        found = 0;
        QString text;
        text.reserve(big->bytes);
        qsizetype unchecked = -1; // a middle letter at a chunk's end, its right neighbour unseen
        for (const QByteArray& chunk : big->chunks) {
            const qsizetype base = text.size();
            codec1251::decodeAppend(chunk, text);
            if (unchecked >= 0 && text[unchecked + 1] == kTerminator[2])
                ++found;
            unchecked = -1;
            const char* at = chunk.constData();
            const char* end = at + chunk.size();
            while ((at = static_cast<const char*>(std::memchr(at, middle, end - at)))) {
                const qsizetype p = base + (at - chunk.constData());
                if (p > 0 && text[p - 1] == kTerminator[0]) {
                    if (p + 1 == text.size())
                        unchecked = p;
                    else if (text[p + 1] == kTerminator[2])
                        ++found;
                }
                ++at;
            }
        }
        benchmark::DoNotOptimize(text.constData());
    }
    if (found != 1)
        state.SkipWithError("wrong number of terminators found");
    state.SetBytesProcessed(state.iterations() * big->bytes);
}

// 100,000 typical messages

constexpr int kTypicalCount = 100000;

QString compositionMessage(int variant)
{
    static const char16_t* const names[] = {u"Щи зелёные", u"Борщ", u"Каша гречневая",
                                            u"Котлета рубленая", u"Компот из сухофруктов"};
    static const char16_t* const yields[] = {u"250", u"300", u"150/50", u"100", u"200"};
    const int k = variant % 5;
    return QStringLiteral("$HSDishes=%1,%2<Sc>%3,5<Sc>%4<Sc>%5,1<Str>%6<Sc>%7")
        .arg(4 + k)
        .arg(k)
        .arg(3 + 2 * k)
        .arg(12 + 3 * k)
        .arg(1 + k)
        .arg(QStringView(names[k]), QStringView(yields[k]));
}

QString normMessage(int variant)
{
    QString message =
        variant % 2 == 0 ? QStringLiteral("$Man_Norm=") : QStringLiteral("$Girl_Norm=");
    const QString groups[] = {QStringLiteral("Группа I"), QStringLiteral("Группа II"),
                              QStringLiteral("Группа III")};
    const QString kfa[] = {QStringLiteral("1,4"), QStringLiteral("1,6"), QStringLiteral("1,9")};
    const QString ages[] = {QStringLiteral("18-29"), QStringLiteral("30-39"),
                            QStringLiteral("40-59")};
    for (int g = 0; g < 3; ++g) {
        for (int a = 0; a < 3; ++a) {
            if (g + a > 0)
                message += QStringLiteral("<Str>");
            message += QStringLiteral("%1<Sc>%2<Sc>%3<Sc>%4<Sc>%5")
                           .arg(3 * g + a)
                           .arg(groups[g], kfa[g], ages[a])
                           .arg(2450 + 150 * g - 100 * a - 350 * (variant % 2));
        }
    }
    return message;
}

QString dishesListMessage(int variant)
{
    QString message = QStringLiteral("$Dishes=");
    for (int i = 0; i < 10; ++i) {
        if (i > 0)
            message += QStringLiteral("<BL>");
        message += QStringLiteral("Блюдо из круп и зелени № %1").arg(100 * (variant % 3) + i);
    }
    return message;
}

QString unknownMessage(int n)
{
    return QStringLiteral("$Состояние=очередь %1").arg(n);
}

// The messages in turn: composition, norms, dishes, unknown.
QString typicalMessage(int n)
{
    switch (n % 4) {
    case 0:
        return compositionMessage(n / 4);
    case 1:
        return normMessage(n / 4);
    case 2:
        return dishesListMessage(n / 4);
    default:
        return unknownMessage(n);
    }
}

struct CompositionTexts {
    QString weight;
    QString caption;
};

struct Typical {
    QList<QByteArray> chunks;
    qsizetype bytes = 0;
    // The texts the window shows for each composition, read off the real window beforehand;
    // the floor sets them where the real window does.
    std::vector<CompositionTexts> compositions;
};

Typical typicalMessages()
{
    Typical typical;
    QByteArray all;
    for (int n = 0; n < kTypicalCount; ++n)
        all += wire(typicalMessage(n));
    typical.bytes = all.size();
    typical.chunks = cut(all, kSegment);
    CalculationWindow& window = program->scene.window();
    for (int k = 0; k < 5; ++k) {
        program->scene.dispatch(compositionMessage(k));
        typical.compositions.push_back(
            {window.weightBox()->text(), window.compositionLabel()->text()});
    }
    settle();
    return typical;
}

// What the windows show that the messages set.
struct Shown {
    QString weight, caption, log;
    QStringList kfa, ages, dishes;
    bool operator==(const Shown&) const = default;
};

QStringList entries(const QComboBox& box)
{
    QStringList out;
    for (int i = 0; i < box.count(); ++i)
        out << box.itemText(i);
    return out;
}

Shown shown()
{
    CalculationWindow& w = program->scene.window();
    return {
        w.weightBox()->text(),     w.compositionLabel()->text(), program->logBox().toPlainText(),
        entries(*w.activityBox()), entries(*w.ageBox()),         w.dishesList()->entries()};
}

void typicalReal(benchmark::State& state, const Typical* typical)
{
    for (auto _ : state)
        program->receive(typical->chunks);
    if (program->scene.prompter.boxes != 0)
        state.SkipWithError("a message box came up");
    state.SetItemsProcessed(state.iterations() * kTypicalCount);
    state.SetBytesProcessed(state.iterations() * typical->bytes);
}

// The floor's widget updates: the texts the handlers set, set on the same widgets with their
// handlers held off, and the log box given its last lines once.
class FloorUpdates {
public:
    explicit FloorUpdates(const Typical& typical)
        : m_typical(typical)
        , m_window(program->scene.window())
        , m_dishes(*qobject_cast<QStringListModel*>(m_window.dishesList()->model()))
    {
    }

    void handle(QStringView message, int n)
    {
        switch (n % 4) {
        case 0: {
            const auto halves = leadingFields<2>(message, u"<Str>");
            const auto description = leadingFields<2>(halves.at[1], u"<Sc>");
            const CompositionTexts& texts = m_typical.compositions[(n / 4) % 5];
            QLineEdit& weight = *m_window.weightBox();
            const QSignalBlocker blocker(&weight);
            if (weight.text() != description.at[1]) {
                weight.setText(description.at[1].toString());
                weight.setSelection(int(weight.text().size()), -int(weight.text().size()));
            }
            m_window.compositionLabel()->setText(texts.caption);
            m_window.compositionLabel()->setAccessibleDescription(texts.caption);
            addLine(kCompositionLine);
            break;
        }
        case 1: {
            QStringList kfa, ages;
            std::vector<LeadingFields<4>> records;
            forEachPiece(message, u"<Str>", [&](QStringView record) {
                records.push_back(leadingFields<4>(record, u"<Sc>"));
                const QStringView value = records.back().at[2];
                if (!kfa.contains(value))
                    kfa << value.toString();
            });
            for (const auto& record : records) {
                if (record.at[2] == kfa.front())
                    ages << record.at[3].toString();
            }
            refill(*m_window.activityBox(), kfa);
            refill(*m_window.ageBox(), ages);
            break;
        }
        case 2: {
            QStringList names;
            forEachPiece(message.sliced(8), u"<BL>",
                         [&](QStringView name) { names << name.toString(); });
            m_dishes.setStringList(names);
            break;
        }
        default:
            QString line = kUnknownHead;
            line += message;
            addLine(std::move(line));
        }
    }

    void finish()
    {
        QString text;
        for (const QString& line : m_lines) {
            if (&line != &m_lines.front())
                text += u'\n';
            text += line;
        }
        program->logBox().setPlainText(text);
        m_lines.clear();
    }

private:
    static void refill(QComboBox& box, const QStringList& texts)
    {
        const QSignalBlocker blocker(&box);
        box.clear();
        box.addItems(texts);
        box.setCurrentIndex(0);
    }
    void addLine(QString line)
    {
        m_lines.push_back(std::move(line));
        if (qsizetype(m_lines.size()) > ServerLog::kMaxLines)
            m_lines.pop_front();
    }

    const Typical& m_typical;
    CalculationWindow& m_window;
    QStringListModel& m_dishes;
    std::deque<QString> m_lines;
};

// Each message decoded and split once, its texts set on the widgets directly.
void typicalFloorRun(const Typical& typical)
{
    FloorUpdates updates(typical);
    QString text;
    int n = 0;
    for (const QByteArray& chunk : typical.chunks) {
        codec1251::decodeAppend(chunk, text);
        qsizetype start = 0;
        for (qsizetype end; (end = QStringView(text).indexOf(kTerminator, start)) >= 0;
             start = end + kTerminator.size())
            updates.handle(QStringView(text).sliced(start, end - start), n++);
        text.remove(0, start);
    }
    updates.finish();
    settle();
}

void typicalFloor(benchmark::State& state, const Typical* typical)
{
    for (auto _ : state)
        typicalFloorRun(*typical);
    state.SetItemsProcessed(state.iterations() * kTypicalCount);
    state.SetBytesProcessed(state.iterations() * typical->bytes);
}

// The long-line log, end to end over the socket

void longLine(benchmark::State& state)
{
    const qsizetype length = 16 * kMiB - kTerminator.size();
    const QString message = longCommand(length);
    const QByteArray body = codec1251::encode(message);
    const QString next = QStringLiteral("$Состояние=после длинного");
    const QByteArray rest = codec1251::encode(kTerminator) + wire(next);
    const QString nextLine = kUnknownHead + next;
    const QString longLine = QStringLiteral("… (%1 знаков)").arg(kUnknownHead.size() + length);
    LoopbackPeer& peer = program->scene.peer;
    QPlainTextEdit& box = program->logBox();
    double slowestMs = 0;
    double highestPeak = 0;
    for (auto _ : state) {
        settle();
        restartPeak();
        const qint64 before = resident().now;
        const qsizetype logged = program->logged;
        // The long message up to its terminator: all of it in the client before the clock starts.
        peer.send(body);
        if (!waitUntil([&] { return peer.client()->bytesToWrite() == 0; })) {
            state.SkipWithError("the message did not go out");
            return;
        }
        settle();
        QElapsedTimer clock;
        clock.start();
        peer.send(rest);
        while (box.document()->lastBlock().text() != nextLine && clock.elapsed() < 5000)
            QCoreApplication::processEvents();
        settle();
        const double ms = clock.nsecsElapsed() / 1e6;
        const double peak = double(resident().peak - before);
        if (program->logged != logged + 2 || !box.toPlainText().contains(longLine) ||
            box.document()->lastBlock().text() != nextLine) {
            state.SkipWithError("the messages were not logged as they should be");
            return;
        }
        slowestMs = std::max(slowestMs, ms);
        highestPeak = std::max(highestPeak, peak);
    }
    state.counters["answer_ms"] = slowestMs;
    state.counters["peak_MiB"] = highestPeak / kMiB;
    state.counters["peak_per_message"] = highestPeak / double(body.size() + rest.size());
}

void printCounter(const FastestRunReporter& reporter, const char* what, const std::string& name,
                  const std::string& counter, const char* unit, double goal)
{
    if (reporter.fastest(name, counter) <= 0)
        return;
    std::printf("  %-48s %.2f%s-%.2f%s (min-median; goal: at most %.0f%s)\n", what,
                reporter.fastest(name, counter), unit, reporter.median(name, counter), unit, goal,
                unit);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto scene = std::make_unique<Program>();
    program = scene.get();
    if (!program->scene.failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(program->scene.failure));
        return 1;
    }

    const BigMessage big = bigMessage();
    const Typical typical = typicalMessages();

    // The floor must leave the windows as the real path does.
    program->receive(typical.chunks);
    const Shown real = shown();
    typicalFloorRun(typical);
    if (!(shown() == real)) {
        std::fprintf(stderr, "the floor of the typical messages shows other texts\n");
        return 1;
    }

    const std::string bigName = "one 16 MiB message in 1460-byte chunks";
    const std::string typicalName = "100,000 typical messages in 1460-byte chunks";
    for (auto* benchmark :
         {benchmark::RegisterBenchmark(("receive/" + bigName).c_str(), bigReal, &big),
          benchmark::RegisterBenchmark(("floor/" + bigName).c_str(), bigFloor, &big),
          benchmark::RegisterBenchmark(("receive/" + typicalName).c_str(), typicalReal, &typical),
          benchmark::RegisterBenchmark(("floor/" + typicalName).c_str(), typicalFloor, &typical)})
        repeated(benchmark->Unit(benchmark::kMillisecond));
    repeated(benchmark::RegisterBenchmark("long-line log/16 MiB then one more", longLine)
                 ->Unit(benchmark::kMillisecond)
                 ->Iterations(3));

    FastestRunReporter reporter;
    if (!runBenchmarks(argc, argv, reporter))
        return 1;

    std::printf("\nReceive path against its floor, min-median:\n");
    reporter.printRatio(bigName, "receive/" + bigName, "floor/" + bigName, 1.3);
    reporter.printRatio(typicalName, "receive/" + typicalName, "floor/" + typicalName, 1.5);
    std::printf("The long-line log, over the socket:\n");
    const std::string longName = "long-line log/16 MiB then one more";
    printCounter(reporter, "the next message answered after", longName, "answer_ms", " ms", 100);
    printCounter(reporter, "peak memory over the message size", longName, "peak_per_message", "x",
                 3);
    return 0;
}
