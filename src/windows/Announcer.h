#pragma once

#include <QWidget>

// Tells a screen reader a short message without taking the focus: an invisible notification
// that appears with the message as its name, which Orca speaks as it shows. Qt of this
// generation has no announcement of its own, and its name and description change events carry
// the changed object where a screen reader expects the new text, so they are never spoken.
class Announcer : public QWidget {
    Q_OBJECT
public:
    explicit Announcer(QWidget* parent);

    void announce(const QString& message);
};
