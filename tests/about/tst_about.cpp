// The About box: its window, controls and texts, its keys, the system-
// information button against a registry, file test and launcher held in
// memory, and the registry lookup itself.
#include "Fakes.h"
#include "platform/Twips.h"
#include "about/frmAbout.h"

#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QtEndian>

namespace {
const QString ToolKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString LocationKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
const QString NoTool = QStringLiteral("Informazioni sul sistema non disponibili in questa fase.");

QByteArray dword(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A box with its own services, not shown.
struct Box {
    FakeRegistry registry;
    FakeFileTest files;
    FakeLauncher launcher;
    frmAbout box{registry, files, launcher};
};
}

class tst_about : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void windowIsFixedWhiteAndCaptioned();
    void controlsAtTheirPlaces_data();
    void controlsAtTheirPlaces();
    void colours_data();
    void colours();
    void fonts_data();
    void fonts();
    void textsSetAtLoad();
    void textsFitTheirControls_data();
    void textsFitTheirControls();
    void separatorLinesDrawn();
    void iconShownOnLightCyan();
    void centredOnOwner();

    void keys_data();
    void keys();
    void showAboutBoxIsModalAndDeletesTheBox();

    void startSysInfo_data();
    void startSysInfo();

    void getKeyValue_data();
    void getKeyValue();
    void getKeyValueAsksForReadRightsOnly();
};

void tst_about::initTestCase()
{
    QVERIFY(QFile::exists(QStringLiteral(":/icons/mirvo.svg")));
}

void tst_about::windowIsFixedWhiteAndCaptioned()
{
    Box b;
    QCOMPARE(b.box.windowTitle(), QStringLiteral("Informazioni su Mirvo"));
    const QSize size(twips::toPixelsX(7770, &b.box), twips::toPixelsY(4995, &b.box));
    QCOMPARE(b.box.minimumSize(), size);
    QCOMPARE(b.box.maximumSize(), size);
    b.box.show();
    QCOMPARE(b.box.size(), size);
    const Qt::WindowFlags flags = b.box.windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
    QVERIFY(b.box.autoFillBackground());
    QCOMPARE(b.box.palette().color(QPalette::Window), QColor(Qt::white));
}

void tst_about::controlsAtTheirPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRectF>("place"); // twips: left, top, width, height
    QTest::newRow("picIcon") << "picIcon" << QRectF(240, 240, 540, 540);
    QTest::newRow("lblTitle") << "lblTitle" << QRectF(1050, 240, 4092, 480);
    QTest::newRow("lblVersion") << "lblVersion" << QRectF(1050, 840, 4095, 225);
    QTest::newRow("lblDescription") << "lblDescription" << QRectF(840, 1080, 4095, 690);
    QTest::newRow("Label1") << "Label1" << QRectF(1200, 1920, 4695, 375);
    QTest::newRow("lblDisclaimer") << "lblDisclaimer" << QRectF(255, 2625, 5190, 1905);
    QTest::newRow("cmdOK") << "cmdOK" << QRectF(5805, 3705, 1467, 345);
    QTest::newRow("cmdSysInfo") << "cmdSysInfo" << QRectF(5820, 4155, 1452, 345);
}

void tst_about::controlsAtTheirPlaces()
{
    QFETCH(QString, name);
    QFETCH(QRectF, place);
    Box b;
    auto *w = b.box.findChild<QWidget *>(name);
    QVERIFY(w);
    QCOMPARE(w->parentWidget(), &b.box);
    QCOMPARE(w->x(), twips::toPixelsX(float(place.left()), w));
    QCOMPARE(w->y(), twips::toPixelsY(float(place.top()), w));
    QCOMPARE(w->width(), twips::toPixelsX(float(place.width()), w));
    QCOMPARE(w->height(), twips::toPixelsY(float(place.height()), w));
    // Nothing lies outside the box.
    QVERIFY(b.box.rect().contains(w->geometry()));
}

