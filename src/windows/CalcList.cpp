#include "CalcList.h"

#include <QStringListModel>

CalcList::CalcList(QWidget* parent)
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
}

int CalcList::count() const
{
    return m_model->rowCount();
}

QString CalcList::text(int row) const
{
    return m_model->data(m_model->index(row), Qt::DisplayRole).toString();
}

QStringList CalcList::entries() const
{
    return m_model->stringList();
}

void CalcList::clear()
{
    m_model->setStringList({});
}

void CalcList::addItems(const QStringList& texts)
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
void CalcList::layoutBeforePaint()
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

int CalcList::currentRow() const
{
    return currentIndex().row();
}

void CalcList::setCurrentRow(int row)
{
    setCurrentIndex(m_model->index(row));
}

int CalcList::selectedRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() && selectionModel()->isSelected(current) ? current.row() : -1;
}
