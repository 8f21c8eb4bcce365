#pragma once

// What the calculation window benchmarks share: the program as main() builds it, connected to a
// peer on 127.0.0.1, its calculation window created and shown by the server's messages; a plain
// list window of the same size and font for the floors; dish names; the event loop run to idle;
// and the process's resident memory.

#include "CalculationWindow.h"
#include "ClientProgram.h"
#include "LoopbackPeer.h"
#include "PrinterAccess.h"
#include "Prompter.h"
#include "ServerCommands.h"
#include "ServerLog.h"
#include "Settings.h"
#include "TextList.h"

#include <QLineEdit>
#include <QListView>
#include <QSettings>
#include <QStringListModel>
#include <QTemporaryDir>

#include <QTcpSocket>

#include <array>
#include <functional>
#include <optional>

// The first and the last dish hold the search texts the key benchmarks type: "Щ" is in both,
// "Щи" in the last alone, so each search walks the whole list.
QString dishesMessage(int count);
QStringList dishNames(int count);
inline const QString kFirstLetter = QStringLiteral("Щ");
inline const QString kFirstTwo = QStringLiteral("Щи");

// Runs the event loop until nothing is left to do: posted events (layout, update requests,
// the socket's writes), timers due now and the paint they cause.
void settle();

// Runs the event loop, waking at every event, until pred holds; false after timeoutMs. Unlike
// the tests' waitUntil it never sleeps, so the time it ends at is the time pred came true.
bool spinUntil(const std::function<bool()>& pred, int timeoutMs = 30000);

// A message in Windows-1251 with its terminator, as the server sends it.
QByteArray onTheWire(const QString& message);

// The floors' receiving end, in plain Qt: a QTcpSocket connected to a peer of its own on
// 127.0.0.1, whatever arrives decoded through a 256-entry table into one text, each message cut
// off at the terminator and handed on.
class FloorLink : public QObject {
public:
    LoopbackPeer peer;
    QTcpSocket socket;
    std::function<void(QStringView message)> onMessage;
    // When set, each read's bytes go here as they came, undecoded, instead of to onMessage.
    std::function<void(QByteArrayView bytes)> onBytes;
    // After each read's messages have gone to onMessage.
    std::function<void()> onReadDone;

    FloorLink();
    bool connected() const { return m_connected; }

private:
    void read();

    std::array<char16_t, 256> m_table{};
    QString m_buffer;
    qsizetype m_scan = 0;
    bool m_connected = false;
};

// Counts the paint events a widget gets, so a benchmark can prove it timed a repaint.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& widget);
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class CountingPrompter final : public Prompter {
public:
    int boxes = 0;
    BoxAnswer message(const QString&, const QString&, BoxIcon, BoxButtons) override;
    std::optional<QString> input(const QString&, const QString&) override;
};

// The program with its calculation window shown, a base chosen and the given dishes listed.
struct RealScene {
    QTemporaryDir dir;
    QSettings qsettings{dir.filePath(QStringLiteral("bench.ini")), QSettings::IniFormat};
    Settings store{qsettings};
    CountingPrompter prompter;
    PrinterAccess printers{dir.path()};
    ClientProgram program{prompter, store, printers};
    LoopbackPeer peer;

    // Empty when the program could not be brought to that state.
    QString failure;

    explicit RealScene(int dishes);
    void dispatch(const QString& message);
    ServerLog& log();
    CalculationWindow& window() { return *program.host().calculationWindow(); }
    TextList& list() { return *window().dishesList(); }
    // Gives the dish list the focus, as a click into it does; false if it does not get it.
    bool focusList();
};

// The floor's window: one list view over a string list model, the size, place and font of the
// calculation window's dish list, shown.
struct FloorScene {
    QWidget window;
    QListView* view = new QListView(&window);
    QStringListModel* model = new QStringListModel(view);

    explicit FloorScene(RealScene& like);
};

// Resident memory of the process, in bytes.
struct Resident {
    qint64 now = 0;
    qint64 peak = 0;
};
Resident resident();
// Gives the free heap back to the system and starts the peak afresh from what is resident now,
// so the next peak is what the following work adds.
void restartPeak();

// What a list of texts holds: the list's array and each text's header and characters.
qint64 heldBytes(const QStringList& texts);
