/*
 * Sets detectable auto-repeat on the X connection that Qt itself uses, so the QGuiApplication must
 * exist before the call.
 */
#include "KeyRepeat.h"

#include <QGuiApplication>

#ifdef TAVREL_HAVE_X11
#include <X11/XKBlib.h>
#endif

void reportHeldKeysAsPresses()
{
#ifdef TAVREL_HAVE_X11
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display())
        return;
    Bool supported = False;
    XkbSetDetectableAutoRepeat(x11->display(), True, &supported);
#endif
}