void tst_about::colours_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("picIcon light cyan") << "picIcon" << int(QPalette::Window) << QColor(0xC0, 0xFF, 0xFF);
    QTest::newRow("lblTitle dark red") << "lblTitle" << int(QPalette::WindowText) << QColor(0xC0, 0, 0);
    QTest::newRow("lblDescription black") << "lblDescription" << int(QPalette::WindowText) << QColor(Qt::black);
    QTest::newRow("Label1 blue") << "Label1" << int(QPalette::WindowText) << QColor(0, 0, 0xFF);
    QTest::newRow("lblDisclaimer black") << "lblDisclaimer" << int(QPalette::WindowText) << QColor(Qt::black);
}

void tst_about::colours()
{
    QFETCH(QString, name);
    QFETCH(int, role);
    QFETCH(QColor, colour);
    Box b;
    auto *w = b.box.findChild<QWidget *>(name);
    QVERIFY(w);
    QCOMPARE(w->palette().color(QPalette::ColorRole(role)), colour);
    // Labels are transparent: the white of the box shows through.
    if (name != QLatin1String("picIcon"))
        QVERIFY(!w->autoFillBackground());
    else
        QVERIFY(w->autoFillBackground());
}

void tst_about::fonts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qreal>("points");
    QTest::addColumn<bool>("bold");
    QTest::newRow("lblTitle 18 point bold") << "lblTitle" << 18.0 << true;
    QTest::newRow("Label1 13.5 point") << "Label1" << 13.5 << false;
}

void tst_about::fonts()
{
    QFETCH(QString, name);
    QFETCH(qreal, points);
    QFETCH(bool, bold);
    Box b;
    auto *w = b.box.findChild<QWidget *>(name);
    QVERIFY(w);
    QCOMPARE(w->font().pointSizeF(), points);
    QCOMPARE(w->font().bold(), bold);
    QCOMPARE(w->font().families().value(0), QStringLiteral("MS Sans Serif"));
    QCOMPARE(w->font().styleHint(), QFont::SansSerif);
    // Whatever face stands in, it is a real one of the requested size.
    QVERIFY(!QFontInfo(w->font()).family().isEmpty());
    QCOMPARE(QFontInfo(w->font()).bold(), bold);
}

void tst_about::textsSetAtLoad()
{
    Box b;
    QCOMPARE(b.box.lblVersion->text(), QStringLiteral("Versione 1.0.7"));
    QCOMPARE(b.box.lblTitle->text(), QStringLiteral("Mirvo"));
    QCOMPARE(b.box.lblDescription->text(),
             QStringLiteral("Insostituibile strumento che permette di effettuare un test su un qualsiasi argomento"));
    QCOMPARE(b.box.lblDisclaimer->text(),
             QStringLiteral("Si possono estrapolare da un testo scritto \r\n"
                            "alcune parole che poi sono riscritte in basso \r\n"
                            "e devono essere risistemate al posto giusto. \r\n"
                            "Il penultimo tasto della barra aggiunge il segnaposto alla parola evidenziata \r\n"
                            "L'ultimo realizza il Mirvo"));
    QVERIFY(b.box.lblDescription->wordWrap());
    QVERIFY(b.box.lblDisclaimer->wordWrap());
    QVERIFY(!b.box.Label1->text().isEmpty());
    QVERIFY(!b.box.Label1->text().contains(QLatin1Char('@')));
    QCOMPARE(b.box.cmdOK->text(), QStringLiteral("OK"));
    QCOMPARE(b.box.cmdSysInfo->text(), QStringLiteral("&System Info..."));
}

void tst_about::textsFitTheirControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("lblTitle") << "lblTitle";
    QTest::newRow("lblVersion") << "lblVersion";
    QTest::newRow("lblDescription") << "lblDescription";
    QTest::newRow("Label1") << "Label1";
    QTest::newRow("lblDisclaimer") << "lblDisclaimer";
}

void tst_about::textsFitTheirControls()
{
    QFETCH(QString, name);
    Box b;
    auto *label = b.box.findChild<QLabel *>(name);
    QVERIFY(label);
    const QFontMetrics fm(label->font());
    if (label->wordWrap()) {
        QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(label->text()));
    } else {
        QVERIFY2(fm.horizontalAdvance(label->text()) <= label->width(), qPrintable(label->text()));
        QVERIFY(fm.height() <= label->height());
    }
}

