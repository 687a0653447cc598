// The File menu's commands and Edit > "&Ripristina il testo" through a real
// main window: its menu entries and toolbar buttons, Qt's own file and print
// dialogs driven as a user would, real files in a temporary folder, printing
// to a real PDF.
#include "platform/Clipboard.h"
#include "platform/CommonDialog.h"
#include "exercise/Engine.h"
#include "FilesTest.h"
#include "formats/Packages.h"
#include "platform/MessageBox.h"
#include "docfile/DocumentFile.h"
#include "docfile/LongParagraphs.h"

#include <QPrinter>

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTextBlock>

#include <QScopeGuard>
#include <atomic>
#include <cstring>
#include <thread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using exercise::SplitWordItems;
#endif

using namespace filestest;

namespace {

// The tests compare whole messages, so these texts must match the program's letter by letter. %1
// is the path with native separators.
const QString OpenFailed =
    QStringLiteral("Impossibile aprire il file \"%1\". Mirvo apre documenti RTF (.mrv, .rtf) e file di testo.");
const QString TooLarge =
    QStringLiteral("Impossibile aprire il file \"%1\". Il file è troppo grande: Mirvo apre file fino a 512 MB.");
// When content was also dropped, the Dropped sentence follows this one in the same message, after
// a space.
const QString TextLost =
    QStringLiteral("Il file \"%1\" è danneggiato o incompleto: una parte del testo potrebbe mancare.");
// Both places are filled in a single arg() call, so a percent sign in the path is not taken for
// the second one. %2 is a list of kinds, separated by commas.
const QString Dropped = QStringLiteral(
    "Il file \"%1\" contiene elementi che Mirvo non conserva: %2. Salvando il documento andranno persi.");
const QString OutOfMemory =
    QStringLiteral("Impossibile aprire il file \"%1\". La memoria non basta per aprirlo.");
// Asked with Yes and No, unlike the failure messages above and below, which have OK alone.
const QString ChangedOnDisk = QStringLiteral("Il file \"%1\" è stato modificato da un altro programma dopo "
                                             "l'apertura o l'ultimo salvataggio. Sovrascriverlo?");
const QString SaveFailed = QStringLiteral("Impossibile salvare il file \"%1\".");
// File > Close shows this text and closes nothing; closeShowsItsMessage checks both.
const QString CloseText = QStringLiteral("Aggiunge il codice per 'mnuFileClose_Click'.");
// Compared with the dialog's list in this order. The second entry is also passed to the script for
// files whose names do not end in .mrv.
const QStringList Filters{QStringLiteral("File mirvo(*.mrv)"), QStringLiteral("Tutti i file(*.*)")};

// Looks for bold, italic or underline alone; fonts, sizes and colours do not count. An empty
// document gives false.
bool anyFormatting(RichTextBox *editor)
{
    const QTextDocument *document = editor->document();
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            // A fragment is a run of text with one format, so a single bold word is enough. Medium
            // weight is not yet bold: 500 does not count, 600 does.
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.fontWeight() > QFont::Medium || f.fontItalic() || f.fontUnderline())
                return true;
        }
    return false;
}

QString pdfText(const QString &pdf)
{
    QProcess p;
    // The last argument "-" sends the text to standard output instead of a file.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // A program that cannot start, takes longer than 30 seconds or reports an error gives an empty
    // string. The print rows each look for at least one printed word, so this cannot pass for a
    // good result.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// While it lives, no file of this process may grow beyond the limit: a real
// write failure that even root meets, like a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes)
    {
#ifdef Q_OS_UNIX
        // The old limits are read first, for the destructor. Lowering the soft limit alone leaves
        // the hard one in place, so that the process may raise it again without special rights.
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = rlim_t(bytes);
        // When the limit could not be set, active() stays false and the test skips instead of
        // finding a save that succeeds.
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
#else
        Q_UNUSED(bytes);
#endif
    }
    ~FileSizeLimit()
    {
#ifdef Q_OS_UNIX
        // Restores only what was set; m_old goes back with both its limits.
        if (m_active)
            setrlimit(RLIMIT_FSIZE, &m_old);
#endif
    }
    bool active() const { return m_active; }

private:
    bool m_active = false;
#ifdef Q_OS_UNIX
    rlimit m_old{};
#endif
};

#ifdef Q_OS_UNIX
// While it lives, the process may map no more than headroom bytes beyond
// what it maps now: an allocation beyond that fails as on a machine whose
// memory has run out.
class MemoryLimit {
public:
    explicit MemoryLimit(qint64 headroom)
    {
        // The first number in this file is the size of the process's address space in pages. 50000
        // pages of 4096 bytes, for example, are 204800000 bytes. Where the file does not exist,
        // the limit stays inactive.
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly))
            return;
        const qint64 mapped = statm.readAll().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
        getrlimit(RLIMIT_AS, &m_old);
        rlimit limit = m_old;
        // RLIMIT_AS counts mapped address space, not memory in use, so the room has to be added to
        // what is mapped at this moment. Memory freed earlier but still mapped can be used again
        // beyond that room.
        limit.rlim_cur = rlim_t(mapped + headroom);
        // A size of zero means that the number could not be read; limiting the process to the room
        // alone would then stop it at once.
        m_active = mapped > 0 && setrlimit(RLIMIT_AS, &limit) == 0;
    }
    ~MemoryLimit()
    {
        // The tests after this one need their normal memory, so the old limit must come back
        // however the scope is left.
        if (m_active)
            setrlimit(RLIMIT_AS, &m_old);
    }
    bool active() const { return m_active; }

private:
    bool m_active = false;
    rlimit m_old{};
};

// For a while, opens the FIFO for writing as soon as a reader waits on it and
// closes it at once, so that a reader that opened it sees its end instead of
// waiting for ever. A reader that never comes leaves it to give up.
class FifoReleaser {
public:
    // The name is copied into the thread's function, because the thread may outlive the string it
    // was made from.
    explicit FifoReleaser(const QString &path)
        : m_thread([this, name = QFile::encodeName(path)] {
              // 300 tries with 10 ms between them give up after about three seconds, or sooner
              // when the destructor asks.
              for (int i = 0; i < 300 && !m_stop; ++i) {
                  // Opening a FIFO for writing with O_NONBLOCK fails while nobody has it open for
                  // reading. Success therefore proves that a reader was there, and the thread
                  // itself does not block.
                  const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0) {
                      ::close(fd);
                      m_released = true;
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          })
    {
    }
    ~FifoReleaser()
    {
        // The flag ends the loop at its next turn. The join is required: destroying a std::thread
        // that still runs ends the program.
        m_stop = true;
        m_thread.join();
    }
    // True when a reader had the FIFO open.
    bool released() const { return m_released; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_released{false};
    // Declared last, since members are initialised in this order: the thread starts in the
    // constructor and uses both flags at once.
    std::thread m_thread;
};
#endif

// True when a line of the paragraph ends inside a word: a letter or digit
// on both sides of the break.
bool breaksInsideWords(RichTextBox *editor, int paragraph)
{
    QTextDocument *doc = editor->document();
    const QTextBlock block = doc->findBlockByNumber(paragraph);
    // Called for its effect: Qt lays out a document bit by bit, and asking for this rectangle
    // makes it lay out up to the block. Without it lineCount() could still be 0 and the answer a
    // wrong false.
    doc->documentLayout()->blockBoundingRect(block);
    const QTextLayout *layout = block.layout();
    const QString text = block.text();
    // The last line is left out, as it ends with the paragraph and not at a break.
    for (int i = 0; i + 1 < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        // For a line that starts at 0 and is 10 long, the characters at 9 and 10 are compared. A
        // break after a space has the space at 9 and does not count.
        const int end = line.textStart() + line.textLength();
        if (end > 0 && end < text.size() && text.at(end - 1).isLetterOrNumber() && text.at(end).isLetterOrNumber())
            return true;
    }
    return false;
}

} // namespace

class tst_file_commands : public QObject {
    Q_OBJECT

    MainFixture app;
    // Made anew for each row, so that the tests listing the folder's files find only their own.
    std::unique_ptr<QTemporaryDir> dir;

    // Works between init() and cleanup() only, while the folder exists.
    QString path(const QString &name) const { return dir->filePath(name); }
    QString fixture() const
    {
        // A copy in the temporary folder, so that captions are ours.
        const QString copy = path(QStringLiteral("testo.rtf"));
        // Copied on the first call of a test. Later calls return the same file with whatever the
        // test has saved to it, and the shared test data stays untouched.
        if (!QFile::exists(copy))
            QFile::copy(QStringLiteral(MIRVO_TEST_DATA "/testo.rtf"), copy);
        return copy;
    }
    // File > Open of that file, answered in the dialog.
    bool openFile(const QString &file)
    {
        // The dialog is modal, so trigger() returns only after it has closed. Its answer must be
        // planned before.
        ModalScript script;
        script.fileDialog(file);
        app.trigger("mnuFileOpen");
        // A message after the dialog is unexpected and makes this false. Tests of files that open
        // with a warning or not at all therefore write their own script.
        return script.done() && script.unexpected().isEmpty();
    }

private slots:
    void initTestCase()
    {
        quietPlatformNotes();
#ifdef Q_OS_UNIX
        // Beyond the size limit a write fails instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
#endif
    }
    void init()
    {
        // The folder comes before the window, and cleanup() takes them down in the opposite order,
        // so it outlasts the documents that name files in it.
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        app.start();
        QVERIFY(app.active());
    }
    void cleanup()
    {
        app.finish();
        dir.reset();
    }

