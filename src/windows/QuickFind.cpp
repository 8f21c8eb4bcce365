#include "QuickFind.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QStringListModel>

namespace {

const char* const kTag = "tag";

QString tagOf(const QObject* control)
{
    return control->property(kTag).toString();
}

// The label of that name on the window of the focused control (the active window).
QLabel* labelOn(const QWidget* focused, const QString& name)
{
    if (!focused || name.isEmpty())
        return nullptr;
    return focused->window()->findChild<QLabel*>(name);
}

void setCaption(QLabel* label, const QString& text)
{
    label->setText(text);
    if (label->property("autoSize").toBool())
        label->adjustSize();
}

int rowCount(const QListView* list)
{
    const QAbstractItemModel* model = list->model();
    return model ? model->rowCount(list->rootIndex()) : 0;
}

// The first row from `from` on, going by step (1 or -1), whose text matches; -1 when none.
template <class Matches> int findRow(const QListView* list, int from, int step, Matches matches)
{
    const int count = rowCount(list);
    // A string list model hands all its texts over at once, so a long list is searched as
    // fast as a plain list of texts.
    if (const auto* strings = qobject_cast<const QStringListModel*>(list->model());
        strings && list->modelColumn() == 0 && !list->rootIndex().isValid()) {
        const QStringList texts = strings->stringList();
        for (int row = from; row >= 0 && row < count; row += step) {
            if (matches(texts[row]))
                return row;
        }
        return -1;
    }
    const QAbstractItemModel* model = list->model();
    for (int row = from; row >= 0 && row < count; row += step) {
        const QModelIndex index = model->index(row, list->modelColumn(), list->rootIndex());
        if (matches(index.data(Qt::DisplayRole).toString()))
            return row;
    }
    return -1;
}

// Through the view, so the list's selection handling runs as for a user's choice.
void makeCurrent(QListView* list, int row)
{
    list->setCurrentIndex(list->model()->index(row, list->modelColumn(), list->rootIndex()));
}

QString typedCharacter(int code)
{
    const char32_t c = char32_t(code);
    return QString::fromUcs4(&c, 1);
}

} // namespace

bool FindMatches(const QString& entry, const QString& searchText)
{
    return entry.contains(searchText, Qt::CaseInsensitive);
}

bool FindMatchesLower(const QString& entry, const QString& searchText)
{
    return entry.toLower().contains(searchText.toLower());
}

void FindInit(QString& labelName)
{
    QWidget* focused = QApplication::focusWidget();
    if (!focused)
        return;
    if (labelName.isEmpty()) {
        const QString tag = tagOf(focused);
        if (!labelOn(focused, tag))
            return;
        labelName = tag;
    }
    if (!qobject_cast<QListView*>(focused))
        return;
    QLabel* label = labelOn(focused, labelName);
    if (!label) {
        // A name given for a label that isn't there: the list's own label still starts afresh.
        if (QLabel* own = labelOn(focused, tagOf(focused)))
            own->setProperty(kTag, QString());
        return;
    }
    setCaption(label, QString());
    label->setProperty(kTag, QString());
}

void FindKeyPress(int& keyAscii, QString& labelName)
{
    auto* list = qobject_cast<QListView*>(QApplication::focusWidget());
    if (!list)
        return;
    if (labelName.isEmpty()) {
        const QString tag = tagOf(list);
        if (tag.isEmpty())
            return;
        labelName = tag;
    }
    // Without its label a list has nowhere to keep a search text: the key stays the list's.
    QLabel* label = labelOn(list, labelName);
    if (!label)
        return;

    QString text = tagOf(label);
    switch (keyAscii) {
    case findkey::Escape:
        text.clear();
        break;
    case findkey::Backspace:
        if (text.isEmpty())
            return;
        text.chop(1);
        break;
    case findkey::CtrlBackspace:
        if (text.isEmpty())
            return;
        text.clear();
        break;
    default:
        text =
            text.isEmpty() ? typedCharacter(keyAscii).toUpper() : text + typedCharacter(keyAscii);
        break;
    }
    label->setProperty(kTag, text);

    const int row =
        findRow(list, 0, 1, [&text](const QString& entry) { return FindMatches(entry, text); });
    if (row >= 0)
        makeCurrent(list, row);
    keyAscii = 0;
    setCaption(label, text);
}

void FindKeyUp(int& keyCode, QString& labelName)
{
    QWidget* focused = QApplication::focusWidget();
    if (!focused)
        return;
    if (labelName.isEmpty()) {
        const QString tag = tagOf(focused);
        if (labelOn(focused, tag))
            labelName = tag;
    }
    const QLabel* label = labelOn(focused, labelName);
    if (!label)
        return;
    const QString text = tagOf(label);
    if (text.isEmpty())
        return;
    auto* list = qobject_cast<QListView*>(focused);
    if (!list)
        return;

    int step = 0;
    if (keyCode == findkey::Down)
        step = 1;
    else if (keyCode == findkey::Up)
        step = -1;
    else
        return;
    // The list has already moved its current entry on the key press: the search starts there.
    const int current = list->currentIndex().row();
    const int from = step > 0 ? qMax(current, 0) : qMin(current, rowCount(list) - 1);
    const int row = findRow(
        list, from, step, [&text](const QString& entry) { return FindMatchesLower(entry, text); });
    if (row >= 0) {
        makeCurrent(list, row);
        keyCode = 0;
    }
}
