#include "PageViewAccessible.h"

#include "PageView.h"

#include <QAccessibleWidget>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

PageReading readPage(const PagePicture& page)
{
    QList<const PagePicture::Text*> texts;
    const QRect clip = page.clip();
    for (const PagePicture::Text& t : page.texts()) {
        if (clip.isNull() || clip.contains(t.baseline.toPoint()))
            texts.append(&t);
    }
    // Texts on one baseline form a line; a stable sort keeps the drawing order for equal places.
    std::stable_sort(texts.begin(), texts.end(), [](const auto* a, const auto* b) {
        const double ay = std::round(a->baseline.y());
        const double by = std::round(b->baseline.y());
        return ay != by ? ay < by : a->baseline.x() < b->baseline.x();
    });
    PageReading reading;
    double lineY = 0;
    for (const PagePicture::Text* t : texts) {
        const double y = std::round(t->baseline.y());
        if (!reading.pieces.isEmpty())
            reading.text += y == lineY ? u' ' : u'\n';
        lineY = y;
        // A dish name cut into lines keeps its breaks as the page shows them.
        QString shown = t->text;
        shown.replace(u'\r', u'\n');
        reading.pieces.append({int(reading.text.size()), shown, t->font, t->baseline});
        reading.text += shown;
    }
    return reading;
}

namespace {

// The page's own resolution: its places are in pixels of a 96-dpi page.
constexpr int kPageDpi = 96;

// The page view as a read-only document: its name, and the page's texts through the text
// interface with the screen place of every character, so that a screen reader reads the
// report line by line and its review modes find each figure where it is drawn.
class PageViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit PageViewAccessible(PageView* view)
        : QAccessibleWidget(view, QAccessible::Document)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        return s;
    }

    void selection(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}

    int cursorPosition() const override { return m_cursor; }
    void setCursorPosition(int position) override
    {
        m_cursor = std::clamp(position, 0, characterCount());
    }

    using QAccessibleWidget::text;
    QString text(int startOffset, int endOffset) const override
    {
        const QString& all = reading().text;
        const int start = std::clamp(startOffset, 0, int(all.size()));
        const int end =
            endOffset < 0 ? int(all.size()) : std::clamp(endOffset, start, int(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(reading().text.size()); }

    // Lines are the page's lines, whatever the boxes of their characters say.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override
    {
        if (boundary != QAccessible::LineBoundary)
            return QAccessibleTextInterface::textAtOffset(offset, boundary, startOffset, endOffset);
        const QString& all = reading().text;
        const int at = std::clamp(offset, 0, int(all.size()));
        const int start = at == 0 ? 0 : int(all.lastIndexOf(u'\n', at - 1)) + 1;
        int end = int(all.indexOf(u'\n', at));
        // The line with its break, as lines come in the text interface.
        end = end < 0 ? int(all.size()) : end + 1;
        *startOffset = start;
        *endOffset = end;
        return all.mid(start, end - start);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                             int* endOffset) const override
    {
        if (boundary != QAccessible::LineBoundary)
            return QAccessibleTextInterface::textBeforeOffset(offset, boundary, startOffset,
                                                              endOffset);
        int start = 0;
        int end = 0;
        textAtOffset(offset, boundary, &start, &end);
        if (start == 0) {
            *startOffset = *endOffset = 0;
            return {};
        }
        return textAtOffset(start - 1, boundary, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                            int* endOffset) const override
    {
        if (boundary != QAccessible::LineBoundary)
            return QAccessibleTextInterface::textAfterOffset(offset, boundary, startOffset,
                                                             endOffset);
        int start = 0;
        int end = 0;
        textAtOffset(offset, boundary, &start, &end);
        if (end >= characterCount()) {
            *startOffset = *endOffset = characterCount();
            return {};
        }
        return textAtOffset(end, boundary, startOffset, endOffset);
    }

    QRect characterRect(int offset) const override
    {
        const PageReading::Piece* piece = pieceAt(offset);
        if (!piece)
            return {};
        // As the page paints itself: fonts at their point sizes on the screen, places scaled
        // by the screen's dots per inch over the page's.
        const QFontMetricsF metrics(piece->font, view());
        const double sx = view()->logicalDpiX() / double(kPageDpi);
        const double sy = view()->logicalDpiY() / double(kPageDpi);
        const QStringView text(piece->text);
        const qsizetype at = offset - piece->start;
        // Within a dish name cut into lines, each line starts again at the text's left.
        const qsizetype lineStart = text.left(at).lastIndexOf(u'\n') + 1;
        const qsizetype line = text.left(at).count(u'\n');
        const double x = piece->baseline.x() * sx +
                         metrics.horizontalAdvance(text.mid(lineStart, at - lineStart).toString());
        const double top =
            piece->baseline.y() * sy - metrics.ascent() + line * metrics.lineSpacing();
        const double width =
            at < text.size() && text[at] != u'\n' ? metrics.horizontalAdvance(text[at]) : 0;
        const QRectF box(x, top, width, metrics.height());
        return QRect(view()->mapToGlobal(box.topLeft().toPoint()), box.size().toSize());
    }

    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint local = view()->mapFromGlobal(point);
        const int count = characterCount();
        for (int offset = 0; offset < count; ++offset) {
            QRect box = characterRect(offset);
            box.moveTopLeft(view()->mapFromGlobal(box.topLeft()));
            if (box.contains(local))
                return offset;
        }
        return -1;
    }

    void scrollToSubstring(int, int) override {}
    // One run without attributes over the whole page.
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    PageView* view() const { return static_cast<PageView*>(widget()); }

    // Read again only when the view holds another page.
    const PageReading& reading() const
    {
        const PagePicture& page = view()->page();
        if (m_readFrom != page.texts().constData() || m_readCount != page.texts().size()) {
            m_reading = readPage(page);
            m_readFrom = page.texts().constData();
            m_readCount = page.texts().size();
        }
        return m_reading;
    }

    const PageReading::Piece* pieceAt(int offset) const
    {
        const PageReading& r = reading();
        const PageReading::Piece* found = nullptr;
        for (const PageReading::Piece& piece : r.pieces) {
            if (piece.start > offset)
                break;
            found = &piece;
        }
        if (!found || offset > found->start + found->text.size())
            return nullptr;
        return found;
    }

    int m_cursor = 0;
    mutable PageReading m_reading;
    mutable const PagePicture::Text* m_readFrom = nullptr;
    mutable qsizetype m_readCount = -1;
};

QAccessibleInterface* pageViewFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("PageView") && object && object->isWidgetType())
        return new PageViewAccessible(static_cast<PageView*>(object));
    return nullptr;
}

} // namespace

void installPageViewAccessible()
{
    static const bool installed = [] {
        QAccessible::installFactory(pageViewFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
