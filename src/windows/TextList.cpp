#include "TextList.h"

#include <QKeyEvent>
#include <QStringListModel>

TextList::TextList(QWidget* parent)
    : QListView(parent)
    , m_model(new QStringListModel(this))
{
    setModel(m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One line of text per entry: a long list lays out without measuring every entry.
    setUniformItemSizes(true);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { Q_EMIT itemSelectionChanged(); });
    showFocusInSelection(false);
}

int TextList::count() const
{
    return m_model->rowCount();
}

QString TextList::text(int row) const
{
    return m_model->data(m_model->index(row), Qt::DisplayRole).toString();
}

QStringList TextList::entries() const
{
    return m_model->stringList();
}

void TextList::clear()
{
    m_model->setStringList({});
}

void TextList::addItems(const QStringList& texts)
{
    if (texts.isEmpty())
        return;
    if (count() == 0) {
        // The texts are shared, not copied entry by entry.
        m_model->setStringList(texts);
        if (isVisible())
            layoutBeforePaint();
        return;
    }
    const int first = count();
    m_model->insertRows(first, int(texts.size()));
    for (int i = 0; i < texts.size(); ++i)
        m_model->setData(m_model->index(first + i), texts[i]);
}

// The view's own delayed layout runs on a timer, after the repaint already asked for (the
// caller's, or the reset's): the filled list would paint once before its layout and again after
// it. A queued call comes before that repaint, whose request waits at low priority, and it lays
// the list out once however many fillings come in the same turn of the event loop.
void TextList::layoutBeforePaint()
{
    if (m_layoutQueued)
        return;
    m_layoutQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_layoutQueued = false;
            executeDelayedItemsLayout();
        },
        Qt::QueuedConnection);
}

int TextList::currentRow() const
{
    return currentIndex().row();
}

void TextList::setCurrentRow(int row)
{
    setCurrentIndex(m_model->index(row));
}

int TextList::selectedRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() && selectionModel()->isSelected(current) ? current.row() : -1;
}

// From no selection, one down is the first entry and one up the last. Qt would move on from the
// entry it made current, unselected, when the list took the focus.
void TextList::keyPressEvent(QKeyEvent* event)
{
    const bool down = event->key() == Qt::Key_Down;
    if ((down || event->key() == Qt::Key_Up) && event->modifiers() == Qt::NoModifier &&
        selectedRow() < 0 && count() > 0) {
        // Current again, so that the entry takes the focus for a screen reader too.
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        setCurrentRow(down ? 0 : count() - 1);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void TextList::focusInEvent(QFocusEvent* event)
{
    showFocusInSelection(true);
    QListView::focusInEvent(event);
}

void TextList::focusOutEvent(QFocusEvent* event)
{
    showFocusInSelection(false);
    QListView::focusOutEvent(event);
}

void TextList::showFocusInSelection(bool focused)
{
    const QPalette standard = parentWidget() ? parentWidget()->palette() : QPalette();
    QPalette shown = standard;
    if (!focused) {
        // Where the style gives both states one colour, the unfocused selection is grey.
        QColor background = standard.color(QPalette::Inactive, QPalette::Highlight);
        QColor text = standard.color(QPalette::Inactive, QPalette::HighlightedText);
        if (background == standard.color(QPalette::Active, QPalette::Highlight)) {
            background = standard.color(QPalette::Active, QPalette::Midlight);
            text = standard.color(QPalette::Active, QPalette::WindowText);
        }
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            shown.setColor(group, QPalette::Highlight, background);
            shown.setColor(group, QPalette::HighlightedText, text);
        }
    }
    setPalette(shown);
}
