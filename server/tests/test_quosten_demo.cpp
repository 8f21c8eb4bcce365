/*
 * Runs the server program as a child process and judges it by its output, its exit code and its
 * answers on a socket. One test starts it through DemoProcess, reads the port from the "listening"
 * line, connects a WireClient there and finally stops it with a signal. The other starts it with
 * arguments or data it must refuse, and expects an early exit with a message on standard error.
 */
#include "Codec1251.h"
#include "LoopbackPeer.h"
#include "WireClient.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// The server as its users run it: a process, watched through its standard output.
class DemoProcess {
public:
    void start(const QStringList& arguments)
    {
        m_process.setProgram(QString::fromUtf8(QUOSTEN_DEMO_PATH));
        m_process.setArguments(arguments);
        // Connected before the process starts, so that no early output is missed.
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] {
            m_out += m_process.readAllStandardOutput();
            qsizetype at;
            // One read may bring several lines or a part of one. Bytes are decoded only once their
            // line is complete, so a UTF-8 character split between two reads stays whole.
            while ((at = m_out.indexOf('\n')) >= 0) {
                lines.append(QString::fromUtf8(m_out.left(at)));
                m_out.remove(0, at + 1);
            }
        });
        m_process.start();
    }

    // Waits for a line matching the pattern; returns the match.
    QRegularExpressionMatch waitForLine(const QString& pattern, int timeoutMs = 5000)
    {
        // The anchors make the pattern cover the whole line; literal dots and brackets in it need
        // escaping.
        const QRegularExpression re(u'^' + pattern + u'$');
        QRegularExpressionMatch found;
        waitUntil(
            [&] {
                // The search begins at the oldest line each time, so a line that came before the
                // call counts too, and a repeated pattern finds its first match again.
                for (const QString& line : lines) {
                    if (const auto m = re.match(line); m.hasMatch()) {
                        found = m;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        // After a time-out this is still the default match, whose hasMatch() is false.
        return found;
    }

    QProcess& process() { return m_process; }
    QStringList lines;

private:
    QProcess m_process;
    QByteArray m_out;
};

} // namespace

class TestQuostenDemo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void servesUntilSignalled_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<QString>("name");
        QTest::newRow("Ctrl+C") << int(SIGINT) << u"SIGINT"_s;
        QTest::newRow("termination") << int(SIGTERM) << u"SIGTERM"_s;
    }
    void servesUntilSignalled()
    {
        QFETCH(int, signalNumber);
        QFETCH(QString, name);
        DemoProcess demo;
        // Port 0 lets the system choose a free port, so the real one has to be taken from the
        // server's output.
        demo.start({u"--listen"_s, u"127.0.0.1:0"_s}); // the shipped data, found by itself
        const auto listening = demo.waitForLine(uR"(listening on 127\.0\.0\.1:(\d+))"_s);
        QVERIFY2(listening.hasMatch(), qPrintable(demo.lines.join(u'\n')));
        QVERIFY(demo.waitForLine(u"data .*: 6 bases, 42 dishes, 29 norm rows"_s).hasMatch());

        WireClient client;
        QVERIFY(client.connectTo(listening.captured(1).toUShort()));
        // The client's local port is the one the server sees as its peer, so this text picks out
        // this client's lines in the log.
        const QString who = u"127.0.0.1:%1"_s.arg(client.socket().localPort());
        client.send(u"$GetDishTables"_s);
        QVERIFY(client.next()->startsWith(u"$BB=Первые блюда<TB>8<EB>Вторые блюда<TB>9<EB>"));
        QVERIFY(demo.waitForLine(u"connected %1 \\(1 connected\\)"_s.arg(who)).hasMatch());

        // The newline ends the administrator's message and is not part of what the client
        // receives.
        demo.process().write("Сервер закроется в 18:00\n");
        QCOMPARE(client.next(), u"$Mess=Сервер закроется в 18:00"_s);
        QVERIFY(
            demo.waitForLine(u"admin message to 1 clients: Сервер закроется в 18:00"_s).hasMatch());

        client.send(u"$Mess=Понял"_s);
        QVERIFY(demo.waitForLine(u"message from %1: Понял"_s.arg(who)).hasMatch());

        // No more administrator input: the server goes on serving.
        demo.process().closeWriteChannel();
        QVERIFY(demo.waitForLine(u"standard input closed; still serving"_s).hasMatch());
        client.send(u"$Get_Girl_Norm"_s);
        QVERIFY(
            client.next()->startsWith(u"$Girl_Norm=1<Sc>I группа<Sc>1,4<Sc>18-29<Sc>2000<Str>"));

        QCOMPARE(::kill(pid_t(demo.process().processId()), signalNumber), 0);
        QVERIFY(demo.process().waitForFinished(5000));
        // A process that the signal itself killed would report CrashExit, so this shows that the
        // server handled the signal and left by its own exit.
        QCOMPARE(demo.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(demo.process().exitCode(), 0);
        QVERIFY(client.waitForDisconnect());
        // The last output may be read a little after the process has ended, hence the retry.
        QTRY_COMPARE(demo.lines.last(), u"stopped"_s);
        QVERIFY(demo.lines.contains(u"stopping on "_s + name));
    }

    void refusesToStart_data()
    {
        QTest::addColumn<QStringList>("arguments"); // {dir}: a folder with a bad dish table
        // In these rows 2 stands for an option with an unusable value, and 1 for a data file or a
        // port that fails when it is used.
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error");

        // The decimal point is in the third line of the table written below: header 1, a good dish
        // 2, the bad one 3.
        QTest::newRow("bad data file") << QStringList{u"--data"_s, u"{dir}"_s} << 1
                                       << u"{dir}/dishes.tsv:3: fat_g \"5.1\" is not a number"_s;
        QTest::newRow("no data") << QStringList{u"--data"_s, u"{dir}/none"_s} << 1
                                 << u"{dir}/none/dishes.tsv: no such file"_s;
        QTest::newRow("no port") << QStringList{u"--listen"_s, u"127.0.0.1"_s} << 2
                                 << u"--listen wants ADDRESS:PORT"_s;
        QTest::newRow("no share") << QStringList{u"--max-per-address"_s, u"0"_s} << 2
                                  << u"--max-per-address wants a whole number from 1"_s;
        // 86401 is one past the upper bound.
        QTest::newRow("time limit too long")
            << QStringList{u"--request-timeout"_s, u"86401"_s} << 2
            << u"--request-timeout wants a whole number from 1 to 86400, not \"86401\""_s;
        QTest::newRow("port in use") << QStringList{u"--listen"_s, u"127.0.0.1:{port}"_s} << 1
                                     << u"cannot listen on 127.0.0.1:{port}"_s;
    }
    void refusesToStart()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QFile bad(dir.filePath(u"dishes.tsv"_s));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("base\tdish\tyield\tprotein_g\tfat_g\tcarb1_g\tcarb2_g\n"
                  "Супы\tБорщ\t250/10\t3,1\t7,0\t9,3\t3,8\n"
                  "Супы\tЩи\t250\t2,9\t5.1\t4,8\t5,6\n");
        // Closing flushes the table to disk before the child process opens it.
        bad.close();
        QTcpServer taken;
        // This listener holds its port until the test returns, so the server's own attempt to
        // listen there must fail.
        QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
        // The folder and the port are known only at run time, so the arguments and the expected
        // error both pass through here. The text is taken by value because replace() edits it in
        // place.
        const auto fill = [&](QString text) {
            return text.replace(u"{dir}"_s, dir.path())
                .replace(u"{port}"_s, QString::number(taken.serverPort()));
        };
        for (QString& argument : arguments)
            argument = fill(argument);

        QProcess process;
        process.start(QString::fromUtf8(QUOSTEN_DEMO_PATH), arguments);
        // A server that started after all would go on running and fail here by time-out.
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), exitCode);
        const QString stderrText = QString::fromUtf8(process.readAllStandardError());
        // Only the beginning is compared, so a row may leave out the rest of a message.
        QVERIFY2(stderrText.startsWith(u"quosten-demo: "_s + fill(error)), qPrintable(stderrText));
        QVERIFY(!process.readAllStandardOutput().contains("listening"));
    }
};

QTEST_GUILESS_MAIN(TestQuostenDemo)
#include "test_quosten_demo.moc"
