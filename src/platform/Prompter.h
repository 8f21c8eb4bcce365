#pragma once

#include <QString>

#include <optional>

class QWidget;

enum class BoxIcon { None, Information, Question, Critical };
enum class BoxButtons { Ok, YesNo };
enum class BoxAnswer { Ok, Yes, No };

// The one seam every message box and the input box go through. Texts may hold server data:
// implementations show them as plain text, at most boxShownText() of them. Lines inside a text end
// in '\n'.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual BoxAnswer message(const QString& text, const QString& title, BoxIcon icon,
                              BoxButtons buttons) = 0;
    // The text typed, or nothing when cancelled.
    virtual std::optional<QString> input(const QString& prompt, const QString& title) = 0;
};

// Real modal Qt boxes. Socket events keep arriving in their nested event loop.
class QtPrompter final : public Prompter {
public:
    explicit QtPrompter(QWidget* parent = nullptr)
        : m_parent(parent)
    {
    }
    BoxAnswer message(const QString& text, const QString& title, BoxIcon icon,
                      BoxButtons buttons) override;
    std::optional<QString> input(const QString& prompt, const QString& title) override;

private:
    QWidget* m_parent;
};

// The application title of boxes for which no title is named.
inline QString applicationTitle()
{
    return QStringLiteral("Tavrel");
}

// A text cut to its first limit characters, followed by "… (N знаков)" with N its whole
// length; a text within the limit unchanged.
QString cappedText(const QString& text, qsizetype limit);

// What a box shows of a text: a server text can be megabytes long, and a box that lays out all
// of it takes minutes to appear.
constexpr qsizetype kBoxTextLimit = 10000;
inline QString boxShownText(const QString& text)
{
    return cappedText(text, kBoxTextLimit);
}
