#pragma once
// A document window: one rich-text control filling the client area but for
// a margin of 100 twips, wrapping 400 twips inside its own width. The main
// window puts it into an MDI child window.
#include <QDateTime>
#include <QWidget>
#include <optional>

class RichTextBox;

// A file as it stood on disk when the document last read or wrote it.
struct DiskStamp {
    QString path; // as the caption names it
    qint64 size = 0;
    QDateTime modified;
};

class frmDocument : public QWidget {
    Q_OBJECT
public:
    explicit frmDocument(QWidget *parent = nullptr);

    RichTextBox *rtfText = nullptr;

    // The window title (of the MDI child window once it holds this one).
    QString Caption() const;
    void setCaption(const QString &caption);

    // The document's file when it was opened or last saved, so that Save
    // can tell that another program changed it since.
    std::optional<DiskStamp> fileStamp;

    // Client area in twips.
    float ScaleWidth() const;
    float ScaleHeight() const;
    // Resizes the client area to a size given in twips; ScaleWidth and
    // ScaleHeight report these values while the pixel size still matches.
    void setScaleSize(float widthTwips, float heightTwips);

public slots:
    void Form_Load();
    void Form_Resize();
    void rtfText_SelChange();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    std::optional<QSize> m_scalePixels;
    float m_scaleWidth = 0;
    float m_scaleHeight = 0;
};
