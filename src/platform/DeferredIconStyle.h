#pragma once
// The application's style with its standard icons loaded on first use.
//
// Menu bars, toolbars and document windows ask the style for icons they show
// only in rare cases (the overflow arrow, the window menu's entries). Loading
// them reads image files and the image plugins with them, a large share of
// the program's start-up; here each one is read when something first
// paints it or asks for its pixels.
#include <QProxyStyle>

class DeferredIconStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Wraps a new instance of the style the application uses now.
    DeferredIconStyle();
    // Wraps the given style and takes ownership of it.
    explicit DeferredIconStyle(QStyle *base);

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};

// Puts DeferredIconStyle in place of the application's style. Call before
// the first widget is made.
void UseDeferredIconStyle();
