/*
 * Makes the typical messages from their number alone, and replays their effect on the program's
 * widgets without its handlers. Both sides share the numbering: n % 4 gives the kind and n / 4 the
 * variant, so messages must be replayed from zero in the order they were made. Widget texts are
 * set as each message is handled, while log lines queue up until the read ends and go into the box
 * together. The composition texts are captured first, by sending the five variants through the
 * real window.
 */
#include "TypicalMessages.h"

#include "CalculationWindow.h"
#include "Codec1251.h"
#include "TextList.h"
#include "TextViews.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QTextBlock>
#include <QTextCursor>

#include <deque>

namespace {

const QString kCompositionLine = QStringLiteral("Получили ХС рецептуры... ");

QString compositionMessage(int variant)
{
    static const char16_t* const names[] = {u"Щи зелёные", u"Борщ", u"Каша гречневая",
                                            u"Котлета рубленая", u"Компот из сухофруктов"};
    static const char16_t* const yields[] = {u"250", u"300", u"150/50", u"100", u"200"};
    // Picks the name and yield too; k = 2 gives "$HSDishes=6,2<Sc>7,5<Sc>18<Sc>3,1<Str>Каша
    // гречневая<Sc>150/50".
    const int k = variant % 5;
    return QStringLiteral("$HSDishes=%1,%2<Sc>%3,5<Sc>%4<Sc>%5,1<Str>%6<Sc>%7")
        .arg(4 + k)
        .arg(k)
        .arg(3 + 2 * k)
        .arg(12 + 3 * k)
        .arg(1 + k)
        .arg(QStringView(names[k]), QStringView(yields[k]));
}

// Nine records, three ages for each of three groups; even variants are the men's table, odd ones
// the women's.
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
            // The last field for g = 2, a = 1 in an odd variant is 2450 + 300 - 100 - 350 = 2300.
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
        // Numbers start at 0, 100 or 200 by variant, so two successive lists always differ.
        message += QStringLiteral("Блюдо из круп и зелени № %1").arg(100 * (variant % 3) + i);
    }
    return message;
}

// Carries n itself, so no two of these messages are alike and the last one can be recognised by
// its text.
QString unknownMessage(int n)
{
    return QStringLiteral("$Состояние=очередь %1").arg(n);
}