    // ---- Open --------------------------------------------------------------

    void openWithoutDocument_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("toolbar");
        QTest::newRow("menu, cancel leaves the new empty document") << false << false;
        QTest::newRow("menu, confirm loads into the new document") << true << false;
        QTest::newRow("toolbar, cancel leaves the new empty document") << false << true;
    }
    void openWithoutDocument()
    {
        QFETCH(bool, confirm);
        QFETCH(bool, toolbar);
        const QString file = fixture();
        // The document made by start() used number 1. The one that Open makes is "2", since
        // numbers are not given out again after a close.
        app.closeAllDocuments();
        QVERIFY(!app.active());

        QStringList captionsAtDialog;
        Shown shown;
        ModalScript script;
        // The step runs inside trigger() or click(), while the dialog is open, so it can look at
        // the window behind the dialog at that moment. The locals it refers to are still alive
        // then.
        script.then([&](QWidget *w) {
            captionsAtDialog = app.captions();
            shown = describe(w);
            // Another kind of window is closed all the same; left open, it would keep the modal
            // loop and the test waiting. The class name check below then reports it.
            auto *d = qobject_cast<QFileDialog *>(w);
            if (!d) {
                w->close();
                return;
            }
            if (!confirm) {
                d->reject();
                return;
            }
            // "fileNameEdit" is the name of the input field inside Qt's own file dialog; a native
            // dialog has no such child.
            d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(file);
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own version still runs.
            static_cast<QDialog *>(d)->accept();
        });
        if (toolbar)
            app.click(QStringLiteral("Open"));
        else
            app.trigger("mnuFileOpen");
        QVERIFY(script.done());
        QCOMPARE(script.unexpected(), QStringList());

        // The document existed before the dialog showed, with the next number.
        QCOMPARE(captionsAtDialog, QStringList{Untitled + "2"});
        QCOMPARE(shown.className, QStringLiteral("QFileDialog"));
        QCOMPARE(shown.title, QStringLiteral("Apri"));
        QCOMPARE(shown.nameFilters, Filters);
        QVERIFY(!shown.saveMode);

        QVERIFY(app.active());
        if (confirm) {
            QCOMPARE(app.captions(), QStringList{QDir::toNativeSeparators(file)});
            QVERIFY(app.editor()->Text().contains(QStringLiteral("rosso")));
        } else {
            QCOMPARE(app.captions(), QStringList{Untitled + "2"});
            QCOMPARE(app.editor()->Text(), QString());
            // A cancelled Open takes no snapshot: the optional stays empty, so Restore has nothing
            // to write.
            QVERIFY(!app.main->Tables().SnapshotWords);
        }
    }

    void openSetsCaptionAndSnapshot()
    {
        const QString file = fixture();
        QVERIFY(openFile(file));
        QCOMPARE(app.active()->Caption(), QDir::toNativeSeparators(file));
        QCOMPARE(app.captions(), QStringList{QDir::toNativeSeparators(file)});
        const QString text = app.editor()->Text();
        QVERIFY(text.contains(QStringLiteral("rosso")));
        QVERIFY(anyFormatting(app.editor()));
        // The snapshot is the opened text cut into items by SplitWordItems, the same function as
        // used here. Restore builds its text from these items.
        QCOMPARE(app.main->Tables().SnapshotWords, std::optional<QStringList>(SplitWordItems(text)));
        // Only the name changes the caption: the dialog keeps it for the next use.
        QCOMPARE(app.main->dlgCommonDialog->FileName(), QDir::toNativeSeparators(file));
    }

    void restoreAfterExercise_data()
    {
        QTest::addColumn<QStringList>("buttons");
        // The buttons are pressed in this order. The gap-fill needs two clicks, the shredder one.
        QTest::newRow("gap-fill") << QStringList{"split", "mirvo"};
        QTest::newRow("sentence shredder") << QStringList{"trita"};
    }
    void restoreAfterExercise()
    {
        QFETCH(QStringList, buttons);
        QVERIFY(openFile(fixture()));
        const QString opened = app.editor()->Text();
        const QString caption = app.active()->Caption();

        QVERIFY(selectWord(app.editor(), QStringLiteral("rosso")));
        for (const QString &key : buttons)
            app.click(key);
        // Without a change the comparison after the restore would hold even if Restore did
        // nothing.
        QVERIFY2(app.editor()->Text() != opened, "the exercise changed nothing");

        app.trigger("mnuripristina");
        QCOMPARE(app.editor()->Text(), opened);
        // Restore brings back the words but not their look: the snapshot is a list of strings, so
        // the bold of the opened file is gone.
        QVERIFY(!anyFormatting(app.editor()));
        QCOMPARE(app.active()->Caption(), caption);

        // The snapshot stays and serves any active document.
        app.trigger("mnuFileNew");
        QCOMPARE(app.active()->Caption(), Untitled + "2");
        app.trigger("mnuripristina");
        QCOMPARE(app.editor()->Text(), opened);
        QCOMPARE(app.active()->Caption(), Untitled + "2");
    }

    void secondOpenReplacesSnapshot()
    {
        QVERIFY(openFile(fixture()));
        const QString second = path(QStringLiteral("secondo.txt"));
        // The two spaces after the comma must survive the way through the snapshot's items.
        QVERIFY(writeBytes(second, "Un altro testo,  tutto diverso."));
        // A second document is needed, or the second Open would load its file over the first one.
        app.trigger("mnuFileNew");
        QVERIFY(openFile(second));
        // Back in the first document, the restore gives the second file's text.
        app.main->mdiArea()->activatePreviousSubWindow();
        QCOMPARE(app.active()->Caption(), QDir::toNativeSeparators(fixture()));
        app.trigger("mnuripristina");
        QCOMPARE(app.editor()->Text(), QStringLiteral("Un altro testo,  tutto diverso."));
    }

    // No file has been opened, so there is no snapshot, and Restore must leave the typed text
    // alone instead of emptying it.
    void restoreBeforeAnyOpen()
    {
        app.editor()->setText(QStringLiteral("testo scritto a mano"));
        app.trigger("mnuripristina");
        QCOMPARE(app.editor()->Text(), QStringLiteral("testo scritto a mano"));
    }

    void openEmptyFileRestoresEmpty()
    {
        const QString empty = path(QStringLiteral("vuoto.mrv"));
        QVERIFY(writeBytes(empty, "{\\rtf1\\ansi }"));
        QVERIFY(openFile(empty));
        // An empty list is not the same as no snapshot: the optional has a value here, so Restore
        // empties the document, while in restoreBeforeAnyOpen it does nothing.
        QCOMPARE(app.main->Tables().SnapshotWords, std::optional<QStringList>(QStringList()));
        app.editor()->setText(QStringLiteral("altro"));
        app.trigger("mnuripristina");
        QCOMPARE(app.editor()->Text(), QString());
    }

