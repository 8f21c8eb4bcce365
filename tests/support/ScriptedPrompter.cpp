/*
 * Answers the program's boxes without showing any. Each call records the box, runs whileOpen, and
 * only then looks at the queue, so the callback can inspect the record or still queue the answer
 * for the box that is open.
 */
#include "ScriptedPrompter.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const char* iconName(BoxIcon icon)
{
    switch (icon) {
    case BoxIcon::None:
        return "no icon";
    case BoxIcon::Information:
        return "information";
    case BoxIcon::Question:
        return "question";
    case BoxIcon::Critical:
        return "critical";
    }
    return "?";
}

} // namespace

char* toString(const ScriptedPrompter::Box& box)
{
    const QString shown = u"%1(%2, %3, %4): \"%5\""_s.arg(
        box.isInput ? u"input"_s : u"box"_s, QString::fromLatin1(iconName(box.icon)), box.title,
        box.buttons == BoxButtons::Ok ? u"Ok"_s : u"YesNo"_s, box.text);
    // QTest::toString() allocates the text with new[]; QCOMPARE frees it after printing.
    return QTest::toString(shown);
}

BoxAnswer ScriptedPrompter::message(const QString& text, const QString& title, BoxIcon icon,
                                    BoxButtons buttons)
{
    // The callback gets this local copy and not the list's element, because a box opened from
    // inside it appends to the list and could move the elements.
    Box box{boxShownText(text), title, icon, buttons, false};
    boxes.append(box);
    if (whileOpen)
        whileOpen(box);
    // An Ok box takes nothing from the queue, so queued answers wait for the next YesNo box.
    if (buttons == BoxButtons::Ok)
        return BoxAnswer::Ok;
    if (m_answers.empty())
        return BoxAnswer::No;
    const BoxAnswer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

// GCC 12 at -O2 and up takes the returned optional's QString for uninitialized (a false alarm).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
std::optional<QString> ScriptedPrompter::input(const QString& prompt, const QString& title)
{
    Box box{boxShownText(prompt), title, BoxIcon::None, BoxButtons::Ok, true};
    boxes.append(box);
    if (whileOpen)
        whileOpen(box);
    if (m_inputs.empty())
        return std::nullopt;
    // A queued nullopt is taken like any other entry and cancels this one box.
    auto text = m_inputs.front();
    m_inputs.pop_front();
    return text;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

QStringList ScriptedPrompter::texts() const
{
    QStringList out;
    for (const Box& b : boxes)
        out.append(b.text);
    return out;
}
