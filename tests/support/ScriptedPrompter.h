#pragma once

#include "Prompter.h"

#include <QList>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

// A prompter for tests: records every box, with its text as a real box shows it
// (boxShownText), and answers from queues. A YesNo box with no answer
// queued answers No; an input box with none queued is cancelled. whileOpen, when set, runs
// inside each box, as a modal box's nested event loop would run other work.
class ScriptedPrompter final : public Prompter {
public:
    struct Box {
        QString text;
        QString title;
        BoxIcon icon = BoxIcon::None;
        BoxButtons buttons = BoxButtons::Ok;
        bool isInput = false;

        friend bool operator==(const Box&, const Box&) = default;
    };

    BoxAnswer message(const QString& text, const QString& title, BoxIcon icon,
                      BoxButtons buttons) override;
    std::optional<QString> input(const QString& prompt, const QString& title) override;

    void queueAnswer(BoxAnswer answer) { m_answers.push_back(answer); }
    void queueInput(std::optional<QString> text) { m_inputs.push_back(std::move(text)); }

    QList<Box> boxes;
    std::function<void(const Box&)> whileOpen;

    QStringList texts() const;
    void clear() { boxes.clear(); }

private:
    std::deque<BoxAnswer> m_answers;
    std::deque<std::optional<QString>> m_inputs;
};

// How QCOMPARE prints a box.
char* toString(const ScriptedPrompter::Box& box);