void tst_about::separatorLinesDrawn()
{
    Box b;
    b.box.show();
    const QImage image = b.box.grab().toImage();
    const auto px = [&](float x, float y) {
        return image.pixelColor(twips::toPixelsX(x, &b.box), twips::toPixelsY(y, &b.box));
    };
    // The grey line runs from 225 to 5657 at 2430; beyond it only white.
    QCOMPARE(px(230, 2430), QColor(0x80, 0x80, 0x80));
    QCOMPARE(px(3000, 2430), QColor(0x80, 0x80, 0x80));
    QCOMPARE(px(5600, 2430), QColor(0x80, 0x80, 0x80));
    QCOMPARE(px(6000, 2430), QColor(Qt::white));
    QCOMPARE(px(7000, 2445), QColor(Qt::white));
    // Above and below the pair: the box's own white.
    QCOMPARE(px(3000, 2340), QColor(Qt::white));
    QCOMPARE(px(3000, 2520), QColor(Qt::white));
}

void tst_about::iconShownOnLightCyan()
{
    Box b;
    const QPixmap pixmap = b.box.picIcon->pixmap();
    QVERIFY(!pixmap.isNull());
    QVERIFY(pixmap.width() <= b.box.picIcon->contentsRect().width());
    QVERIFY(pixmap.height() <= b.box.picIcon->contentsRect().height());
    b.box.show();
    // A corner inside the border shows the background, not the picture.
    const QImage image = b.box.picIcon->grab().toImage();
    const QPoint inside = b.box.picIcon->contentsRect().topLeft();
    QCOMPARE(image.pixelColor(inside), QColor(0xC0, 0xFF, 0xFF));
}

void tst_about::centredOnOwner()
{
    QWidget owner;
    owner.setGeometry(40, 30, 700, 520);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    FakeRegistry registry;
    FakeFileTest files;
    FakeLauncher launcher;
    frmAbout box(registry, files, launcher, &owner);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QPoint delta = box.frameGeometry().center() - owner.frameGeometry().center();
    QVERIFY2(delta.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(delta.x()).arg(delta.y())));
}

void tst_about::keys_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Esc closes") << "cmdOK" << int(Qt::Key_Escape) << 0 << true;
    QTest::newRow("Esc closes with System Info focused") << "cmdSysInfo" << int(Qt::Key_Escape) << 0 << true;
    QTest::newRow("Enter closes") << "cmdOK" << int(Qt::Key_Return) << 0 << true;
    QTest::newRow("keypad Enter closes") << "cmdOK" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
    QTest::newRow("Enter on focused System Info presses it") << "cmdSysInfo" << int(Qt::Key_Return) << 0 << false;
    QTest::newRow("Alt+S presses System Info") << "cmdOK" << int(Qt::Key_S) << int(Qt::AltModifier) << false;
}

void tst_about::keys()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, closes);
    Box b;
    // Nothing registered: System Info answers with its message.
    b.box.show();
    b.box.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&b.box));
    QWidget *target = b.box.findChild<QWidget *>(focus);
    target->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), target);

    MessageCatcher messages;
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // An access key presses its button with a short animation first.
    if (!closes)
        QTRY_VERIFY(!messages.texts.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(b.box.isVisible(), !closes);
    if (closes) {
        QCOMPARE(b.box.result(), int(QDialog::Accepted));
        QVERIFY(messages.texts.isEmpty());
    } else {
        QCOMPARE(messages.texts, QStringList{NoTool});
    }
}

void tst_about::showAboutBoxIsModalAndDeletesTheBox()
{
    QWidget owner;
    owner.resize(600, 450);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    for (int showing = 0; showing < 2; ++showing) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<frmAbout *>(QApplication::activeModalWidget());
            if (!box)
                return; // ShowAboutBox would hang: the failure shows as the timeout.
            seen = true;
            QCOMPARE(box->parentWidget(), &owner);
            QVERIFY(box->isModal());
            QCOMPARE(box->lblVersion->text(), QStringLiteral("Versione 1.0.7"));
            QTest::keyClick(box, Qt::Key_Escape);
        });
        ShowAboutBox(&owner);
        QVERIFY(seen);
        QVERIFY(owner.findChildren<frmAbout *>().isEmpty());
    }
}