    void openFailure_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // null: no file at all
        QTest::newRow("missing file") << "manca.mrv" << QByteArray();
        // The length is given wherever the bytes contain zeros, which would otherwise end the
        // string early.
        QTest::newRow("binary data") << "immagine.mrv"
                                     << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01", 20);
        // Invalid UTF-16 is no text: it would open with characters lost or made up.
        QTest::newRow("UTF-16 with a lone surrogate") << "appunti.txt" << QByteArray("\xFF\xFE" "a\0\x00\xD8" "b\0", 8);
        QTest::newRow("UTF-16 BE with a lone low surrogate") << "appunti.txt" << QByteArray("\xFE\xFF\0a\xDC\x00", 6);
        // After the two bytes of the mark five are left: two whole characters and half of a third.
        QTest::newRow("UTF-16 of odd length") << "appunti.txt" << QByteArray("\xFF\xFE" "a\0b\0c", 7);
        QTest::newRow("the old binary Word format") << "lettera.doc"
                                                    << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(1024, '\0');
        QByteArray damaged = packages::docx("<w:p><w:r><w:t>Il gatto</w:t></w:r></w:p>");
        // A .docx is a ZIP archive, whose directory stands at the end. Half of the file has lost
        // it.
        damaged.truncate(damaged.size() / 2);
        QTest::newRow("a damaged .docx") << "lettera.docx" << damaged;
    }
    void openFailure()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        // Opened first, so that there are a text, a caption and a snapshot which the failing Open
        // could damage.
        QVERIFY(openFile(fixture()));
        // Some formatting of the teacher's own, which must survive.
        QVERIFY(selectWord(app.editor(), QStringLiteral("gatto")));
        app.editor()->setSelBold(true);
        // The HTML is taken after the word was made bold, so the comparison at the end covers
        // formatting that is in no file.
        const QString html = app.editor()->toHtml();
        const QString caption = app.active()->Caption();
        const auto snapshot = app.main->Tables().SnapshotWords;

        const QString bad = path(name);
        // A null array means that no file is written at all, which is not the same as an empty
        // file.
        if (!content.isNull())
            QVERIFY(writeBytes(bad, content));
        Shown message;
        ModalScript script;
        script.fileDialog(bad).messageBox(&message);
        app.trigger("mnuFileOpen");
        QVERIFY(script.done());
        QCOMPARE(script.unexpected(), QStringList());

        QCOMPARE(message.title, QStringLiteral("Mirvo"));
        QCOMPARE(message.text, OpenFailed.arg(QDir::toNativeSeparators(bad)));
        QCOMPARE(message.standardButtons, int(QMessageBox::Ok));
        QVERIFY(!message.hasIcon);
        // A failed Open must leave document, caption and snapshot together. Replacing one of them
        // before the file is known to be readable would show here.
        QCOMPARE(app.editor()->toHtml(), html);
        QCOMPARE(app.active()->Caption(), caption);
        QCOMPARE(app.main->Tables().SnapshotWords, snapshot);
    }

    // Only regular files are read: anything else is refused at once, never
    // opened for reading (a FIFO would wait for a writer for ever, a device
    // may never end), and the document stays as it was. (A folder chosen in
    // the dialog opens the folder in the dialog.)
    void openRefusesOtherThanFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("device") << "device";
        QTest::newRow("socket") << "socket";
    }
    void openRefusesOtherThanFiles()
    {
#ifndef Q_OS_UNIX
        QSKIP("FIFOs, sockets and devices of this kind are Unix ones");
#else
        QFETCH(QString, kind);
        QVERIFY(openFile(fixture()));
        const QString text = app.editor()->Text();
        const QString caption = app.active()->Caption();
        const auto snapshot = app.main->Tables().SnapshotWords;

        QString target;
        std::optional<FifoReleaser> releaser;
        int socketFd = -1;
        // Closes the socket on whatever way the function is left, a failed check included.
        const auto closeSocket = qScopeGuard([&] {
            if (socketFd >= 0)
                ::close(socketFd);
        });
        if (kind == QLatin1String("fifo")) {
            target = path(QStringLiteral("tubo.mrv"));
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
            // Started before the Open: if the program did open the FIFO, the releaser would end
            // its wait, and the test would fail instead of hanging.
            releaser.emplace(target);
        } else if (kind == QLatin1String("device")) {
            target = QStringLiteral("/dev/null");
        } else {
            target = path(QStringLiteral("presa.mrv"));
            socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QVERIFY(socketFd >= 0);
            // Zeroed, so the name copied below ends with a zero byte. The check on its length
            // keeps one byte free for that.
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(target);
            QVERIFY(size_t(name.size()) < sizeof(address.sun_path));
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            // Binding is what creates the socket's entry in the folder, under the name the dialog
            // is given.
            QCOMPARE(::bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
            QCOMPARE(::listen(socketFd, 1), 0);
        }

        Shown message;
        ModalScript script;
        script.fileDialog(target, nullptr, QStringLiteral("Tutti i file(*.*)")).messageBox(&message);
        app.trigger("mnuFileOpen");
        QVERIFY(script.done());
        QCOMPARE(script.unexpected(), QStringList());
        QCOMPARE(message.text, OpenFailed.arg(QDir::toNativeSeparators(target)));
        if (releaser) {
            // Read before reset(), which destroys the object and waits for its thread. The failure
            // is reported afterwards, when the thread is gone.
            const bool waitedOn = releaser->released();
            releaser.reset();
            QVERIFY2(!waitedOn, "the FIFO was opened for reading");
        }
        QCOMPARE(app.editor()->Text(), text);
        QCOMPARE(app.active()->Caption(), caption);
        QCOMPARE(app.main->Tables().SnapshotWords, snapshot);
#endif
    }

    // A file beyond the size limit is refused from its size, before a byte
    // of it is read.
    void openRefusesTooLargeFile()
    {
        QVERIFY(openFile(fixture()));
        const QString text = app.editor()->Text();
        const QString caption = app.active()->Caption();
        const QString huge = path(QStringLiteral("enorme.txt"));
        {
            QFile f(huge);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Sparse: the size is there, the disk space is not used.
            QVERIFY(f.resize(qint64(512) * 1024 * 1024 + 1));
        }
        Shown message;
        ModalScript script;
        script.fileDialog(huge, nullptr, QStringLiteral("Tutti i file(*.*)")).messageBox(&message);
        app.trigger("mnuFileOpen");
        QVERIFY(script.done());
        QCOMPARE(script.unexpected(), QStringList());
        // A message of its own and not OpenFailed, so the user learns that the size is the reason.
        QCOMPARE(message.text, TooLarge.arg(QDir::toNativeSeparators(huge)));
        QCOMPARE(app.editor()->Text(), text);
        QCOMPARE(app.active()->Caption(), caption);
    }

    // A file read with a loss of text opens, and says so once.
    void openSaysTextWasLost_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("alsoDropped"); // the kinds not kept, when the file has any
        QTest::newRow("\\bin past the end")
            << QByteArray("{\\rtf1\\ansi Il gatto {\\pict\\bin900 abc} dorme sul divano.\\par}") << "Il gatto"
            << QString();
        QTest::newRow("\\bin past the end in a text box")
            << QByteArray("{\\rtf1\\ansi Il gatto {\\shp{\\shptxt\\bin900 abc} dorme sul divano.\\par}") << "Il gatto"
            << QStringLiteral("caselle di testo");
        // The file ends inside the bold group; what was read up to that point is still shown.
        QTest::newRow("file cut short") << QByteArray("{\\rtf1\\ansi Il gatto dorme {\\b sul div") << "sul div"
                                        << QString();
        QTest::newRow("group never closed, text after it")
            << QByteArray("{\\rtf1\\ansi Il gatto {\\*\\commento nota dorme sul divano.\\par}") << "Il gatto"
            << QString();
    }
    void openSaysTextWasLost()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QFETCH(QString, alsoDropped);
        const QString file = path(QStringLiteral("rotto.mrv"));
        QVERIFY(writeBytes(file, bytes));
        Shown message;
        ModalScript script;
        script.fileDialog(file).messageBox(&message);
        app.trigger("mnuFileOpen");
        QVERIFY(script.done());
        QCOMPARE(script.unexpected(), QStringList());
        QCOMPARE(message.title, QStringLiteral("Mirvo"));
        const QString native = QDir::toNativeSeparators(file);
        // One message box is planned, so a second one for the dropped kinds would be reported as
        // unexpected.
        QCOMPARE(message.text, TextLost.arg(native)
                                   + (alsoDropped.isEmpty() ? QString() : u' ' + Dropped.arg(native, alsoDropped)));
        // The document is open all the same, with what could be read.
        QVERIFY2(app.editor()->Text().contains(shown), qPrintable(app.editor()->Text()));
        // From here on it is an ordinary open document, with the file's caption and a snapshot of
        // the text that could be read.
        QCOMPARE(app.active()->Caption(), QDir::toNativeSeparators(file));
        QVERIFY(app.main->Tables().SnapshotWords);
    }

    // Content that the document will not keep is named once on opening;
    // a file that loses nothing opens without a word.
    void openNamesWhatIsNotKept_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("named");
        // A font table and a title are no loss worth naming. An empty second column means that no
        // message may appear.
        QTest::newRow("nothing lost")
            << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\info{\\title T}}Il gatto dorme.\\par}") << QString();
        QTest::newRow("comment and text box")
            << QByteArray("{\\rtf1\\ansi Il gatto{\\*\\atnid M}\\chatn{\\*\\annotation nota} dorme."
                          "{\\shp{\\*\\shpinst{\\shptxt riquadro\\par}}}\\par}")
            << QStringLiteral("caselle di testo, commenti");
        QTest::newRow("header and footnote kept, revision named")
            << QByteArray("{\\rtf1\\ansi{\\header Scuola}Il gatto{\\footnote nota}{\\deleted x} dorme.\\par}")
            << QStringLiteral("revisioni");
        QTest::newRow("a later section's other header, a note in a note")
            << QByteArray("{\\rtf1\\ansi{\\header A}Il gatto{\\footnote n{\\footnote m}}\\sect{\\header B} dorme.\\par}")
            << QStringLiteral("intestazioni e piè di pagina, note a piè di pagina");
        QTest::newRow("a floating picture")
            << QByteArray("{\\rtf1\\ansi Il gatto{\\shp{\\*\\shpinst\\shpright900\\shpbottom600{\\sp{\\sn pib}"
                          "{\\sv {\\pict\\pngblip 89504e47}}}}} dorme.\\par}")
            << QStringLiteral("posizione delle immagini mobili (l'immagine resta nel testo)");
        QTest::newRow("a Word document's comment")
            << packages::docx("<w:p><w:r><w:t>Il gatto</w:t></w:r><w:commentRangeStart w:id=\"0\"/><w:r><w:t xml:space=\"preserve\"> dorme.</w:t>"
                              "</w:r><w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r></w:p>")
            << QStringLiteral("commenti");
        QTest::newRow("an OpenDocument comment")
            << packages::odt("<text:p>Il gatto<office:annotation><text:p>nota</text:p></office:annotation> dorme.</text:p>")
            << QStringLiteral("commenti");
    }
    void openNamesWhatIsNotKept()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, named);
        const QString file = path(QStringLiteral("scheda.rtf"));
        QVERIFY(writeBytes(file, bytes));
        Shown message;
        ModalScript script;
        script.fileDialog(file);
        // The step is planned only where a message is due. For the first row its mere appearance
        // fails the test.
        if (!named.isEmpty())
            script.messageBox(&message);
        app.trigger("mnuFileOpen");
        QVERIFY(script.done());
        QCOMPARE(script.unexpected(), QStringList());
        if (!named.isEmpty())
            QCOMPARE(message.text, Dropped.arg(QDir::toNativeSeparators(file), named));
        // In each row the sentence starts with the same words, whatever was left out after them.
        QVERIFY2(app.editor()->Text().startsWith(QStringLiteral("Il gatto")), qPrintable(app.editor()->Text()));
        QCOMPARE(app.active()->Caption(), QDir::toNativeSeparators(file));
    }

    // Memory that runs out anywhere in Open (reading the file, building the
    // document, taking the snapshot) leaves the document, its caption and
    // the snapshot as they were, and says so.
    void openOutOfMemory_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("headroomMb");
        QTest::addColumn<bool>("opens");
        // 80 bytes a line: the bytes alone are more than the room.
        QTest::newRow("while reading") << 800000 << 40 << false;
        // Room for the bytes and the text, not for the document.
        QTest::newRow("before the document is built") << 200000 << 60 << false;
        // The same file as in the row before, 16000000 bytes, opens when there is room. This shows
        // that the failure above comes from the memory and not from the file.
        QTest::newRow("room enough") << 200000 << 600 << true;
    }
    void openOutOfMemory()
    {
#ifndef Q_OS_UNIX
        QSKIP("needs an address-space limit");
#else
        QFETCH(int, lines);
        QFETCH(int, headroomMb);
        QFETCH(bool, opens);
        const QString big = path(QStringLiteral("grande.txt"));
        {
            QByteArray line;
            // 39 times two characters and the line break make 80 bytes. 800000 lines are 64000000
            // bytes, more than 40 MB of room; 200000 lines are 16000000 bytes, and 32000000 more
            // as UTF-16 text, which still fit into 60 MB.
            for (int i = 0; i < 39; ++i)
                line += "a ";
            line += "\r\n";
            QFile f(big);
            QVERIFY(f.open(QIODevice::WriteOnly));
            for (int i = 0; i < lines; ++i)
                QCOMPARE(f.write(line), qint64(line.size()));
        }
        // Opened before the limit is set, so the document that must survive is complete.
        QVERIFY(openFile(fixture()));
        QVERIFY(selectWord(app.editor(), QStringLiteral("gatto")));
        app.editor()->setSelBold(true);
        const QString html = app.editor()->toHtml();
        const QString caption = app.active()->Caption();
        const auto snapshot = app.main->Tables().SnapshotWords;

        Shown message;
        ModalScript script;
        script.fileDialog(big, nullptr, QStringLiteral("Tutti i file(*.*)"));
        // This step waits for the message. When the file opens it is not used, which is why
        // script.done() is not checked and message stays empty.
        script.then([&](QWidget *w) {
            message = describe(w);
            w->close();
        });
        {
            // The limit covers the Open and its message and ends with this block, so that the
            // comparisons have their usual memory.
            MemoryLimit limit(qint64(headroomMb) * 1024 * 1024);
            if (!limit.active())
                QSKIP("cannot limit the memory here");
            app.trigger("mnuFileOpen");
        }
        if (opens) {
            QCOMPARE(message.text, QString());
            QCOMPARE(app.active()->Caption(), QDir::toNativeSeparators(big));
            // Line breaks count as two characters in Text(), so the length equals the 80 bytes a
            // line of the file.
            QCOMPARE(app.editor()->Text().size(), qsizetype(lines) * 80);
            return;
        }
        QCOMPARE(message.text, OutOfMemory.arg(QDir::toNativeSeparators(big)));
        // The HTML includes the bold set above, which exists in the document alone and could not
        // be read back from the file.
        QCOMPARE(app.editor()->toHtml(), html);
        QCOMPARE(app.active()->Caption(), caption);
        QCOMPARE(app.main->Tables().SnapshotWords, snapshot);
        // Nothing of the failed Open is left to redo.
        QVERIFY(!app.editor()->document()->isRedoAvailable());
#endif
    }

    void openTextFile_data()
    {
        // All of these characters exist in Windows-1252 too, so one text serves every encoding.
        // The two spaces in a row must stay two.
        const QString text = QString::fromUtf8("Perché più città: § e °\r\nSeconda riga, già  due spazi.");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("UTF-8") << text.toUtf8() << text;
        QTest::newRow("UTF-8 with byte-order mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << text;
        QStringEncoder cp1252("windows-1252");
        const QByteArray ansi = cp1252.encode(text);
        // Shows that the whole text could be encoded; a character replaced in the bytes would make
        // the expected text wrong.
        QVERIFY(!cp1252.hasError());
        QTest::newRow("Windows-1252") << ansi << text;
        QByteArray utf16("\xFF\xFE");
        // The characters are copied in the machine's own byte order, which must be the
        // little-endian one that the mark FF FE announces.
        utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        QTest::newRow("UTF-16 with byte-order mark") << utf16 << text;
        // A C1 control is valid UTF-8: the file stays UTF-8, the control
        // character is no text.
        QTest::newRow("UTF-8 with a C1 control") << QByteArray("Perch\xC3\xA9 \xC2\x85pi\xC3\xB9 citt\xC3\xA0")
                                                 << QString::fromUtf8("Perché più città");
        // After the mark come "a", U+009F and "è", two bytes each; the middle one is left out.
        QTest::newRow("UTF-16 with a C1 control") << QByteArray("\xFF\xFE" "a\0\x9F\0\xE8\0", 8)
                                                  << QString::fromUtf8("aè");
        // Only the byte-order mark itself is taken off.
        QTest::newRow("UTF-8: U+FEFF after the byte-order mark")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFtesto") << QStringView(u"\uFEFFtesto").toString();
        // The mark stands here twice: the first is taken off, the second is text and stays. The
        // expected string goes through QStringView, because QString::fromUtf16 would take a
        // leading U+FEFF for a mark and drop it.
        QTest::newRow("UTF-16: U+FEFF after the byte-order mark")
            << QByteArray("\xFF\xFE\xFF\xFEo\0k\0", 8) << QStringView(u"\uFEFFok").toString();
    }
    void openTextFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        const QString file = path(QStringLiteral("appunti.txt"));
        QVERIFY(writeBytes(file, bytes));
        ModalScript script;
        script.fileDialog(file, nullptr, QStringLiteral("Tutti i file(*.*)"));
        app.trigger("mnuFileOpen");
        QVERIFY(script.done());
        QCOMPARE(script.unexpected(), QStringList());
        QCOMPARE(app.editor()->Text(), expected);
        QCOMPARE(app.active()->Caption(), QDir::toNativeSeparators(file));
        // The snapshot holds the decoded text, so a restore does not depend on the file's
        // encoding.
        QCOMPARE(app.main->Tables().SnapshotWords, std::optional<QStringList>(SplitWordItems(expected)));
    }

    // A word too long for Qt to lay out quickly, opened or pasted: lines
    // break anywhere, even inside the other words, and the text stays as it
    // is; once the long word is gone, lines break between words again.
    void longWordBreaksLinesAnywhere_data()
    {
        QTest::addColumn<bool>("pasted");
        QTest::newRow("opened") << false;
        QTest::newRow("pasted") << true;
    }
    void longWordBreaksLinesAnywhere()
    {
        QFETCH(bool, pasted);
        QStringList words;
        for (int i = 0; i < 300; ++i)
            words << QStringLiteral("parola%1").arg(i);
        const QString prose = words.join(u' ');
        // A single word of 200000 letters, with no place to break a line between words.
        const QString longWord(200000, u'x');
        const QString text = prose + QStringLiteral("\r\n") + longWord;
        if (pasted) {
            // The prose and an empty paragraph come first; the long word is then pasted at the
            // end, so both rows reach the same text.
            app.editor()->setText(prose + QStringLiteral("\r\n"));
            QTextCursor end = app.editor()->textCursor();
            end.movePosition(QTextCursor::End);
            app.editor()->setTextCursor(end);
            QVERIFY(SetClipboardText(longWord));
            app.trigger("mnuEditPaste");
        } else {
            const QString file = path(QStringLiteral("parola.txt"));
            QVERIFY(writeBytes(file, text.toUtf8()));
            ModalScript script;
            script.fileDialog(file, nullptr, QStringLiteral("Tutti i file(*.*)"));
            app.trigger("mnuFileOpen");
            QVERIFY(script.done());
        }
        RichTextBox *editor = app.editor();
        QCOMPARE(editor->Text(), text);
        // Block 0 is the ordinary prose, not the long word: the way of breaking lines changes for
        // the whole document.
        QVERIFY(breaksInsideWords(editor, 0));

        QTextCursor c(editor->document());
        // A paragraph break is one position in the document, although Text() shows it as two
        // characters. prose.size() + 1 is therefore the start of the second paragraph.
        c.setPosition(editor->document()->findBlock(prose.size() + 1).position());
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        editor->setTextCursor(c);
        // Setting an empty text over the selection deletes the long word and leaves its empty
        // paragraph.
        editor->setSelText(QString());
        QCOMPARE(editor->Text(), prose + QStringLiteral("\r\n"));
        // Tried again while the event loop runs, since normal line breaking need not be back at
        // once.
        QTRY_VERIFY(!breaksInsideWords(editor, 0));
    }

    // One paragraph longer than the editor shows in one block, opened from
    // a text or an RTF file or pasted as text or as RTF: it is shown in
    // several blocks, while the text, a selection's text, the saved file and
    // that file opened again hold it as one paragraph.
    void longParagraphShownInBlocks_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("text file") << "text file";
        QTest::newRow("RTF file") << "RTF file";
        QTest::newRow("pasted text") << "pasted text";
        QTest::newRow("pasted RTF") << "pasted RTF";
    }
    void longParagraphShownInBlocks()
    {
        QFETCH(QString, how);
        QString line;
        // A little more than three times the longest block, so this paragraph needs at least four
        // blocks. With "prima" and "ultima" that makes the six expected below.
        for (int i = 0; line.size() < 3 * docfile::LongestParagraph + 500; ++i)
            line += QStringLiteral("parola%1 ").arg(i);
        const QString text = QStringLiteral("prima\r\n") + line + QStringLiteral("\r\nultima");
        const QByteArray rtfHead = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 ";
        if (how.startsWith(u"pasted")) {
            app.editor()->setText(QStringLiteral("prima\r\n\r\nultima"));
            QTextCursor at(app.editor()->document());
            // "prima" takes the positions 0 to 4 and its break position 5, so 6 is the empty
            // middle paragraph. What is pasted there gives the same text as the two files.
            at.setPosition(6);
            app.editor()->setTextCursor(at);
            QVERIFY(SetClipboardText(how == u"pasted RTF" ? QString::fromLatin1(rtfHead + line.toLatin1() + "}") : line));
            app.trigger("mnuEditPaste");
        } else {
            const bool rtf = how == u"RTF file";
            const QString file = path(rtf ? QStringLiteral("lunga.rtf") : QStringLiteral("lunga.txt"));
            // The same three paragraphs in both kinds of file. In the RTF the line breaks become
            // \par, whose space ends the control word.
            QVERIFY(writeBytes(file, rtf ? rtfHead + text.toLatin1().replace("\r\n", "\\par ") + "}" : text.toUtf8()));
            QVERIFY(openFile(file));
        }
        RichTextBox *editor = app.editor();
        QCOMPARE(editor->Text(), text);
        QTextDocument *doc = editor->document();
        QVERIFY2(doc->blockCount() >= 6, qPrintable(QString::number(doc->blockCount())));
        // A block's length includes its separator, hence one more than the longest paragraph is
        // allowed.
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            QVERIFY(b.length() <= docfile::LongestParagraph + 1);

        // A selection across a display break: "prima" and its break are one
        // position shorter in the document than in the text.
        const int shown = doc->findBlockByNumber(2).position();
        QTextCursor across(doc);
        across.setPosition(shown - 10);
        across.setPosition(shown + 10, QTextCursor::KeepAnchor);
        editor->setTextCursor(across);
        // The selection spans 20 positions, ten on either side. One of them is the display break,
        // which is no text, so 19 characters remain.
        QCOMPARE(editor->SelText(), text.mid(shown - 10 + 1, 19));
        const rtf::Document copied = rtf::read(editor->SelRTF().toLatin1()).document;
        // The copied markup must not turn the display break into a paragraph of its own.
        QCOMPARE(copied.paragraphs.size(), 1);
        QCOMPARE(copied.plainText(), text.mid(shown - 10 + 1, 19));

        const QString saved = path(QStringLiteral("lunga-salvata.rtf"));
        ModalScript script;
        script.fileDialog(saved);
        app.trigger("mnuFileSaveAs");
        QVERIFY(script.done());
        const docfile::Content content = docfile::ReadFile(saved);
        // Three paragraphs again, "prima", the long one and "ultima", however many blocks the
        // editor used.
        QCOMPARE(std::get<rtf::Document>(content).paragraphs.size(), 3);
        QCOMPARE(textOfFile(saved), text);
    }

    void openSharedSample()
    {
        const QString sample = QStringLiteral(MIRVO_SHARED_DIR "/samples/giornata.txt");
        if (!QFile::exists(sample))
            QSKIP("shared samples not present");
        QVERIFY(openFile(sample));
        // Compared with the raw bytes, so the sample must be UTF-8 without a byte-order mark, and
        // with "\r\n" as its line end, the form of Text().
        QCOMPARE(app.editor()->Text(), QString::fromUtf8(readBytes(sample)));
        // Saved as RTF and opened again, the text is the same.
        const QString saved = path(QStringLiteral("giornata.mrv"));
        ModalScript script;
        script.fileDialog(saved);
        app.trigger("mnuFileSaveAs");
        QVERIFY(script.done());
        QVERIFY(readBytes(saved).startsWith("{\\rtf"));
        QCOMPARE(textOfFile(saved), QString::fromUtf8(readBytes(sample)));
    }

    // ---- cancelled dialogs after an earlier use ----------------------------

    void cancelAfterEarlierUse_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("untitled");
        QTest::newRow("Open loads nothing") << "mnuFileOpen" << false;
        QTest::newRow("Save As writes nothing") << "mnuFileSaveAs" << false;
        QTest::newRow("Save of an untitled document writes nothing") << "mnuFileSave" << true;
    }
    void cancelAfterEarlierUse()
    {
        QFETCH(QString, entry);
        QFETCH(bool, untitled);
        const QString file = fixture();
        // The earlier use: it leaves this file's name in the dialog, which a cancelled dialog must
        // not pass on as if it had been chosen.
        QVERIFY(openFile(file));
        const QByteArray onDisk = readBytes(file);
        const auto snapshot = app.main->Tables().SnapshotWords;
        // Save shows a dialog only for a document without a file, so this row needs a new one.
        if (untitled)
            app.trigger("mnuFileNew");
        // Text that is in no file: a wrong load would replace it, and a wrong save would put it on
        // disk.
        app.editor()->setText(QStringLiteral("lavoro non salvato"));
        const QString caption = app.active()->Caption();
        // The list of names shows a new file, while the bytes of the old file show an overwritten
        // one. Both are compared after the cancel.
        const QStringList files = QDir(dir->path()).entryList(QDir::Files);

        Shown shown;
        ModalScript script;
        // An empty name tells the script to cancel the dialog.
        script.fileDialog(QString(), &shown);
        app.trigger(entry.toLatin1().constData());
        QVERIFY(script.done());
        QCOMPARE(script.unexpected(), QStringList());

        // The dialog offered the earlier name, and cancelling did not use it.
        QCOMPARE(shown.fileName, file);
        QCOMPARE(app.editor()->Text(), QStringLiteral("lavoro non salvato"));
        QCOMPARE(app.active()->Caption(), caption);
        QCOMPARE(readBytes(file), onDisk);
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), files);
        QCOMPARE(app.main->Tables().SnapshotWords, snapshot);
    }

    // ---- Save and Save As --------------------------------------------------

    void saveUntitledAsksEachTime()
    {
        const QString file = path(QStringLiteral("compito.mrv"));
        app.editor()->setText(QStringLiteral("prima versione"));
        Shown first;
        {
            ModalScript script;
            script.fileDialog(file, &first);
            app.trigger("mnuFileSave");
            QVERIFY(script.done());
            QCOMPARE(script.unexpected(), QStringList());
        }
        QCOMPARE(first.title, QStringLiteral("Salva"));
        QVERIFY(first.saveMode);
        QCOMPARE(first.nameFilters, Filters);
        QCOMPARE(textOfFile(file), QStringLiteral("prima versione"));
        // Save writes the file but does not give its name to an untitled document. This is why the
        // next Save asks again; Save As, in the test below, does change the caption.
        QCOMPARE(app.active()->Caption(), Untitled + "1");

        // Again, from the toolbar: the dialog again, the same name confirmed
        // over the existing file.
        app.editor()->setText(QStringLiteral("seconda versione"));
        Shown second;
        {
            ModalScript script;
            // The second step answers the dialog's own question about the existing file.
            script.fileDialog(file, &second).messageBox(nullptr, QMessageBox::Yes);
            app.click(QStringLiteral("Save"));
            QVERIFY(script.done());
            QCOMPARE(script.unexpected(), QStringList());
        }
        QCOMPARE(second.title, QStringLiteral("Salva"));
        QCOMPARE(second.fileName, file);
        QCOMPARE(textOfFile(file), QStringLiteral("seconda versione"));
        QCOMPARE(app.active()->Caption(), Untitled + "1");
    }

    void saveAsThenSaveWithoutDialog()
    {
        const QString file = path(QStringLiteral("verifica.mrv"));
        app.editor()->setText(QStringLiteral("testo iniziale"));
        Shown shown;
        {
            ModalScript script;
            script.fileDialog(file, &shown);
            app.trigger("mnuFileSaveAs");
            QVERIFY(script.done());
            QCOMPARE(script.unexpected(), QStringList());
        }
        QCOMPARE(shown.title, QStringLiteral("Salva con nome"));
        QVERIFY(shown.saveMode);
        QCOMPARE(shown.nameFilters, Filters);
        // With the file's name as its caption the document is no longer untitled, so the Save that
        // follows needs no dialog.
        QCOMPARE(app.active()->Caption(), QDir::toNativeSeparators(file));
        QCOMPARE(textOfFile(file), QStringLiteral("testo iniziale"));

        app.editor()->setText(QStringLiteral("testo modificato"));
        {
            // With no step planned, a dialog or a question about a changed file would be
            // unexpected. Mirvo wrote the file itself, so neither may appear.
            ModalScript script; // no dialog expected
            app.trigger("mnuFileSave");
            QCOMPARE(script.unexpected(), QStringList());
        }
        QCOMPARE(textOfFile(file), QStringLiteral("testo modificato"));
        QCOMPARE(app.active()->Caption(), QDir::toNativeSeparators(file));
    }

    void saveOfOpenedFileWithoutDialog()
    {
        const QString file = fixture();
        QVERIFY(openFile(file));
        QVERIFY(selectWord(app.editor(), QStringLiteral("gatto")));
        // Replaces the selected word through the editor, so the rest of the text keeps its
        // formatting.
        app.editor()->setSelText(QStringLiteral("cane"));
        const QString text = app.editor()->Text();
        {
            ModalScript script;
            app.click(QStringLiteral("Save"));
            QCOMPARE(script.unexpected(), QStringList());
        }
        QCOMPARE(textOfFile(file), text);
        // Still RTF, formatting kept.
        RichTextBox back;
        back.LoadFile(file);
        QVERIFY(anyFormatting(&back));
    }

    // Word processors' documents are known by their content, whatever their
    // name, and opened with their formatting.
    void openWordProcessorFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray docx = packages::docx("<w:p><w:r><w:t xml:space=\"preserve\">Il </w:t></w:r><w:r><w:rPr><w:b/></w:rPr>"
                                               "<w:t>gatto</w:t></w:r></w:p><w:p><w:r><w:t>dorme.</w:t></w:r></w:p>");
        const QByteArray odt = "<text:p>Il <text:span text:style-name=\"B\">gatto</text:span></text:p><text:p>dorme.</text:p>";
        // The body refers to the bold by its style name "B" only; without this definition "gatto"
        // would have no formatting to find.
        const QByteArray bold = "<style:style style:name=\"B\" style:family=\"text\"><style:text-properties fo:font-weight=\"bold\"/></style:style>";
        QTest::newRow(".docx") << "lettera.docx" << docx;
        // The same bytes under a misleading name: the content must decide, not the extension.
        QTest::newRow(".docx named .txt") << "lettera.txt" << docx;
        QTest::newRow(".odt") << "lettera.odt" << packages::odt(odt, bold);
        QTest::newRow(".fodt") << "lettera.fodt" << packages::fodt(odt, bold);
        QTest::newRow(".odt without extension") << "lettera" << packages::odt(odt, bold);
    }
    void openWordProcessorFile()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString file = path(name);
        QVERIFY(writeBytes(file, bytes));
        ModalScript script;
        script.fileDialog(file, nullptr, QStringLiteral("Tutti i file(*.*)"));
        app.trigger("mnuFileOpen");
        QVERIFY(script.done());
        QCOMPARE(script.unexpected(), QStringList());
        QCOMPARE(app.editor()->Text(), QStringLiteral("Il gatto\r\ndorme."));
        QVERIFY(anyFormatting(app.editor()));
        QCOMPARE(app.active()->Caption(), QDir::toNativeSeparators(file));
        // Opening a file must not write to it.
        QCOMPARE(readBytes(file), bytes);
    }

    // A plain-text file is never replaced by RTF: Save asks for a .mrv name
    // beside it, as for an untitled document, and the document takes it.
    void saveOfTextFileAsksForMrv_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("a .txt file") << "appunti.txt" << QByteArray("Il gatto dorme.\r\nSul divano.") << "appunti.mrv";
        QTest::newRow("a file without extension") << "appunti" << QByteArray("Il gatto dorme.") << "appunti.mrv";
        // Only the last extension is exchanged, the dots before it belong to the name. Where there
        // is no extension, .mrv is added.
        QTest::newRow("two dots") << "storia.del.gatto.txt" << QByteArray("Il gatto dorme.") << "storia.del.gatto.mrv";
        // Here the proposed name is the file's own, so saving replaces the plain text, but only
        // after the dialog's question.
        QTest::newRow("plain text named .mrv") << "lettera.mrv" << QByteArray("Caro Mario,") << "lettera.mrv";
        // Nor is a word processor's document.
        const QByteArray docx = packages::docx("<w:p><w:r><w:t>Il gatto dorme.</w:t></w:r></w:p>");
        QTest::newRow("a .docx file") << "appunti.docx" << docx << "appunti.mrv";
        QTest::newRow("a .odt file") << "appunti.odt" << packages::odt("<text:p>Il gatto dorme.</text:p>") << "appunti.mrv";
        QTest::newRow("a .fodt file") << "appunti.fodt" << packages::fodt("<text:p>Il gatto dorme.</text:p>") << "appunti.mrv";
        QTest::newRow("a .docx named .mrv") << "appunti.mrv" << docx << "appunti.mrv";
    }
    void saveOfTextFileAsksForMrv()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, proposed);
        const QString original = path(name);
        QVERIFY(writeBytes(original, bytes));
        {
            ModalScript script;
            script.fileDialog(original, nullptr, QStringLiteral("Tutti i file(*.*)"));
            app.trigger("mnuFileOpen");
            QVERIFY(script.done());
        }
        // One row's text has no "gatto" but starts with "Caro"; the second search runs only when
        // the first finds nothing.
        QVERIFY(selectWord(app.editor(), QStringLiteral("gatto")) || selectWord(app.editor(), QStringLiteral("Caro")));
        // Bold is what a plain-text file could not hold, so it shows below whether the new file
        // kept it.
        app.editor()->setSelBold(true);

        // Cancelled: nothing is written and the caption stays.
        Shown shown;
        {
            ModalScript script;
            script.fileDialog(QString(), &shown);
            app.click(QStringLiteral("Save"));
            QVERIFY(script.done());
            QCOMPARE(script.unexpected(), QStringList());
        }
        QCOMPARE(shown.title, QStringLiteral("Salva"));
        QVERIFY(shown.saveMode);
        QCOMPARE(shown.nameFilters, Filters);
        // The proposed name lies in the folder of the original file.
        QCOMPARE(shown.fileName, path(proposed));
        QCOMPARE(readBytes(original), bytes);
        QCOMPARE(app.active()->Caption(), QDir::toNativeSeparators(original));

        // Confirmed with the proposed name (over the file itself only where
        // the dialog asked and the teacher said yes).
        {
            ModalScript script;
            script.fileDialog(path(proposed));
            // The dialog asks about overwriting only if the proposed file exists, which here means
            // that it is the opened file itself.
            if (proposed == name)
                script.messageBox(nullptr, QMessageBox::Yes);
            app.trigger("mnuFileSave");
            QVERIFY(script.done());
            QCOMPARE(script.unexpected(), QStringList());
        }
        if (proposed != name)
            QCOMPARE(readBytes(original), bytes);
        QVERIFY(readBytes(path(proposed)).startsWith("{\\rtf"));
        // Unlike an untitled document, one opened from a text file takes the new name. The Save
        // further down depends on this.
        QCOMPARE(app.active()->Caption(), QDir::toNativeSeparators(path(proposed)));
        RichTextBox back;
        back.LoadFile(path(proposed));
        // Text and bold are read back from the file, because the beginning of its bytes only shows
        // that it is RTF.
        QCOMPARE(back.Text(), app.editor()->Text());
        QVERIFY(anyFormatting(&back));

        // The new file is RTF: the next Save writes it in place.
        app.editor()->setText(QStringLiteral("seconda versione"));
        {
            ModalScript script;
            app.trigger("mnuFileSave");
            QCOMPARE(script.unexpected(), QStringList());
        }
        QCOMPARE(textOfFile(path(proposed)), QStringLiteral("seconda versione"));
    }

    // RTF is saved in place whatever the file's extension; so is a file that
    // is gone, and one whose RTF starts after white space.
    void saveOfRtfInPlace_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // null: removed before the save
        QTest::newRow("RTF named .txt") << "testo.txt" << QByteArray("{\\rtf1\\ansi vecchio\\par}");
        // The white space before the brace must not make this count as plain text, or Save would
        // ask for another name.
        QTest::newRow("RTF after white space") << "testo.doc" << QByteArray("\r\n  {\\rtf1\\ansi vecchio\\par}");
        QTest::newRow("file removed meanwhile") << "testo.txt" << QByteArray();
    }
    void saveOfRtfInPlace()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString file = path(name);
        // The row with null bytes opens a plain text, for which Save would ask. Once the file is
        // gone there is no text left to protect, and Save writes to the old name.
        QVERIFY(writeBytes(file, bytes.isNull() ? QByteArray("appunti in testo") : bytes));
        QVERIFY(openFile(file));
        if (bytes.isNull())
            QVERIFY(QFile::remove(file));
        app.editor()->setText(QStringLiteral("nuovo"));
        {
            ModalScript script;
            app.trigger("mnuFileSave");
            QCOMPARE(script.unexpected(), QStringList());
        }
        QCOMPARE(textOfFile(file), QStringLiteral("nuovo"));
        QCOMPARE(app.active()->Caption(), QDir::toNativeSeparators(file));
        // The folder holds this one file, so Save has neither proposed another name nor left
        // something beside it.
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{name});
    }

    // U+FFFC read from RTF is text like any other: Save keeps it.
    void objectReplacementKeptBySave()
    {
        const QString file = path(QStringLiteral("oggetto.rtf"));
        QVERIFY(writeBytes(file, QByteArray("{\\rtf1\\ansi prima \\u-4? dopo\\par}")));
        QVERIFY(openFile(file));
        // Qt puts this same character where a document holds a picture or another object, so a
        // save could mistake it for one and drop it.
        const QString expected = QString::fromUtf16(u"prima \uFFFC dopo");
        QCOMPARE(app.editor()->Text(), expected);
        {
            ModalScript script;
            app.trigger("mnuFileSave");
            QCOMPARE(script.unexpected(), QStringList());
        }
        QVERIFY(readBytes(file).contains("\\u-4?"));
        QCOMPARE(textOfFile(file), expected);
    }

    // A file that another program changed since it was opened or last
    // saved is overwritten only when the teacher says so.
    void saveOverChangedFile_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("yes");
        QTest::newRow("other size, No keeps the other version") << "size" << false;
        QTest::newRow("other size, Yes writes the document") << "size" << true;
        QTest::newRow("same size, newer time, No") << "time" << false;
        QTest::newRow("same size, newer time, Yes") << "time" << true;
        QTest::newRow("changed after an earlier Save, No") << "after save" << false;
        QTest::newRow("changed after Save As, No") << "after save as" << false;
    }
    void saveOverChangedFile()
    {
        QFETCH(QString, change);
        QFETCH(bool, yes);
        const QString file = path(QStringLiteral("compito.mrv"));
        const QByteArray original("{\\rtf1\\ansi prima\\par}");
        QVERIFY(writeBytes(file, original));
        QVERIFY(openFile(file));
        app.editor()->setText(QStringLiteral("lavoro in Mirvo"));
        // In these rows Mirvo writes the file once more before the other program does. The state
        // it compares with must then be that of its last save, not that of the opening.
        if (change == QLatin1String("after save") || change == QLatin1String("after save as")) {
            ModalScript script;
            // Saving under the same name brings the dialog's own overwrite question.
            if (change == QLatin1String("after save as"))
                script.fileDialog(file).messageBox(nullptr, QMessageBox::Yes);
            app.trigger(change == QLatin1String("after save") ? "mnuFileSave" : "mnuFileSaveAs");
            QVERIFY(script.done());
            QCOMPARE(script.unexpected(), QStringList());
            QCOMPARE(textOfFile(file), QStringLiteral("lavoro in Mirvo"));
        }

        // Another program writes its own version.
        const QDateTime before = QFileInfo(file).lastModified();
        QByteArray other("{\\rtf1\\ansi dopo\\par}");
        if (change != QLatin1String("time"))
            other = "{\\rtf1\\ansi la versione di un altro programma\\par}";
        QVERIFY(writeBytes(file, other));
        if (change == QLatin1String("time")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Five seconds later than the old time, so the two differ even on a file system with
            // coarse time stamps. Qt changes a file's time only while the file is open.
            QVERIFY(f.setFileTime(before.addSecs(5), QFileDevice::FileModificationTime));
        }

        Shown question;
        {
            ModalScript script;
            script.messageBox(&question, yes ? QMessageBox::Yes : QMessageBox::No);
            app.click(QStringLiteral("Save"));
            QVERIFY(script.done());
            QCOMPARE(script.unexpected(), QStringList());
        }
        QCOMPARE(question.title, QStringLiteral("Mirvo"));
        QCOMPARE(question.text, ChangedOnDisk.arg(QDir::toNativeSeparators(file)));
        QCOMPARE(question.standardButtons, int(QMessageBox::Yes | QMessageBox::No));
        // The question by itself must not touch the document: after either answer the text and the
        // caption are the same.
        QCOMPARE(app.editor()->Text(), QStringLiteral("lavoro in Mirvo"));
        QCOMPARE(app.active()->Caption(), QDir::toNativeSeparators(file));
        if (!yes) {
            // After No the other program's bytes are still there, unchanged to the last one.
            QCOMPARE(readBytes(file), other);
            return;
        }
        QCOMPARE(textOfFile(file), QStringLiteral("lavoro in Mirvo"));
        // Once saved, the file is the document's again: no second question.
        app.editor()->setText(QStringLiteral("ancora"));
        {
            ModalScript script;
            app.trigger("mnuFileSave");
            QCOMPARE(script.unexpected(), QStringList());
        }
        QCOMPARE(textOfFile(file), QStringLiteral("ancora"));
    }

    void nameSavedAsTyped_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("name");
        QTest::newRow("Save As, no extension") << "mnuFileSaveAs" << "compito";
        // Neither command may add .mrv to a name typed without it.
        QTest::newRow("Save, no extension") << "mnuFileSave" << "compito";
        QTest::newRow("Save As, .mrv") << "mnuFileSaveAs" << "compito.mrv";
        QTest::newRow("Save As, another extension") << "mnuFileSaveAs" << "compito.doc";
    }
    void nameSavedAsTyped()
    {
        QFETCH(QString, entry);
        QFETCH(QString, name);
        app.editor()->setText(QStringLiteral("nome come scritto"));
        ModalScript script;
        script.fileDialog(path(name));
        app.trigger(entry.toLatin1().constData());
        QVERIFY(script.done());
        QCOMPARE(script.unexpected(), QStringList());
        // The folder was empty before, so a name with an added or exchanged extension would show
        // up in this list.
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{name});
        QCOMPARE(textOfFile(path(name)), QStringLiteral("nome come scritto"));
    }

    void saveFailure_data()
    {
        // The entry and the kind of failure are crossed here; words sets the length of the text,
        // which matters for the size limit alone.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("words");
        // Permission bits stop nobody when the tests run as root; these
        // failures are real for every user.
        QTest::newRow("Save As into a folder that is a file") << "mnuFileSaveAs" << "parent is a file" << 3;
        QTest::newRow("Save As into a read-only folder") << "mnuFileSaveAs" << "read-only folder" << 3;
        QTest::newRow("Save As over a file, disk refuses a buffered write")
            << "mnuFileSaveAs" << "size limit" << 1500;
        // 20000 words are 139999 characters, against 10499 for 1500 words. Both are beyond the
        // limit, but a short text may fit into a write buffer, so its error can come as late as
        // the flush.
        QTest::newRow("Save As over a file, disk refuses a large write") << "mnuFileSaveAs" << "size limit" << 20000;
        QTest::newRow("Save over its file, disk refuses a buffered write") << "mnuFileSave" << "size limit" << 1500;
        QTest::newRow("Save over its file, disk refuses a large write") << "mnuFileSave" << "size limit" << 20000;
        QTest::newRow("Save to a name that is now a folder") << "mnuFileSave" << "folder in place" << 3;
    }
    void saveFailure()
    {
        QFETCH(QString, entry);
        QFETCH(QString, how);
        QFETCH(int, words);
        const bool saveAs = entry == QLatin1String("mnuFileSaveAs");
        const QByteArray oldBytes("{\\rtf1\\ansi versione precedente\\par}");
        QString target = path(QStringLiteral("compito.mrv"));
        QStringList lines;
        for (int i = 0; i < words; ++i)
            lines << QStringLiteral("parola");
        app.editor()->setText(lines.join(u' '));

        if (how == QLatin1String("parent is a file")) {
            // An ordinary file with the name of the folder: a path that leads through it cannot be
            // created, not even by root.
            QVERIFY(writeBytes(path(QStringLiteral("cartella")), "non una cartella"));
            target = path(QStringLiteral("cartella/compito.mrv"));
        } else if (how == QLatin1String("read-only folder")) {
#ifdef Q_OS_UNIX
            if (geteuid() == 0)
                QSKIP("permission bits do not stop root");
#endif
            QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("protetta")));
            target = path(QStringLiteral("protetta/compito.mrv"));
            // Written while the folder still allows it. Without the write permission no new file
            // can be made in the folder afterwards.
            QVERIFY(writeBytes(target, oldBytes));
            QFile::setPermissions(path(QStringLiteral("protetta")),
                                  QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        } else {
            QVERIFY(writeBytes(target, oldBytes));
        }

        QString captionBefore;
        // Save needs a document that already has a file, or it would ask for a name and not reach
        // the failure under test.
        if (!saveAs) {
            // A titled document: Save As first (over the old file), then Save.
            const QByteArray keep = readBytes(target);
            ModalScript script;
            script.fileDialog(target).messageBox(nullptr, QMessageBox::Yes);
            app.trigger("mnuFileSaveAs");
            QVERIFY(script.done());
            // Puts the old content back, so that the check at the end can tell a file left alone
            // from one written by the failed Save.
            QVERIFY(writeBytes(target, keep));
            if (how == QLatin1String("folder in place")) {
                // The document keeps its caption while a folder takes the place of its file, so
                // writing to that name cannot succeed.
                QVERIFY(QFile::remove(target));
                QVERIFY(QDir().mkdir(target));
            }
        }
        captionBefore = app.active()->Caption();
        // False when the target is a folder or lies under a file. The questions to expect depend
        // on it.
        const bool existed = QFileInfo(target).isFile();
        const QByteArray before = readBytes(target);
        // Folders are listed too, as two of the cases have one. A temporary file left by the
        // failed save would make the list longer.
        const QStringList filesBefore = QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        Shown message;
        ModalScript script;
        if (saveAs) {
            // The steps must be in the order in which the windows come: the dialog, a question if
            // the file exists, then the failure message of the last step.
            script.fileDialog(target);
            if (existed)
                script.messageBox(nullptr, QMessageBox::Yes); // the dialog's overwrite question
        } else if (existed) {
            // The old bytes put back count as another program's change.
            script.messageBox(nullptr, QMessageBox::Yes);
        }
        QString captionDuringMessage;
        script.then([&](QWidget *w) {
            // Taken while the message is still open. A caption changed early and put back
            // afterwards would not be seen by the check at the end.
            captionDuringMessage = app.active()->Caption();
            message = describe(w);
            auto *box = qobject_cast<QMessageBox *>(w);
            // OK is clicked where there is one; another window is just closed, so that the command
            // can return.
            if (box && box->button(QMessageBox::Ok))
                box->button(QMessageBox::Ok)->click();
            else
                w->close();
        });
        {
            // Empty for the other kinds of failure. The limit holds for all files of the process,
            // so it ends with this block, right after the command.
            std::optional<FileSizeLimit> limit;
            if (how == QLatin1String("size limit")) {
                // 4096 bytes are less than the 10499 characters of the shorter text, so the
                // document cannot be written in full.
                limit.emplace(4096);
                if (!limit->active())
                    QSKIP("cannot limit the file size here");
            }
            app.trigger(entry.toLatin1().constData());
        }
        // Gives the permission back, so that the temporary folder can be removed. In the other
        // cases there is no such folder and the call changes nothing.
        QFile::setPermissions(path(QStringLiteral("protetta")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(script.done());
        QCOMPARE(script.unexpected(), QStringList());

        QCOMPARE(message.title, QStringLiteral("Mirvo"));
        QCOMPARE(message.text, SaveFailed.arg(QDir::toNativeSeparators(target)));
        QCOMPARE(message.standardButtons, int(QMessageBox::Ok));
        QVERIFY(!message.hasIcon);
        // The caption is what it was, already while the message shows, and
        // the old file is exactly as it was.
        QCOMPARE(captionDuringMessage, captionBefore);
        QCOMPARE(app.active()->Caption(), captionBefore);
        // A save that first removes or renames the old file would show here or in the comparison
        // of the bytes.
        QCOMPARE(QFileInfo(target).isFile(), existed);
        QCOMPARE(readBytes(target), before);
        // No temporary file is left beside it.
        QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), filesBefore);
    }

    // ---- Print -------------------------------------------------------------

    void print_data()
    {
        QTest::addColumn<QString>("select");
        QTest::addColumn<bool>("switchToAll");
        QTest::addColumn<bool>("toolbar");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("range");
        QTest::addColumn<QStringList>("printed");
        QTest::addColumn<QStringList>("notPrinted");
        // The rows with a selection expect 265 and the row without one 264, so the two values
        // differ in the lowest bit only.
        QTest::newRow("selection preselected and printed alone")
            << "rosso" << false << false << 265 << int(QAbstractPrintDialog::Selection) << QStringList{"rosso"}
            << QStringList{"gatto", "nonna"};
        QTest::newRow("selection printed alone although the user picks all pages")
            << "rosso" << true << true << 265 << int(QAbstractPrintDialog::Selection) << QStringList{"rosso"}
            << QStringList{"gatto", "nonna"};
        QTest::newRow("no selection prints everything")
            << "" << false << true << 264 << int(QAbstractPrintDialog::AllPages)
            << QStringList{"gatto", "rosso", "nonna", "splende"} << QStringList{};
    }
    void print()
    {
        QFETCH(QString, select);
        QFETCH(bool, switchToAll);
        QFETCH(bool, toolbar);
        QFETCH(int, flags);
        QFETCH(int, range);
        QFETCH(QStringList, printed);
        QFETCH(QStringList, notPrinted);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        QVERIFY(openFile(fixture()));
        if (!select.isEmpty())
            QVERIFY(selectWord(app.editor(), select));
        const QString pdf = path(QStringLiteral("stampa.pdf"));
        // With a name ending in .pdf, QPrinter writes a PDF file instead of sending the pages to a
        // printer.
        app.main->dlgCommonDialog->printer()->setOutputFileName(pdf);

        Shown shown;
        ModalScript script;
        // The function runs on the open dialog before it is accepted, in place of the user's click
        // on another range.
        script.printDialog(true, &shown, [switchToAll](QPrintDialog *d) {
            if (switchToAll)
                d->setPrintRange(QAbstractPrintDialog::AllPages);
        });
        if (toolbar)
            app.click(QStringLiteral("Print"));
        else
            app.trigger("mnuFilePrint");
        QVERIFY(script.done());
        QCOMPARE(script.unexpected(), QStringList());

        QCOMPARE(shown.title, QStringLiteral("Stampa"));
        QCOMPARE(shown.printRange, range);
        QVERIFY(shown.selectionOffered);
        QVERIFY(!shown.pageRangeOffered);
        QCOMPARE(app.main->dlgCommonDialog->Flags(), flags);
        QVERIFY(app.main->dlgCommonDialog->CancelError());

        const QString text = pdfText(pdf);
        // The words are searched for in the text taken out of the PDF, so this checks what was
        // really printed and not the settings alone.
        for (const QString &word : printed)
            QVERIFY2(text.contains(word), qPrintable(word + " missing in: " + text));
        for (const QString &word : notPrinted)
            QVERIFY2(!text.contains(word), qPrintable(word + " printed in: " + text));
    }

    void printCancel()
    {
        QVERIFY(openFile(fixture()));
        const QString pdf = path(QStringLiteral("annullata.pdf"));
        // Set although nothing should be printed: a print that started in spite of the cancel
        // would leave this file and be noticed.
        app.main->dlgCommonDialog->printer()->setOutputFileName(pdf);
        ModalScript script;
        script.printDialog(false);
        app.trigger("mnuFilePrint");
        QVERIFY(script.done());
        QCOMPARE(script.unexpected(), QStringList());
        QVERIFY(!QFile::exists(pdf));
    }

    // ---- Close -------------------------------------------------------------

    void closeShowsItsMessage_data()
    {
        QTest::addColumn<bool>("withDocument");
        QTest::newRow("with a document, which stays") << true;
        QTest::newRow("without a document") << false;
    }
    void closeShowsItsMessage()
    {
        QFETCH(bool, withDocument);
        if (withDocument)
            app.editor()->setText(QStringLiteral("resta qui"));
        else
            app.closeAllDocuments();
        // Taken after the documents were closed in the second row, where the list is empty and
        // must stay so.
        const QStringList captions = app.captions();

        Shown message;
        ModalScript script;
        script.messageBox(&message);
        app.trigger("mnuFileClose");
        QVERIFY(script.done());
        QCOMPARE(script.unexpected(), QStringList());
        // The object name tells the program's own message box from another window with the same
        // text.
        QCOMPARE(message.objectName, QString::fromLatin1(MessageBoxName));
        QCOMPARE(message.title, QStringLiteral("Mirvo"));
        QCOMPARE(message.text, CloseText);
        QCOMPARE(message.standardButtons, int(QMessageBox::Ok));
        QVERIFY(!message.hasIcon);
        // The command closes no document in spite of its name, and opens none where there was
        // none.
        QCOMPARE(app.captions(), captions);
        if (withDocument)
            QCOMPARE(app.editor()->Text(), QStringLiteral("resta qui"));
        else
            QVERIFY(!app.active());
    }

    // ---- no document -------------------------------------------------------

    void withoutDocument_data()
    {
        QTest::addColumn<QString>("entry"); // a menu entry, or a toolbar key
        QTest::newRow("File > Save") << "mnuFileSave";
        QTest::newRow("File > Save As") << "mnuFileSaveAs";
        QTest::newRow("File > Print") << "mnuFilePrint";
        QTest::newRow("Edit > Restore") << "mnuripristina";
        QTest::newRow("toolbar Save") << "Save";
        QTest::newRow("toolbar Print") << "Print";
    }
    void withoutDocument()
    {
        QFETCH(QString, entry);
        // A snapshot exists, so that the restore has something it could write.
        QVERIFY(openFile(fixture()));
        app.closeAllDocuments();
        const QString pdf = path(QStringLiteral("niente.pdf"));
        // A print without a document would leave its file in the folder, where the comparison of
        // the lists finds it.
        app.main->dlgCommonDialog->printer()->setOutputFileName(pdf);
        const QStringList files = QDir(dir->path()).entryList(QDir::Files);

        ModalScript script; // nothing may come up
        // Menu entries are known by their "mnu" prefix; the other names are toolbar keys.
        if (entry.startsWith(QLatin1String("mnu")))
            app.trigger(entry.toLatin1().constData());
        else
            app.click(entry);
        QCOMPARE(script.unexpected(), QStringList());
        QVERIFY(!app.active());
        // With nothing to work on, the commands must not make a document for themselves, as Open
        // does.
        QCOMPARE(app.captions(), QStringList());
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), files);
    }
};

MIRVO_FILES_TEST_MAIN(tst_file_commands)
#include "tst_file_commands.moc"
