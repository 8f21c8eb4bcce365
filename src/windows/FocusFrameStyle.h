#pragma once

#include <QProxyStyle>

// The program's style: the desktop's, with a plain frame in the selection colour around the
// focused button or check box, where the desktop's own is a faint outline that a user looking
// for the keyboard's place hardly sees.
class FocusFrameStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

    // The frame's thickness in device-independent pixels.
    static constexpr int kFrameWidth = 2;
};
