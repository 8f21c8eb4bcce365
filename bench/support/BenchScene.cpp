/*
 * Builds the dish data, the real and floor scenes and the event-loop and memory helpers that
 * benches measure with. RealScene connects the program to a local peer through its own connection
 * window, then hands the bases and dishes messages straight to the command dispatcher. FloorScene
 * copies size, place and font from a finished RealScene, so that one comes first. FloorLink is the
 * bare counterpart for receiving: it decodes by table and cuts messages in a reused buffer. For a
 * peak, restartPeak() goes before the work and resident() after it.
 */
#include "BenchScene.h"

#include "Codec1251.h"
#include "ConnectionWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QPaintEvent>
#include <QPushButton>
#include <QTimer>

#include <malloc.h>

namespace {

const QString kSeparator = QStringLiteral("<BL>");

// The first and last rows have fixed names and the others carry their number: with count 3, row 1
// ends in "№ 1". With count 1 the first row's name wins.
QString dishName(int row, int count)
{
    if (row == 0)
        return QStringLiteral("Щавель тушёный");
    if (row == count - 1)
        return QStringLiteral("Щи зелёные со сметаной");
    return QStringLiteral("Блюдо из круп и зелени № ") + QString::number(row);
}

// From "VmRSS:\t  5120 kB" it cuts the rest of the line, trims it and takes the part before the
// space, 5120. A field that is absent gives 0.
qint64 statusKilobytes(const QByteArray& status, const QByteArray& field)
{
    const qsizetype at = status.indexOf(field);
    if (at < 0)
        return 0;
    const qsizetype end = status.indexOf('\n', at);
    return status.mid(at + field.size(), end - at - field.size())
        .trimmed()
        .split(' ')
        .front()
        .toLongLong();
}

} // namespace

QString dishesMessage(int count)
{
    // Built in one piece, so no names are left freed on the heap to be reused by what is
    // measured next.
    QString message = QStringLiteral("$Dishes=");
    // 40 characters a dish are enough: a numbered name has 25 plus its digits and the separator 4,
    // so a five-digit row takes 34.
    message.reserve(qsizetype(count) * 40);
    for (int row = 0; row < count; ++row) {
        if (row > 0)
            message += kSeparator;
        message += dishName(row, count);
    }
    return message;
}

// The same names in the same order as dishesMessage() puts in its message.
QStringList dishNames(int count)
{
    QStringList names;
    names.reserve(count);
    for (int row = 0; row < count; ++row)
        names.append(dishName(row, count));
    return names;
}

namespace {

// Counts every event the application delivers, so settle() knows when a pass found nothing.
class DeliveredEvents : public QObject {
public:
    DeliveredEvents() { QCoreApplication::instance()->installEventFilter(this); }
    qint64 count = 0;

protected:
    bool eventFilter(QObject*, QEvent*) override
    {
        ++count;
        return false;
    }
};

} // namespace

// Needs the application object, as the counter installs itself on it at the first call.
void settle()
{
    // One pass can post more (a layout posts its repaint, a write its flush): passes go on
    // until one delivers nothing.
    static DeliveredEvents delivered;
    // The limit stops a widget that keeps posting events from holding the bench for good; the
    // caller is not told which way the loop ended.
    for (int pass = 0; pass < 50; ++pass) {
        const qint64 before = delivered.count;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (delivered.count == before)
            return;
    }
}

