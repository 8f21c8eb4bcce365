/*
 * Runs the two child processes of the first-paint case and the FirstPaint watcher they share. The
 * watcher sees events through a filter on the application object and reports from the dispatcher's
 * signal that the loop is about to wait, so it must be made after the QApplication and before the
 * window is shown. The real run passes it a callback that writes the painted window's controls to
 * a tab-separated file. The floor run reads that file back into a plain twin window, so a real run
 * with a path has to come first. writeControls and twinWindow must agree on field order and
 * separators.
 */
#include "FirstPaintChild.h"

#include "ClientProgram.h"
#include "PrinterAccess.h"
#include "Prompter.h"
#include "Settings.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QStringListModel>
#include <QTcpSocket>
#include <QTextStream>
#include <QTranslator>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// Watches for the first paint of the window named windowName and, at the next moment the event
// loop would wait, prints the time and ends the process's event loop.
class FirstPaint : public QObject {
public:
    // windowName is compared with the object name of the top-level window. onDone may be empty, as
    // in the floor run.
    FirstPaint(QString windowName, std::function<void(QWidget&)> onDone)
        : m_windowName(std::move(windowName))
        , m_onDone(std::move(onDone))
    {
        // A filter on the application object sees events for every widget of the GUI thread, so
        // the window need not exist yet.
        QCoreApplication::instance()->installEventFilter(this);
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                [this] { idle(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter runs before the widget handles the event, so nothing is drawn yet at this
        // point. That is why only a flag is set here and the time is taken later, in idle().
        if (event->type() == QEvent::Paint && !m_painted) {
            // A paint of a child counts as well, since w->window() leads from it to the top-level
            // window.
            if (auto* w = qobject_cast<QWidget*>(watched);
                w && w->window()->objectName() == m_windowName) {
                m_painted = true;
                m_window = w->window();
            }
        }
        return false;
    }

private:
    void idle()
    {
        // The dispatcher signals before every wait: those before the first paint are ignored, and
        // m_done keeps the report to one line.
        if (!m_painted || m_done)
            return;
        m_done = true;
        // Taken before the callback, so writing the controls file is not part of the measured
        // time.
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        // Before the time is printed: the bench ends the process once it has the time.
        if (m_onDone)
            m_onDone(*m_window);
        std::printf("%lld\n",
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
        // Standard output is a pipe here and therefore buffered in full; the flush sends the line
        // to the waiting bench at once.
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    QString m_windowName;
    std::function<void(QWidget&)> m_onDone;
    // Not owned; set together with m_painted, so idle() can dereference it once that flag is true.
    QWidget* m_window = nullptr;
    bool m_painted = false;
    bool m_done = false;
};

// Matches by inheritance, so a subclass is recorded as its Qt base: a QListWidget gives
// "QListView". Anything outside the list becomes a plain QWidget, and makeControl() must know each
// name returned here.
QString kindOf(const QWidget& w)
{
    for (const char* kind :
         {"QCheckBox", "QComboBox", "QListView", "QLineEdit", "QPushButton", "QLabel"}) {
        if (w.inherits(kind))
            return QString::fromLatin1(kind);
    }
    return QStringLiteral("QWidget");
}

// QAbstractButton covers both check boxes and push buttons. Kinds without a branch, such as combo
// boxes, give an empty text.
QString textOf(const QWidget& w)
{
    if (const auto* b = qobject_cast<const QAbstractButton*>(&w))
        return b->text();
    if (const auto* l = qobject_cast<const QLabel*>(&w))
        return l->text();
    if (const auto* e = qobject_cast<const QLineEdit*>(&w))
        return e->text();
    // A list's entries, one after another.
    if (const auto* v = qobject_cast<const QListView*>(&w); v && v->model()) {
        QStringList entries;
        for (int row = 0; row < v->model()->rowCount(); ++row)
            entries << v->model()->index(row, 0).data().toString();
        // twinWindow() splits on this same control character.
        return entries.join(u'\x1f');
    }
    return QString();
}

// One line per visible control of the window: kind, geometry, font, text (tabs between).
void writeControls(QWidget& window, const char* path)
{
    QFile out(QString::fromLocal8Bit(path));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QTextStream stream(&out);
    // The head line has three fields, width, height and font; the font's text form uses commas, so
    // it adds no tabs.
    stream << window.width() << '\t' << window.height() << '\t' << window.font().toString() << '\n';
    // Direct children only: their geometry is relative to the window, and the inner widgets of a
    // list or combo box come with the control when it is made again.
    for (QWidget* w : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!w->isVisible())
            continue;
        const QRect g = w->geometry();
        // Seven fields a line. Tabs and line breaks in the text become spaces, as either would
        // shift the fields or split the line when read back.
        stream << kindOf(*w) << '\t' << g.x() << '\t' << g.y() << '\t' << g.width() << '\t'
               << g.height() << '\t' << w->font().toString() << '\t'
               << textOf(*w).replace(u'\t', u' ').replace(u'\n', u' ') << '\n';
    }
}

QWidget* makeControl(const QString& kind, QWidget* parent)
{
    if (kind == u"QCheckBox")
        return new QCheckBox(parent);
    if (kind == u"QComboBox")
        return new QComboBox(parent);
    if (kind == u"QListView") {
        auto* view = new QListView(parent);
        // twinWindow() casts the view's model to QStringListModel, so this type has to stay. The
        // view owns the model.
        view->setModel(new QStringListModel(view));
        return view;
    }
    if (kind == u"QLineEdit")
        return new QLineEdit(parent);
    if (kind == u"QPushButton")
        return new QPushButton(parent);
    if (kind == u"QLabel")
        return new QLabel(parent);
    return new QWidget(parent);
}

// The window the floor shows: the controls the file lists, as they were.
std::unique_ptr<QWidget> twinWindow(const char* path)
{
    QFile in(QString::fromLocal8Bit(path));
    if (!in.open(QIODevice::ReadOnly))
        return nullptr;
    QTextStream stream(&in);
    const QStringList head = stream.readLine().split(u'\t');
    // An empty file gives a single empty field and so ends here too; the caller treats null as no
    // controls.
    if (head.size() < 3)
        return nullptr;
    auto window = std::make_unique<QWidget>();
    // The name runFloorFirstPaint() has its watcher wait for.
    window->setObjectName(QStringLiteral("twin"));
    window->resize(head[0].toInt(), head[1].toInt());
    QFont font;
    font.fromString(head[2]);
    window->setFont(font);
    while (!stream.atEnd()) {
        const QStringList f = stream.readLine().split(u'\t');
        // split() keeps empty parts, so a control with no text still gives seven fields, the last
        // one empty; only malformed lines are skipped.
        if (f.size() < 7)
            continue;
        QWidget* c = makeControl(f[0], window.get());
        c->setGeometry(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt());
        QFont controlFont;
        controlFont.fromString(f[5]);
        c->setFont(controlFont);
        // The list needs its emptiness check because splitting an empty text gives one empty
        // entry, which would show as a row.
        if (auto* b = qobject_cast<QAbstractButton*>(c))
            b->setText(f[6]);
        else if (auto* l = qobject_cast<QLabel*>(c))
            l->setText(f[6]);
        else if (auto* e = qobject_cast<QLineEdit*>(c))
            e->setText(f[6]);
        else if (auto* v = qobject_cast<QListView*>(c); v && !f[6].isEmpty())
            static_cast<QStringListModel*>(v->model())->setStringList(f[6].split(u'\x1f'));
    }
    return window;
}

} // namespace

// controlsOut may be null or empty, and then no controls are written. The result is the event
// loop's exit code, 0 once the watcher has reported.
int runRealFirstPaint(int argc, char** argv, const char* controlsOut)
{
    // As main() sets the program up.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavrel"));
    QApplication::setOrganizationName(QStringLiteral("Кводима"));
    QTranslator qtTranslation;
    if (qtTranslation.load(QStringLiteral("qtbase_ru"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslation);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QApplication::setQuitOnLastWindowClosed(false);
    const std::unique_ptr<QSettings> userStore = Settings::openUserStore();
    Settings settings(*userStore);
    QtPrompter prompter;
    PrinterAccess printers;
    ClientProgram program(prompter, settings, printers);
    FirstPaint watch(QStringLiteral("fEnergy"), [controlsOut](QWidget& window) {
        if (controlsOut && *controlsOut)
            writeControls(window, controlsOut);
    });
    // The watcher is already in place, so no paint can come before it listens.
    program.start();
    return QApplication::exec();
}

// Shows the twin window once the bases message is complete. If the controls cannot be read it ends
// with code 1 and prints no time, so the bench's read meets the end of the pipe and the round
// gives -1.
int runFloorFirstPaint(int argc, char** argv, const char* host, int port, const char* controlsIn)
{
    QApplication app(argc, argv);
    FirstPaint watch(QStringLiteral("twin"), {});
    std::unique_ptr<QWidget> window;
    QTcpSocket socket;
    QByteArray received;
    QObject::connect(&socket, &QTcpSocket::connected, &socket, [&socket] {
        socket.write("$GetDishTables<\xA5>");
        socket.flush();
    });
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] {
        received += socket.readAll();
        // The message may come in pieces, so the search covers all bytes received so far. The byte
        // A5 is the terminator's middle letter in Windows-1251. Once the window exists, later data
        // is ignored.
        if (window || !received.contains("<\xA5>"))
            return;
        window = twinWindow(controlsIn);
        if (!window) {
            std::fprintf(stderr, "no controls in %s\n", controlsIn);
            QCoreApplication::exit(1);
            return;
        }
        window->show();
    });
    socket.connectToHost(QString::fromLocal8Bit(host), quint16(port));
    return QApplication::exec();
}
