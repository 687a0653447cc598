#include "about/frmAbout.h"

#include "platform/Launcher.h"
#include "platform/MessageBox.h"
#include "platform/Policy.h"
#include "platform/Registry.h"
#include "platform/SystemFont.h"
#include "platform/Twips.h"

#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QtEndian>

namespace {
// Where the system-information tool is registered.
const QString RegKeySysInfo = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString RegValSysInfo = QStringLiteral("PATH");
const QString RegKeySysInfoLoc = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
const QString RegValSysInfoLoc = QStringLiteral("MSINFO");
const QString SysInfoProgram = QStringLiteral("\\MSINFO32.EXE");

// The room GetKeyValue gives a value's data.
constexpr quint32 ValueBufferSize = 1024;

// The box's outer size, in twips.
constexpr float BoxWidth = 7770;
constexpr float BoxHeight = 4995;

const QColor LightCyan(0xC0, 0xFF, 0xFF);
const QColor DarkRed(0xC0, 0x00, 0x00);
const QColor Blue(0x00, 0x00, 0xFF);
const QColor SeparatorGrey(0x80, 0x80, 0x80);

void setTextColour(QWidget *w, const QColor &colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    w->setPalette(p);
}

// A transparent label at its place. It is never lower than its text needs,
// so that a face larger than the designed one is not cut off at the bottom.
QLabel *placedLabel(QWidget *parent, const char *name, float left, float top, float width, float height,
                    Qt::Alignment align, bool wordWrap = false, const QFont *font = nullptr)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(align);
    label->setWordWrap(wordWrap);
    if (font)
        label->setFont(*font);
    label->setGeometry(twips::toPixelRect(parent, left, top, width, height));
    return label;
}

void fitHeight(QLabel *label)
{
    const int needed = label->wordWrap() ? label->heightForWidth(label->width())
                                         : label->sizeHint().height();
    if (needed > label->height())
        label->resize(label->width(), needed);
}
}