// The registry: first value, second value, and whether the tool file exists
// in the second value's folder. An empty string means the value is missing.
void tst_about::startSysInfo_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("toolInFolder");
    QTest::addColumn<bool>("startSucceeds");
    QTest::addColumn<QStringList>("started");
    QTest::addColumn<bool>("message");

    const QString path = QStringLiteral("C:\\Programmi\\Strumenti\\msinfo32.exe");
    const QString folder = QStringLiteral("C:\\Programmi\\Shared Tools\\MSInfo");
    const QString combined = folder + QStringLiteral("\\MSINFO32.EXE");
    QTest::newRow("first value started as it is") << path << QString() << false << true << QStringList{path} << false;
    QTest::newRow("first value of a missing file: start fails, message")
        << QStringLiteral("C:\\Nessuna\\cartella.exe") << QString() << false << false
        << QStringList{QStringLiteral("C:\\Nessuna\\cartella.exe")} << true;
    QTest::newRow("first value wins over the second") << path << folder << true << true << QStringList{path} << false;
    QTest::newRow("first value failing does not fall back to the second")
        << path << folder << true << false << QStringList{path} << true;
    QTest::newRow("second value with the tool: combined path started")
        << QString() << folder << true << true << QStringList{combined} << false;
    QTest::newRow("second value without the tool: message") << QString() << folder << false << true << QStringList{}
                                                             << true;
    QTest::newRow("second value with the tool failing to start")
        << QString() << folder << true << false << QStringList{combined} << true;
    QTest::newRow("second value with a trailing separator keeps it")
        << QString() << QStringLiteral("D:\\Tools\\") << true << true << QStringList{QStringLiteral("D:\\Tools\\\\MSINFO32.EXE")}
        << false;
    QTest::newRow("neither value: message") << QString() << QString() << false << true << QStringList{} << true;
}

void tst_about::startSysInfo()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(bool, toolInFolder);
    QFETCH(bool, startSucceeds);
    QFETCH(QStringList, started);
    QFETCH(bool, message);

    Box b;
    if (!path.isEmpty())
        b.registry.setText(ToolKey, QStringLiteral("PATH"), path.toLocal8Bit());
    if (!folder.isEmpty()) {
        b.registry.setText(LocationKey, QStringLiteral("MSINFO"), folder.toLocal8Bit());
        if (toolInFolder)
            b.files.files.insert(folder + QStringLiteral("\\MSINFO32.EXE"));
    }
    b.launcher.succeeds = startSucceeds;
    b.box.show();

    MessageCatcher messages;
    b.box.cmdSysInfo->click();

    QCOMPARE(b.launcher.started, started);
    QCOMPARE(messages.texts, message ? QStringList{NoTool} : QStringList{});
    QCOMPARE(messages.titles, message ? QStringList{QStringLiteral("Mirvo")} : QStringList{});
    for (bool ok : messages.okOnly)
        QVERIFY(ok);
    // The first value is never checked on disk; the second only as the
    // folder followed by the tool's name.
    if (!path.isEmpty())
        QVERIFY(b.files.asked.isEmpty());
    else if (!folder.isEmpty())
        QCOMPARE(b.files.asked, QStringList{folder + QStringLiteral("\\MSINFO32.EXE")});
    QVERIFY(b.registry.openHandles.empty());
    QVERIFY(b.box.isVisible());
}

