#pragma once

#include <QAccessible>
#include <QList>
#include <QString>
#include <QStringList>

class QObject;

// One object of a window's accessibility tree, as a screen reader meets it.
struct AccessibleNode {
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString objectName; // of the object behind it, where there is one
    QString path;       // the object names from the window down, for messages
    bool focusable = false;
    bool visible = false;
};

// Every node of root's accessibility tree, root first, depth first.
QList<AccessibleNode> accessibleTree(QObject* root);

// The nodes a user can reach (focusable or visible) that have no name a screen reader could
// speak, each described by its role and path; empty when every such node is named. Plain
// containers that take no focus (viewports, scroll bar frames) are no such nodes, nor are labels
// that show nothing, as a label is named by what it shows.
QStringList unnamedReachableNodes(QObject* root);