// The condition is tested before the clock, so one that already holds succeeds even with a timeout
// of 0. It is tested again after each round of events.
bool spinUntil(const std::function<bool()>& pred, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Wakes the blocking wait now and then, so a deadline passes even when nothing happens.
    QTimer wake;
    wake.start(50);
    while (!pred()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Adds the terminator that FloorLink::read() looks for, then encodes to the server's single-byte
// code page.
QByteArray onTheWire(const QString& message)
{
    return codec1251::encode(message + QStringLiteral("<\u0490>"));
}

FloorLink::FloorLink()
{
    // Each byte value is decoded once by the program's own codec, so read() needs just a lookup
    // per byte and gives the same characters.
    for (int b = 0; b < 256; ++b)
        m_table[b] = codec1251::decode(QByteArray(1, char(b))).at(0).unicode();
    if (!peer.listen())
        return;
    QObject::connect(&socket, &QTcpSocket::readyRead, this, [this] { read(); });
    // Caps what the socket holds at 1 MiB, so a larger message reaches read() in several parts.
    socket.setReadBufferSize(1024 * 1024);
    socket.connectToHost(QHostAddress::LocalHost, peer.port());
    m_connected = socket.waitForConnected(5000) && peer.waitForClient();
}

void FloorLink::read()
{
    const QByteArray bytes = socket.readAll();
    // With onBytes set the raw bytes are handed over and nothing is decoded, buffered or cut.
    if (onBytes) {
        onBytes(bytes);
        return;
    }
    const qsizetype end = m_buffer.size();
    m_buffer.resize(end + bytes.size());
    // Taken after the resize, which may move the storage.
    char16_t* dst = reinterpret_cast<char16_t*>(m_buffer.data()) + end;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = m_table[static_cast<unsigned char>(bytes[i])];
    static constexpr QStringView terminator = u"<\u0490>";
    // Each message is handed on as a view of the buffer, which keeps its storage for the next.
    qsizetype start = 0;
    for (;;) {
        // The rare middle letter is looked for (a vectorised search), its neighbours checked.
        qsizetype at = -1;
        // The middle letter needs a "<" before it, hence the + 1. In "AB<Ґ>" it is found at 3, so
        // at is 2, the message is "AB" and start becomes 5, the buffer's end.
        for (qsizetype middle = std::max(m_scan, start) + 1;; ++middle) {
            middle = QStringView(m_buffer).indexOf(terminator[1], middle);
            // A letter at the very end may still get its ">" with the next read, so the search
            // stops and the text stays in the buffer.
            if (middle < 0 || middle + 1 >= m_buffer.size())
                break;
            if (m_buffer[middle - 1] == terminator[0] && m_buffer[middle + 1] == terminator[2]) {
                at = middle - 1;
                break;
            }
        }
        if (at < 0)
            break;
        // The view is good only during the call, since the buffer is cut and refilled afterwards.
        if (onMessage)
            onMessage(QStringView(m_buffer).sliced(start, at - start));
        start = at + terminator.size();
    }
    if (start == m_buffer.size())
        m_buffer.truncate(0);
    else if (start > 0)
        m_buffer.remove(0, start);
    // The last two characters may begin a terminator, so the next search resumes there and not at
    // the message's start. With "AB<Ґ" left over, m_scan is 2 and the search starts at 3, on the
    // letter.
    m_scan = std::max<qsizetype>(0, m_buffer.size() - 2);
    if (onReadDone)
        onReadDone();
}

// The widget is the parent, so the counter is deleted with it.
PaintCounter::PaintCounter(QWidget& widget)
    : QObject(&widget)
{
    widget.installEventFilter(this);
}

bool PaintCounter::eventFilter(QObject*, QEvent* event)
{
    // Only paints sent to the widget itself are counted, not those of its children.
    if (event->type() == QEvent::Paint)
        ++paints;
    return false;
}

// Answers at once without showing anything, so no box can block a bench; the count lets a scene
// notice that one was asked for.
BoxAnswer CountingPrompter::message(const QString&, const QString&, BoxIcon, BoxButtons)
{
    ++boxes;
    return BoxAnswer::No;
}

std::optional<QString> CountingPrompter::input(const QString&, const QString&)
{
    ++boxes;
    return std::nullopt;
}

// When a step fails, failure holds the reason and the later steps are skipped, so callers check it
// before using the scene.
RealScene::RealScene(int dishes)
{
    ConnectionWindow& connection = program.connectionWindow();
    if (!peer.listen()) {
        failure = QStringLiteral("no port on 127.0.0.1");
        return;
    }
    // The address boxes are built lazily; the scene types into them as a user would.
    connection.ensureControls();
    connection.findChild<QLineEdit*>(QStringLiteral("tIP"))->setText(QStringLiteral("127.0.0.1"));
    connection.findChild<QLineEdit*>(QStringLiteral("tPort"))->setText(peer.portText());
    connection.findChild<QPushButton*>(QStringLiteral("cCon"))->click();
    const QByteArray greeting = codec1251::encode(u"$GetDishTables");
    // qWaitFor() runs the event loop, which the program needs to send its request.
    if (!peer.waitForClient() ||
        !QTest::qWaitFor([&] { return peer.received().contains(greeting); })) {
        failure = QStringLiteral("the program did not connect");
        return;
    }
    // The bases list creates and shows the window and chooses its first base.
    dispatch(QStringLiteral("$BB=Первые блюда<TB>12<EB>Супы и бульоны<TB>7"));
    dispatch(dishesMessage(dishes));
    settle();
    // Any box the program asked for during the set-up also fails the scene, even if the rows are
    // all there.
    if (list().count() != dishes || prompter.boxes != 0)
        failure = QStringLiteral("the dishes did not arrive");
}

// Goes round the socket, so the message is plain text with no encoding and no terminator.
void RealScene::dispatch(const QString& message)
{
    dispatchServerCommand(message, program.host(), prompter, log());
}

ServerLog& RealScene::log()
{
    return program.link().log();
}

bool RealScene::focusList()
{
    // Activated first, because a widget gets the focus only in an active window. False means the
    // focus did not come within qWaitFor()'s timeout.
    window().activateWindow();
    list().setFocus(Qt::MouseFocusReason);
    return QTest::qWaitFor([&] { return QApplication::focusWidget() == &list(); });
}

FloorScene::FloorScene(RealScene& like)
{
    TextList& real = like.list();
    window.resize(like.window().size());
    view->setGeometry(real.geometry());
    view->setFont(real.font());
    view->setModel(model);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets the view take one row's size for all, so its layout need not measure each text.
    view->setUniformItemSizes(true);
    window.show();
    settle();
}

Resident resident()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = status.readAll();
    // The kernel gives kB and the result is in bytes: 5120 becomes 5,242,880.
    return {statusKilobytes(text, "VmRSS:") * 1024, statusKilobytes(text, "VmHWM:") * 1024};
}

void restartPeak()
{
    // Free heap goes back to the system first, as the peak restarts from the current resident size
    // and would otherwise include it.
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 resets the kernel's peak for this process. If the file cannot be opened, the old
    // peak stays.
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Counts allocated capacity, not length, plus each string's closing null: a capacity of 10 gives
// 16 + 11 * 2 = 38 bytes. Storage shared between strings is counted once for each of them.
qint64 heldBytes(const QStringList& texts)
{
    // Qt's array header: reference count, flags and allocated size, 16 bytes aligned.
    constexpr qint64 header = 16;
    qint64 bytes = header + texts.capacity() * qint64(sizeof(QString));
    for (const QString& text : texts)
        bytes += header + (text.capacity() + 1) * qint64(sizeof(char16_t));
    return bytes;
}