// The messages in turn: composition, norms, dishes, unknown.
QString typicalMessage(int n)
{
    // For example, n = 9 is a norm table of variant 2, the men's.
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

QStringList entries(const QComboBox& box)
{
    QStringList out;
    for (int i = 0; i < box.count(); ++i)
        out << box.itemText(i);
    return out;
}

// The floor's widget updates: the texts the handlers set, set on the same widgets with their
// handlers held off, and the log box given each read's lines in one insertion at its end, the
// lines past its limit removed in one selection, its end in view.
class FloorUpdates {
public:
    // Keeps references only, so program and typical must outlive this object. The dish list's
    // model has to be a QStringListModel, as the cast's result is dereferenced unchecked.
    FloorUpdates(ReceivingProgram& program, const Typical& typical)
        : m_program(program)
        , m_typical(typical)
        , m_window(program.scene.window())
        , m_dishes(*qobject_cast<QStringListModel*>(m_window.dishesList()->model()))
    {
    }

    // The kind comes from n, not from the message's text; a skipped or repeated message would put
    // every later one in the wrong branch.
    void handle(QStringView message, int n)
    {
        switch (n % 4) {
        case 0: {
            const auto halves = leadingFields<2>(message, u"<Str>");
            const auto description = leadingFields<2>(halves.at[1], u"<Sc>");
            // The same remainder as in compositionMessage: n = 28 is variant 7, which is entry 2.
            const CompositionTexts& texts = m_typical.compositions[(n / 4) % 5];
            QLineEdit& weight = *m_window.weightBox();
            const QSignalBlocker blocker(&weight);
            if (weight.text() != description.at[1]) {
                weight.setText(description.at[1].toString());
                // A negative length selects backwards from the end: for "250" it is (3, -3), all
                // selected with the cursor at 0.
                weight.setSelection(int(weight.text().size()), -int(weight.text().size()));
            }
            m_window.compositionLabel()->setText(texts.caption);
            m_window.compositionLabel()->setAccessibleDescription(texts.caption);
            addLine(kCompositionLine);
            break;
        }
        case 1: {
            QStringList kfa, ages;
            // The records are views into message, valid only during this call. The first still has
            // the command name in field 0, which is harmless because just fields 2 and 3 are read.
            std::vector<LeadingFields<4>> records;
            forEachPiece(message, u"<Str>", [&](QStringView record) {
                records.push_back(leadingFields<4>(record, u"<Sc>"));
                const QStringView value = records.back().at[2];
                if (!kfa.contains(value))
                    kfa << value.toString();
            });
            // The first activity value is the one refill selects, so only its ages are listed.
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
            // Skips the 8 characters of "$Dishes=".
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

    void flush()
    {
        if (m_lines.empty())
            return;
        QString text;
        for (const QString& line : m_lines) {
            // The leading break separates the first new line from the box's last one; a full
            // replacement drops it with sliced(1).
            text += u'\n';
            text += line;
        }
        QPlainTextEdit& box = m_program.logBox();
        QTextDocument* document = box.document();
        // With a full queue nothing already in the box would survive, so its text is replaced
        // outright.
        if (qsizetype(m_lines.size()) >= ServerLog::kMaxLines) {
            box.setPlainText(text.sliced(1));
        } else {
            QTextCursor end(document);
            end.movePosition(QTextCursor::End);
            end.insertText(text);
            if (const int excess = document->blockCount() - int(ServerLog::kMaxLines); excess > 0) {
                QTextCursor front(document);
                // Selecting from the document's start to the start of block number excess covers
                // exactly that many lines with their breaks.
                front.setPosition(document->findBlockByNumber(excess).position(),
                                  QTextCursor::KeepAnchor);
                front.removeSelectedText();
            }
        }
        m_lines.clear();
        // Comes last because the edits above change the scroll range.
        box.verticalScrollBar()->setValue(box.verticalScrollBar()->maximum());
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
        // Queued lines beyond the log's limit would be cut by flush anyway, so the oldest go now
        // and the queue stays bounded.
        m_lines.push_back(std::move(line));
        if (qsizetype(m_lines.size()) > ServerLog::kMaxLines)
            m_lines.pop_front();
    }

    ReceivingProgram& m_program;
    const Typical& m_typical;
    CalculationWindow& m_window;
    // Initialised through m_window, so it must stay declared after it.
    QStringListModel& m_dishes;
    std::deque<QString> m_lines;
};

} // namespace

Typical typicalMessages(ReceivingProgram& program)
{
    Typical typical;
    for (int n = 0; n < kTypicalCount; ++n)
        typical.bytes += onTheWire(typicalMessage(n));
    // Holds because 99,999 % 4 is 3, an unknown command; a count that isn't a multiple of four
    // would break it.
    typical.lastLine = kUnknownHead + unknownMessage(kTypicalCount - 1);
    CalculationWindow& window = program.scene.window();
    // Pushed in variant order, since handle looks them up by index; each is read before the next
    // dispatch replaces it.
    for (int k = 0; k < 5; ++k) {
        program.scene.dispatch(compositionMessage(k));
        typical.compositions.push_back(
            {window.weightBox()->text(), window.compositionLabel()->text()});
    }
    settle();
    return typical;
}

Shown shown(ReceivingProgram& program)
{
    CalculationWindow& w = program.scene.window();
    // The order must follow Shown's members.
    return {w.weightBox()->text(),     w.compositionLabel()->text(), program.logBox().toPlainText(),
            entries(*w.activityBox()), entries(*w.ageBox()),         w.dishesList()->entries()};
}

struct TypicalFloor::Updates : FloorUpdates {
    using FloorUpdates::FloorUpdates;
};

TypicalFloor::TypicalFloor(ReceivingProgram& program, const Typical& typical)
    : m_updates(std::make_unique<Updates>(program, typical))
{
}

// Defined here, where Updates is complete, as unique_ptr's deleter requires.
TypicalFloor::~TypicalFloor() = default;

void TypicalFloor::handle(QStringView message)
{
    // The count before the increment is the message's number, starting at 0.
    m_updates->handle(message, m_handled++);
}

void TypicalFloor::readDone()
{
    m_updates->flush();
    // Set after the flush, so done() turns true only once the last message's line is in the box.
    m_flushed = m_handled;
}

bool TypicalFloor::done() const
{
    return m_flushed == kTypicalCount;
}

void TypicalFloor::restart()
{
    // Without this, done() would still be true from the previous round.
    m_handled = 0;
    m_flushed = 0;
}
