// mirvo-worksheet over a batch of 200 files in one run.
#include "WorksheetRun.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

class tst_worksheet_batch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void batch_data();
    void batch();

private:
    QTemporaryDir m_dir;
    QStringList m_inputs;
};

namespace {

constexpr int Files = 200;

// File i: a few sentences with i % 7 + 1 marked words, all different per file.
QString textOf(int i)
{
    QStringList sentences;
    for (int s = 0; s <= i % 7; ++s)
        sentences << QStringLiteral("Nella scheda %1 la frase %2 ha il §segno%1x%2§ da trovare.").arg(i).arg(s);
    return sentences.join(QStringLiteral("\r\n"));
}

} // namespace

void tst_worksheet_batch::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir().mkpath(m_dir.filePath("in")));
    for (int i = 0; i < Files; ++i) {
        const QString path = m_dir.filePath(QStringLiteral("in/scheda%1.txt").arg(i, 3, 10, QChar(u'0')));
        QVERIFY(writeBytes(path, textOf(i).toUtf8()));
        m_inputs << path;
    }
}

void tst_worksheet_batch::batch_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("ext");
    QTest::newRow("gap-fill to RTF") << "gapfill" << "rtf" << ".mrv";
    QTest::newRow("shred to text, with keys") << "shred" << "txt" << ".txt";
}

void tst_worksheet_batch::batch()
{
    QFETCH(QString, command);
    QFETCH(QString, format);
    QFETCH(QString, ext);
    const QString out = m_dir.filePath("out-" + command);
    const QStringList extra = command == "shred" ? QStringList{"--answers"} : QStringList{};
    const WorksheetRun r = runWorksheet(QStringList{command, "--seed", "77", "--format", format, "--output", out}
                                            + extra + m_inputs,
                                        {}, 300000);
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(QString::fromLocal8Bit(r.out), QStringLiteral("200 schede scritte in %1\n").arg(QDir::toNativeSeparators(out)));
    // Standard error holds at most progress lines.
    static const QRegularExpression progress(QStringLiteral("^mirvo-worksheet: \\d+ di 200 file \\(\\d+%\\)$"));
    for (const QString &line : r.err.split(QRegularExpression("[\r\n]"), Qt::SkipEmptyParts))
        QVERIFY2(progress.match(line).hasMatch(), qPrintable(line));

    const QStringList written = QDir(out).entryList(QDir::Files, QDir::Name);
    QCOMPARE(written.size(), Files);
    for (int i = 0; i < Files; ++i) {
        const QString name = QStringLiteral("scheda%1-%2%3").arg(i, 3, 10, QChar(u'0')).arg(command, ext);
        QCOMPARE(written[i], name);
        const QByteArray sheet = readBytes(out + u'/' + name);
        // Every file's own words, nobody else's.
        QVERIFY2(sheet.contains(QStringLiteral("segno%1x0").arg(i).toUtf8()), qPrintable(name));
        QVERIFY(!sheet.contains(QStringLiteral("segno%1x0").arg(i + 1).toUtf8()));
    }

    // A file of the batch comes out as it does on its own.
    for (int i : {0, 137, 199}) {
        const WorksheetRun single = runWorksheet(QStringList{command, "--seed", "77", "--format", format, "-o", "-"}
                                                 + extra + QStringList{m_inputs[i]});
        QCOMPARE(single.exitCode, 0);
        const QString name = QStringLiteral("scheda%1-%2%3").arg(i, 3, 10, QChar(u'0')).arg(command, ext);
        QCOMPARE(single.out, readBytes(out + u'/' + name));
    }
}

QTEST_MAIN(tst_worksheet_batch)
#include "tst_worksheet_batch.moc"
