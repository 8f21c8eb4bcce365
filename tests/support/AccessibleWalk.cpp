#include "AccessibleWalk.h"

#include <QObject>

using namespace Qt::StringLiterals;

namespace {

QString nodeLabel(QAccessibleInterface* node)
{
    QObject* object = node->object();
    if (object && !object->objectName().isEmpty())
        return object->objectName();
    return object ? QString::fromLatin1(object->metaObject()->className()) : u"(no object)"_s;
}

void walk(QAccessibleInterface* node, const QString& parentPath, QList<AccessibleNode>& out)
{
    if (!node || !node->isValid())
        return;
    const QAccessible::State state = node->state();
    AccessibleNode entry;
    entry.role = node->role();
    entry.name = node->text(QAccessible::Name);
    entry.objectName = node->object() ? node->object()->objectName() : QString();
    entry.path = parentPath.isEmpty() ? nodeLabel(node) : parentPath + u'/' + nodeLabel(node);
    entry.focusable = state.focusable;
    entry.visible = !state.invisible;
    out.append(entry);
    const QString path = entry.path;
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), path, out);
}

// A plain container (a scroll area's viewport, the frame around its scroll bar) is no control
// a screen reader stops at unless it takes the focus; what it contains is still walked.
bool isPlainContainer(const AccessibleNode& node)
{
    switch (node.role) {
    case QAccessible::Client:
    case QAccessible::Grouping:
    case QAccessible::Pane:
        return !node.focusable;
    default:
        return false;
    }
}

} // namespace

QList<AccessibleNode> accessibleTree(QObject* root)
{
    QList<AccessibleNode> out;
    walk(QAccessible::queryAccessibleInterface(root), QString(), out);
    return out;
}

QStringList unnamedReachableNodes(QObject* root)
{
    QStringList unnamed;
    for (const AccessibleNode& node : accessibleTree(root)) {
        // A label named by what it shows says nothing while it shows nothing.
        const bool blankLabel = node.role == QAccessible::StaticText && !node.focusable;
        if ((node.focusable || node.visible) && !isPlainContainer(node) && !blankLabel &&
            node.name.trimmed().isEmpty())
            unnamed.append(u"role %1 at %2"_s.arg(int(node.role)).arg(node.path));
    }
    return unnamed;
}
