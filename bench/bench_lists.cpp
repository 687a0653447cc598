// Offscreen, on the real control. The document is an outline of three
// levels whose labels show the numbers of the levels above ("1.2.",
// "(1.2.a)"), every paragraph an item of about 600 characters (range(1) ==
// 1); the same outline with labels of one number (0); the same paragraphs
// as items of the first level only, which the numbering pass leaves alone (2).
#include "docfile/RtfAdapter.h"
#include "document/RichTextBox.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype MB = 1 << 20;

QByteArray outline(qsizetype bytes, int kind)
{
    QByteArray rtf = "{\\rtf1\\ansi{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}";
    rtf += kind == 1 ? "{\\listlevel\\levelnfc0{\\leveltext\\'04\\'00.\\'01.;}{\\levelnumbers\\'01\\'03;}}"
                   "{\\listlevel\\levelnfc4{\\leveltext\\'07(\\'00.\\'01.\\'02);}{\\levelnumbers\\'02\\'04\\'06;}}"
                 : "{\\listlevel\\levelnfc0{\\leveltext\\'02\\'01.;}{\\levelnumbers\\'01;}}"
                   "{\\listlevel\\levelnfc4{\\leveltext\\'03(\\'02);}{\\levelnumbers\\'02;}}";
    rtf += "\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}\n";
    QByteArray words;
    while (words.size() < 600)
        words += "il gatto dorme sul divano mentre la pioggia batte contro la finestra ";
    for (qsizetype n = 0, k = 0; n < bytes; n += words.size(), ++k) {
        // 1 item of the first level, 3 of the second, each with 4 of the third.
        const int level = kind == 2 || k % 16 == 0 ? 0 : k % 5 == 1 ? 1 : 2;
        rtf += "\\pard\\ls1\\ilvl" + QByteArray::number(level) + ' ' + words + "\\par\n";
    }
    return rtf + '}';
}

struct Editor {
    Editor(qsizetype bytes, int kind)
    {
        box.resize(800, 600);
        box.show();
        box.setSelRTF(QString::fromLatin1(outline(bytes, kind)));
        QCoreApplication::processEvents();
    }
    RichTextBox box;
};

// Enter at the end of an item of the first level in the middle, a letter,
// Backspace twice (the item goes again), until the events are handled.
void BM_ItemAddedAndRemoved(benchmark::State &state)
{
    Editor e(state.range(0), int(state.range(1)));
    QTextDocument *doc = e.box.document();
    QTextBlock b = doc->findBlockByNumber(doc->blockCount() / 2);
    while (b.textList() && b.textList()->format().indent() != 1)
        b = b.next();
    QTextCursor c(b);
    c.movePosition(QTextCursor::EndOfBlock);
    e.box.setTextCursor(c);
    for (auto _ : state) {
        for (const int key : {int(Qt::Key_Return), int(Qt::Key_A), int(Qt::Key_Backspace), int(Qt::Key_Backspace)}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_A ? QStringLiteral("a") : QString());
            QApplication::sendEvent(&e.box, &press);
        }
        QCoreApplication::processEvents();
    }
}

// The numbering pass over a document whose numbers are right.
void BM_NumberListsUnchanged(benchmark::State &state)
{
    Editor e(state.range(0), int(state.range(1)));
    e.box.document(); // the paste's last steps
    for (auto _ : state)
        benchmark::DoNotOptimize(NumberLists(*e.box.document(), {}));
}

} // namespace

BENCHMARK(BM_ItemAddedAndRemoved)
    ->Args({MB, 1})->Args({MB, 0})->Args({MB, 2})->Args({10 * MB, 1})->Args({10 * MB, 0})->Args({10 * MB, 2})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NumberListsUnchanged)->Args({MB, 1})->Args({10 * MB, 1})->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
