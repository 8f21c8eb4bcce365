#pragma once

#include <QListView>
#include <QStringList>

class QStringListModel;

// A list box of plain-text entries kept as one list of texts: a long dish list fills, empties
// and is searched without an object per entry. One entry at most is selected.
class TextList : public QListView {
    Q_OBJECT
public:
    explicit TextList(QWidget* parent = nullptr);

    int count() const;
    QString text(int row) const; // empty outside 0..count() - 1
    QStringList entries() const;

    void clear();
    // Appends the texts in one insertion.
    void addItems(const QStringList& texts);
    void addItem(const QString& text) { addItems({text}); }

    int currentRow() const;
    // Makes the entry current and selected, as a click does; -1 makes none current.
    void setCurrentRow(int row);
    // The selected entry, or -1. The current entry alone (as the focus sets it on a list nobody
    // has chosen in yet) is no choice.
    int selectedRow() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

Q_SIGNALS:
    // The selected entry changed: a click, a key, or the program's own setCurrentRow.
    void itemSelectionChanged();

private:
    void layoutBeforePaint();
    // The selection in the active colour while the list has the focus, in the inactive one
    // otherwise, so the focused list stands out.
    void showFocusInSelection(bool focused);

    QStringListModel* m_model;
    bool m_layoutQueued = false;
};