void tst_about::getKeyValue_data()
{
    QTest::addColumn<bool>("keyExists");
    QTest::addColumn<int>("type"); // -1: no such value
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("value");

    const QString before = QStringLiteral("prima");
    QTest::newRow("text") << true << 1 << QByteArray("C:\\Tools\\info.exe\0", 18) << true
                          << QStringLiteral("C:\\Tools\\info.exe");
    QTest::newRow("text of 1023 characters read whole")
        << true << 1 << QByteArray(1023, 'x').append('\0') << true << QString(1023, QLatin1Char('x'));
    QTest::newRow("text of 1024 characters fails")
        << true << 1 << QByteArray(1024, 'x').append('\0') << false << QString();
    QTest::newRow("text of 1024 bytes without its zero read whole")
        << true << 1 << QByteArray(1024, 'y') << true << QString(1024, QLatin1Char('y'));
    QTest::newRow("text cut at its first zero") << true << 1 << QByteArray("abc\0def\0", 8) << true
                                               << QStringLiteral("abc");
    QTest::newRow("empty text") << true << 1 << QByteArray(1, '\0') << true << QString();
    QTest::newRow("text in the 8-bit code page") << true << 1 << QStringLiteral("Città").toLocal8Bit().append('\0')
                                                 << true << QStringLiteral("Città");
    QTest::newRow("number 42") << true << 4 << dword(42) << true << QStringLiteral("42");
    QTest::newRow("number with no zero byte") << true << 4 << dword(0x12345678) << true
                                              << QStringLiteral("305419896");
    QTest::newRow("number with a low byte below 16") << true << 4 << dword(0x0105) << true
                                                     << QStringLiteral("261");
    QTest::newRow("number with a zero byte inside") << true << 4 << dword(0x00010001) << true
                                                    << QStringLiteral("65537");
    QTest::newRow("number 256") << true << 4 << dword(256) << true << QStringLiteral("256");
    QTest::newRow("number 0") << true << 4 << dword(0) << true << QStringLiteral("0");
    QTest::newRow("largest number") << true << 4 << dword(0xFFFFFFFFu) << true << QStringLiteral("4294967295");
    QTest::newRow("expandable text left as passed") << true << 2 << QByteArray("%WINDIR%\0", 9) << true << before;
    QTest::newRow("binary left as passed") << true << 3 << QByteArray("\x01\x02", 2) << true << before;
    QTest::newRow("no such value") << true << -1 << QByteArray() << false << QString();
    QTest::newRow("no such key") << false << -1 << QByteArray() << false << QString();
}

void tst_about::getKeyValue()
{
    QFETCH(bool, keyExists);
    QFETCH(int, type);
    QFETCH(QByteArray, data);
    QFETCH(bool, read);
    QFETCH(QString, value);

    Box b;
    const QString key = QStringLiteral("SOFTWARE\\Prova");
    if (keyExists)
        b.registry.addKey(key);
    if (type >= 0)
        b.registry.setValue(key, QStringLiteral("Valore"), quint32(type), data);

    QString KeyVal = QStringLiteral("prima");
    QCOMPARE(b.box.GetKeyValue(reg::HKeyLocalMachine, key, QStringLiteral("Valore"), KeyVal), read);
    QCOMPARE(KeyVal, value);
    if (!read)
        QVERIFY(KeyVal.isEmpty());
    QCOMPARE(b.registry.opens.size(), size_t(1));
    QCOMPARE(b.registry.opens[0].root, reg::HKeyLocalMachine);
    QCOMPARE(b.registry.opens[0].keyName, key);
    QCOMPARE(b.registry.opens[0].options, 0u);
    // Whatever happened, no key is left open.
    QVERIFY(b.registry.openHandles.empty());
}

void tst_about::getKeyValueAsksForReadRightsOnly()
{
    Box b;
    b.registry.setText(ToolKey, QStringLiteral("PATH"), "x");
    QString KeyVal;
    QVERIFY(b.box.GetKeyValue(reg::HKeyLocalMachine, ToolKey, QStringLiteral("PATH"), KeyVal));
    QCOMPARE(b.registry.opens.size(), size_t(1));
    const quint32 access = b.registry.opens[0].access;
    QVERIFY(access & reg::KeyQueryValue);
    QCOMPARE(access & (reg::KeySetValue | reg::KeyCreateSubKey | reg::KeyCreateLink), 0u);
    QCOMPARE(access, reg::KeyRead);
}

QTEST_MAIN(tst_about)
#include "tst_about.moc"
