#include "app/frmSplash.h"

#include "app/Module1.h"
#include "platform/SystemFont.h"
#include "platform/ToolbarIcons.h"
#include "platform/Twips.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace {
// Client area and the right edge of the label column, in twips.
constexpr float ClientWidth = 7455;
constexpr float ClientHeight = 4605;
constexpr float LabelColumnRight = 7125;

// A label of fixed size; never lower than its text needs, so that the
// system's default font is not cut off at the bottom.
QLabel *fixedLabel(QWidget *parent, const char *name, const QString &text, float left, float top,
                   float width, float height, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(align);
    QRect r = twips::toPixelRect(parent, left, top, width, height);
    r.setHeight(qMax(r.height(), label->sizeHint().height()));
    label->setGeometry(r);
    return label;
}

// Sizes a label to its text and places it. A right-aligned one that would
// run past the label column grows to the left instead.
void growFrom(QLabel *label, QPointF place)
{
    QWidget *parent = label->parentWidget();
    label->adjustSize();
    int x = twips::toPixelsX(float(place.x()), parent);
    const int right = twips::toPixelsX(LabelColumnRight, parent);
    if ((label->alignment() & Qt::AlignRight) && x + label->width() > right)
        x = right - label->width();
    label->move(x, twips::toPixelsY(float(place.y()), parent));
}

// Where the growing labels start, in twips.
constexpr QPointF ProductNamePlace(2520, 1080);
constexpr QPointF PlatformPlace(5460, 2400);
constexpr QPointF VersionPlace(5925, 2760);

QLabel *growingLabel(QWidget *parent, const char *name, const QString &text, QPointF place,
                     const QFont &font, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->setAlignment(align);
    growFrom(label, place);
    return label;
}
}

frmSplash::frmSplash(QWidget *parent)
    : QFrame(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(AppTitle());
    // The fixed dialog border, drawn by the panel itself since the window
    // has no frame from the window system.
    setFrameStyle(QFrame::WinPanel | QFrame::Raised);
    const int border = frameWidth();

    auto *client = new QWidget(this);
    client->setGeometry(border, border, twips::toPixelsX(ClientWidth, this),
                        twips::toPixelsY(ClientHeight, this));
    setFixedSize(client->width() + 2 * border, client->height() + 2 * border);

    fraMainFrame = new QFrame(client);
    fraMainFrame->setObjectName(QStringLiteral("fraMainFrame"));
    fraMainFrame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    fraMainFrame->setGeometry(twips::toPixelRect(client, 45, -15, 7380, 4590));
    QWidget *frame = fraMainFrame;

    picLogo = new QLabel(frame);
    picLogo->setObjectName(QStringLiteral("picLogo"));
    picLogo->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picLogo->setAutoFillBackground(true);
    QPalette logoPalette = picLogo->palette();
    logoPalette.setColor(QPalette::Window, QColor(0xC0, 0xFF, 0xFF));
    picLogo->setPalette(logoPalette);
    picLogo->setPixmap(ApplicationIcon().pixmap(32, 32));
    picLogo->setAlignment(Qt::AlignCenter);
    picLogo->setGeometry(twips::toPixelRect(frame, 510, 855, 735, 705));

    lblSubtitle = fixedLabel(frame, "lblSubtitle", tr("Esercizi di completamento e di riordino"),
                             270, 300, 6855, 255, Qt::AlignRight | Qt::AlignVCenter);
    lblProductName = growingLabel(frame, "lblProductName", QString(), ProductNamePlace,
                                  DialogFont(29.25, true));
    lblPlatform = growingLabel(frame, "lblPlatform", tr("Piattaforma"), PlatformPlace, DialogFont(13.5, true),
                               Qt::AlignRight | Qt::AlignVCenter);
    lblVersion = growingLabel(frame, "lblVersion", QString(), VersionPlace, DialogFont(12, true),
                              Qt::AlignRight | Qt::AlignVCenter);
    lblWarning = fixedLabel(frame, "lblWarning", tr("Avviso"), 300, 3720, 6855, 195);
    lblRights = fixedLabel(frame, "lblRights", tr("Per la scuola"), 4710, 3120, 2415, 255);
    lblCompany = fixedLabel(frame, "lblCompany", tr("Società"), 4710, 3330, 2415, 255);

    Load();
    centreOnScreen();
}

void frmSplash::Load()
{
    lblVersion->setText(VersionText());
    growFrom(lblVersion, VersionPlace);
    lblProductName->setText(AppTitle());
    growFrom(lblProductName, ProductNamePlace);
}

void frmSplash::centreOnScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect r = rect();
    r.moveCenter(screen->geometry().center());
    move(r.topLeft());
}
