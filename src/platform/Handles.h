#pragma once

#include <QIcon>
#include <QtGlobal>

class QObject;

// 32-bit numbers standing for windows and icons. The notification-area icon record carries its
// window and its picture as numbers, so both ends of a shell request need a way from an object
// to a number and back. This registry is that way and nothing more; it is used on the UI thread
// only. 0 stands for no window and no icon.

// The same object always gets the same number while it lives.
quint32 windowHandle(QObject* window);
// The object behind a number, or nullptr when the number is unknown or its object is gone.
QObject* windowFromHandle(quint32 hWnd);

// Registers the icon: icons with the same cacheKey (copies of one icon) share a number.
quint32 iconHandle(const QIcon& icon);
// The icon behind a number; a null icon when the number is unknown.
QIcon iconFromHandle(quint32 hIcon);
