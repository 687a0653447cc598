#include "document/frmDocument.h"

#include "document/DocumentHost.h"
#include "platform/Policy.h"
#include "document/RichTextBox.h"
#include "platform/Toolbar.h"
#include "platform/Twips.h"

#include <QResizeEvent>

frmDocument::frmDocument(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmDocument"));
    rtfText = new RichTextBox(this);
    setFocusProxy(rtfText);
    connect(rtfText, &RichTextBox::SelChange, this, &frmDocument::rtfText_SelChange);
    Form_Load();
}

QString frmDocument::Caption() const
{
    return windowTitle();
}

void frmDocument::setCaption(const QString &caption)
{
    setWindowTitle(caption);
    // Inside an MDI child window the child's title is what the user sees.
    if (parentWidget() && parentWidget()->inherits("QMdiSubWindow"))
        parentWidget()->setWindowTitle(caption);
}

float frmDocument::ScaleWidth() const
{
    if (m_scalePixels && m_scalePixels->width() == width())
        return m_scaleWidth;
    return twips::fromPixelsX(width(), this);
}

float frmDocument::ScaleHeight() const
{
    if (m_scalePixels && m_scalePixels->height() == height())
        return m_scaleHeight;
    return twips::fromPixelsY(height(), this);
}

void frmDocument::setScaleSize(float widthTwips, float heightTwips)
{
    const QSize px(twips::toPixelsX(widthTwips, this), twips::toPixelsY(heightTwips, this));
    m_scaleWidth = widthTwips;
    m_scaleHeight = heightTwips;
    m_scalePixels = px;
    const bool resizes = size() != px && isVisible();
    resize(px);
    // A hidden widget gets its resize event only when shown.
    if (!resizes)
        Form_Resize();
}

void frmDocument::Form_Load()
{
    Form_Resize();
}

void frmDocument::Form_Resize()
{
    Attempt([this] {
        const float w = ScaleWidth() - 200.0f;
        const float h = ScaleHeight() - 200.0f;
        rtfText->Move(100.0f, 100.0f, w, h);
    });
    Attempt([this] { rtfText->setRightMargin(rtfText->Width() - 400.0f); });
}

void frmDocument::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    Form_Resize();
}

namespace {
void showPressed(const char *key, bool pressed)
{
    // The host and its six buttons exist before any document; without them
    // (a control used on its own) there is nothing to show.
    Toolbar *toolbar = MainWindow ? MainWindow->toolbar() : nullptr;
    ToolbarButton *button = toolbar ? toolbar->Buttons(QString::fromLatin1(key)) : nullptr;
    if (button)
        button->setValue(pressed ? 1 : 0);
}
}

void frmDocument::rtfText_SelChange()
{
    showPressed("Bold", rtfText->SelBold() == true);
    showPressed("Italic", rtfText->SelItalic() == true);
    showPressed("Underline", rtfText->SelUnderline() == true);
    showPressed("Align Left", rtfText->SelAlignment() == 0);
    showPressed("Center", rtfText->SelAlignment() == 2);
    showPressed("Align Right", rtfText->SelAlignment() == 1);
}