frmAbout::frmAbout(Registry &registry, FileTest &files, Launcher &launcher, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_registry(registry), m_files(files), m_launcher(launcher)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(tr("Informazioni su Mirvo"));
    setFont(DialogFont(8));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setFixedSize(twips::toPixelsX(BoxWidth, this), twips::toPixelsY(BoxHeight, this));

    // The buttons come first, so that OK is first in the tab order and has
    // the focus when the box opens.
    cmdOK = new QPushButton(tr("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(twips::toPixelRect(this, 5805, 3705, 1467, 345));
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton(tr("&System Info..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    cmdSysInfo->setGeometry(twips::toPixelRect(this, 5820, 4155, 1452, 345));

    picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picIcon->setAutoFillBackground(true);
    QPalette iconPalette = picIcon->palette();
    iconPalette.setColor(QPalette::Window, LightCyan);
    picIcon->setPalette(iconPalette);
    picIcon->setAlignment(Qt::AlignCenter);
    picIcon->setGeometry(twips::toPixelRect(this, 240, 240, 540, 540));
    // The picture fills the box inside its border: 32 by 32 at the usual
    // 96 dots per inch, as the designed size was made for.
    const int side = picIcon->contentsRect().width();
    picIcon->setPixmap(QIcon(QStringLiteral(":/icons/mirvo.svg")).pixmap(side, side));

    const QFont titleFont = DialogFont(18, true);
    lblTitle = placedLabel(this, "lblTitle", 1050, 240, 4092, 480, Qt::AlignHCenter | Qt::AlignTop, false,
                           &titleFont);
    setTextColour(lblTitle, DarkRed);
    lblVersion = placedLabel(this, "lblVersion", 1050, 840, 4095, 225, Qt::AlignHCenter | Qt::AlignTop);
    lblDescription = placedLabel(this, "lblDescription", 840, 1080, 4095, 690, Qt::AlignLeft | Qt::AlignTop,
                                 true);
    setTextColour(lblDescription, Qt::black);
    const QFont contactFont = DialogFont(13.5);
    Label1 = placedLabel(this, "Label1", 1200, 1920, 4695, 375, Qt::AlignHCenter | Qt::AlignTop, false,
                         &contactFont);
    setTextColour(Label1, Blue);
    Label1->setText(tr("Segnalazioni: vedere il README"));
    lblDisclaimer = placedLabel(this, "lblDisclaimer", 255, 2625, 5190, 1905, Qt::AlignLeft | Qt::AlignTop,
                                true);
    setTextColour(lblDisclaimer, Qt::black);

    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);

    Load();
}

void frmAbout::Load()
{
    lblVersion->setText(tr("Versione ") + QString::number(MIRVO_VERSION_MAJOR) + QLatin1Char('.')
                        + QString::number(MIRVO_VERSION_MINOR) + QLatin1Char('.')
                        + QString::number(MIRVO_VERSION_PATCH));
    lblTitle->setText(QStringLiteral("Mirvo"));
    lblDescription->setText(
        tr("Insostituibile strumento che permette di effettuare un test su un qualsiasi argomento"));
    const QString crlf = QStringLiteral("\r\n");
    lblDisclaimer->setText(tr("Si possono estrapolare da un testo scritto ") + crlf
                           + tr("alcune parole che poi sono riscritte in basso ") + crlf
                           + tr("e devono essere risistemate al posto giusto. ") + crlf
                           + tr("Il penultimo tasto della barra aggiunge il segnaposto alla parola evidenziata ")
                           + crlf + tr("L'ultimo realizza il Mirvo"));
    for (QLabel *label : {lblTitle, lblVersion, lblDescription, Label1, lblDisclaimer})
        fitHeight(label);
}

void frmAbout::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    // The white separator, two wide, under the grey one drawn one wide: an
    // etched line below the contact line.
    const auto line = [this, &painter](float x1, float x2, float y, int width, const QColor &colour) {
        const int left = twips::toPixelsX(x1, this);
        painter.fillRect(left, twips::toPixelsY(y, this), twips::toPixelsX(x2, this) - left, width, colour);
    };
    line(240, 7320, 2445, 2, Qt::white);
    line(225, 5657, 2430, 1, SeparatorGrey);
}

void frmAbout::keyPressEvent(QKeyEvent *event)
{
    // OK is also the cancel button: Esc presses it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdOK->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmAbout::cmdOK_Click()
{
    accept();
}

void frmAbout::cmdSysInfo_Click()
{
    StartSysInfo();
}

void frmAbout::StartSysInfo()
{
    // Any failure on the way, the start included, ends in the message.
    bool started = false;
    Attempt([this, &started] {
        QString SysInfoPath;
        if (GetKeyValue(reg::HKeyLocalMachine, RegKeySysInfo, RegValSysInfo, SysInfoPath)) {
            // The registered path is started as it is, without an existence test.
        } else if (GetKeyValue(reg::HKeyLocalMachine, RegKeySysInfoLoc, RegValSysInfoLoc, SysInfoPath)
                   && m_files.FileExists(SysInfoPath + SysInfoProgram)) {
            SysInfoPath += SysInfoProgram;
        } else {
            return;
        }
        started = m_launcher.StartProgram(SysInfoPath);
    });
    if (!started)
        ShowMessage(this, tr("Informazioni sul sistema non disponibili in questa fase."));
}

bool frmAbout::GetKeyValue(quint32 KeyRoot, const QString &KeyName, const QString &SubKeyRef, QString &KeyVal)
{
    // Read rights only: the key is never written, and asking for more is
    // refused to ordinary users on the local machine's keys.
    Registry::KeyHandle hKey = 0;
    if (m_registry.OpenKey(KeyRoot, KeyName, 0, reg::KeyRead, hKey) != reg::ErrorSuccess) {
        KeyVal = QString();
        return false;
    }

    QByteArray tmpVal(ValueBufferSize, '\0');
    quint32 KeyValSize = ValueBufferSize;
    quint32 KeyValType = 0;
    if (m_registry.QueryValue(hKey, SubKeyRef, KeyValType, tmpVal.data(), KeyValSize) != reg::ErrorSuccess) {
        KeyVal = QString();
        m_registry.CloseKey(hKey);
        return false;
    }

    switch (KeyValType) {
    case reg::RegSz: {
        const qsizetype end = tmpVal.indexOf('\0');
        KeyVal = QString::fromLocal8Bit(end < 0 ? tmpVal : tmpVal.left(end));
        break;
    }
    case reg::RegDword:
        // The number as the system stores it, low byte first.
        KeyVal = QString::number(qFromLittleEndian<quint32>(tmpVal.constData()));
        break;
    default:
        break;
    }

    m_registry.CloseKey(hKey);
    return true;
}

void ShowAboutBox(QWidget *owner)
{
    const std::unique_ptr<Registry> registry = SystemRegistry();
    DiskFileTest files;
    ProcessLauncher launcher;
    // Guarded: closing the owner while the box is open deletes the box too.
    QPointer<frmAbout> box = new frmAbout(*registry, files, launcher, owner);
    box->exec();
    delete box;
}
