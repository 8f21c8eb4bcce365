// The calculation window's list paths as a user's action takes them, each beside a floor in plain
// Qt that does no less visible work, the two measured in turns in the same run:
//  - a "$Dishes=" message of 300,000 names sent by the peer over TCP on 127.0.0.1: the program's
//    socket, receive loop, decoding, dispatcher and dish list, until the filled list has painted
//    and the event loop is idle (the quick search's folded copy included), against a plain
//    QTcpSocket, a 256-entry table decode, one split, setStringList on a shown QListView of the
//    same size and font, painted;
//  - a typed search key and an arrow key after a search at 300,000 entries: a key event to the
//    focused list, the search, the selection change, the composition request written to the peer
//    and the repaint, against a case-sensitive scan of a case-folded copy of the names kept since
//    the list arrived, setCurrentIndex and the repaint;
//  - the resident memory that 300,000 names cost at their peak on the way in, against what the
//    filled list holds.
// Every timed key moves the selection across the whole list, and each round proves it painted.

#include "BenchScene.h"

#include "Interleaved.h"
#include "QuickFind.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

constexpr int kCount = 300000;
const QByteArray request = QByteArrayLiteral("$GetHSDishes=");

double elapsedMs(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// The program's scene and the floor's, built once and shared by the cases.
struct Scenes {
    RealScene real{kCount};
    std::unique_ptr<FloorScene> floor;
    FloorLink link;
    QByteArray message = onTheWire(dishesMessage(kCount));
    std::unique_ptr<PaintCounter> realPaints;
    std::unique_ptr<PaintCounter> floorPaints;

    Scenes()
    {
        if (!real.failure.isEmpty())
            return;
        floor = std::make_unique<FloorScene>(real);
        realPaints = std::make_unique<PaintCounter>(*real.list().viewport());
        floorPaints = std::make_unique<PaintCounter>(*floor->view->viewport());
        link.onMessage = [this](QStringView text) {
            QStringList names;
            for (QStringView name : QStringTokenizer(text.sliced(8), u"<BL>", Qt::KeepEmptyParts))
                names.append(name.toString());
            floor->model->setStringList(names);
        };
    }
    bool ready() const { return real.failure.isEmpty() && link.connected(); }
};

// Made on first use and let go before the application ends.
std::unique_ptr<Scenes> theScenes;

Scenes& scenes()
{
    if (!theScenes)
        theScenes = std::make_unique<Scenes>();
    return *theScenes;
}

// One arrival of the message into the program: time, or peak memory growth in MiB.
double realArrival(bool memory)
{
    Scenes& s = scenes();
    TextList& list = s.real.list();
    list.clear();
    settle();
    if (memory)
        restartPeak();
    const Resident before = resident();
    s.realPaints->paints = 0;
    QElapsedTimer clock;
    clock.start();
    s.real.peer.send(s.message);
    if (!spinUntil([&] { return list.count() == kCount && s.realPaints->paints > 0; }))
        return -1;
    settle();
    const double ms = elapsedMs(clock);
    if (s.real.prompter.boxes != 0)
        return -1;
    return memory ? double(resident().peak - before.now) / (1024.0 * 1024.0) : ms;
}

double floorArrival()
{
    Scenes& s = scenes();
    s.floor->model->setStringList({});
    settle();
    s.floorPaints->paints = 0;
    QElapsedTimer clock;
    clock.start();
    s.link.peer.send(s.message);
    if (!spinUntil(
            [&] { return s.floor->model->rowCount() == kCount && s.floorPaints->paints > 0; }))
        return -1;
    settle();
    return elapsedMs(clock);
}

// Types the second letter of the search ("Щи" after "Щ"): the search walks from the first entry
// to the last. The Backspace that takes it back is outside the time.
double typedKey()
{
    Scenes& s = scenes();
    TextList& list = s.real.list();
    s.real.peer.clearReceived();
    const int paintsBefore = s.realPaints->paints;
    const QChar second = kFirstTwo[1];
    QElapsedTimer clock;
    clock.start();
    QTest::sendKeyEvent(QTest::Click, &list, Qt::Key(second.toUpper().unicode()), QString(second),
                        Qt::NoModifier);
    settle();
    const double ms = elapsedMs(clock);
    const bool moved = list.currentRow() == kCount - 1 && s.realPaints->paints > paintsBefore &&
                       spinUntil([&] { return s.real.peer.received().contains(request); });
    QTest::keyClick(&list, Qt::Key_Backspace);
    settle();
    return moved && list.currentRow() == 0 ? ms : -1;
}

// After the search "Щ", Down goes from the first entry to the last and Up back.
double arrowKey(bool& down)
{
    Scenes& s = scenes();
    TextList& list = s.real.list();
    s.real.peer.clearReceived();
    const int paintsBefore = s.realPaints->paints;
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(&list, down ? Qt::Key_Down : Qt::Key_Up);
    settle();
    const double ms = elapsedMs(clock);
    const bool moved = list.currentRow() == (down ? kCount - 1 : 0) &&
                       s.realPaints->paints > paintsBefore &&
                       spinUntil([&] { return s.real.peer.received().contains(request); });
    down = !down;
    return moved ? ms : -1;
}

// The floor of both keys: the names case-folded once when the list arrived, into one text with
// the end of each name beside it; a key is one case-sensitive search through that text (found
// entry: the one whose range holds the match, a match running into the next name skipped; the
// search looks for the first letter and compares the rest there, the fastest way in Qt), the
// found entry made current in the plain view, painted.
struct KeyFloor {
    QString folded;
    QList<qsizetype> ends;
    bool down = true;

    KeyFloor()
    {
        Scenes& s = scenes();
        const QStringList names = dishNames(kCount);
        s.floor->model->setStringList(names);
        for (const QString& name : names) {
            folded += name.toCaseFolded();
            ends.append(folded.size());
        }
        s.floor->view->setCurrentIndex(s.floor->model->index(0));
        settle();
    }

    int rowAt(qsizetype at) const
    {
        return int(std::upper_bound(ends.cbegin(), ends.cend(), at) - ends.cbegin());
    }

    // The first row from `from` on, by step, whose name holds the needle.
    int find(const QString& needle, int from, int step) const
    {
        const qsizetype n = needle.size();
        qsizetype at = step > 0 ? (from == 0 ? 0 : ends[from - 1]) : ends[from] - n;
        while (at >= 0) {
            // The needle's first letter is looked for (vectorised forwards), the rest compared.
            at = step > 0 ? folded.indexOf(needle[0], at) : folded.lastIndexOf(needle[0], at);
            if (at < 0)
                return -1;
            if (QStringView(folded).sliced(at).left(n) != needle) {
                at += step;
                continue;
            }
            const int row = rowAt(at);
            if (at + n <= ends[row])
                return row;
            at = step > 0 ? ends[row] : ends[row] - n;
        }
        return -1;
    }

    double run(bool arrow)
    {
        Scenes& s = scenes();
        QListView& view = *s.floor->view;
        const int paintsBefore = s.floorPaints->paints;
        QElapsedTimer clock;
        clock.start();
        const QString needle = (arrow ? kFirstLetter : kFirstTwo).toCaseFolded();
        const int current = view.currentIndex().row();
        const int step = arrow && !down ? -1 : 1;
        const int found = find(needle, arrow ? current + step : 0, step);
        view.setCurrentIndex(s.floor->model->index(found));
        settle();
        const double ms = elapsedMs(clock);
        const bool ok = found == (down ? kCount - 1 : 0) && s.floorPaints->paints > paintsBefore;
        if (arrow) {
            down = !down;
        } else {
            view.setCurrentIndex(s.floor->model->index(0));
            settle();
        }
        return ok ? ms : -1;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    using interleaved::Case;
    using interleaved::Round;

    // The memory first, while the heap holds no other case's leftovers for the list to reuse.
    // Its floor is what the filled list itself holds (each name's header and characters, the
    // list's array): no way of receiving the names can keep less.
    interleaved::add(
        "memory/dishes/300000",
        Case{"peak memory of 300,000 names arriving over TCP", "MiB", 2.0, 0, {}, {}, {}}, 7,
        [] {
            return scenes().ready() ? Round([] { return realArrival(true); })
                                    : interleaved::failing();
        },
        [] {
            return Round([] {
                return double(heldBytes(scenes().real.list().entries())) / (1024.0 * 1024.0);
            });
        });
    interleaved::add(
        "dishes/tcp/300000",
        Case{"$Dishes= of 300,000 names over TCP -> painted list", "ms", 1.3, 0, {}, {}, {}}, 15,
        [] {
            return scenes().ready() ? Round([] { return realArrival(false); })
                                    : interleaved::failing();
        },
        [] { return Round(floorArrival); });

    // The keys: the list filled, focused, and "Щ" typed; the floor's folded copy made once.
    const auto keyScene = [] {
        Scenes& s = scenes();
        if (!s.ready() || s.real.list().count() != kCount || !s.real.focusList())
            return false;
        QTest::keyClick(&s.real.list(), Qt::Key_Escape);
        QTest::sendKeyEvent(QTest::Click, &s.real.list(), Qt::Key(kFirstLetter[0].unicode()),
                            kFirstLetter.toLower(), Qt::NoModifier);
        settle();
        return s.real.list().currentRow() == 0;
    };
    auto keyFloor = std::make_shared<std::unique_ptr<KeyFloor>>();
    const auto floorOf = [keyFloor](bool arrow) {
        return [keyFloor, arrow] {
            if (!*keyFloor)
                *keyFloor = std::make_unique<KeyFloor>();
            (*keyFloor)->down = true;
            return Round([keyFloor, arrow] { return (*keyFloor)->run(arrow); });
        };
    };
    interleaved::add(
        "key/typed/300000",
        Case{"a typed search key at 300,000 names -> selection, repaint", "ms", 3.0, 0, {}, {}, {}},
        9, [keyScene] { return keyScene() ? Round(typedKey) : interleaved::failing(); },
        floorOf(false));
    interleaved::add(
        "key/arrow/300000",
        Case{"an arrow key after a search at 300,000 names", "ms", 3.0, 0, {}, {}, {}}, 10,
        [keyScene] {
            auto down = std::make_shared<bool>(true);
            return keyScene() ? Round([down] { return arrowKey(*down); }) : interleaved::failing();
        },
        floorOf(true));

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    interleaved::printTable("Calculation window against its floors");
    keyFloor->reset();
    theScenes.reset();
    return 0;
}
