// Every fixture in the data folder: read, keep the model's rules, survive
// the writer and, where a .txt sits beside it, give exactly that text.
// Inputs the fuzzer found live here too.
#include "rtf/Rtf.h"

#include <QDir>
#include <QtTest>

using namespace rtf;

class tst_rtf_regressions : public QObject {
    Q_OBJECT
private slots:
    void fixture_data();
    void fixture();
};

void tst_rtf_regressions::fixture_data()
{
    QTest::addColumn<QString>("path");
    const QDir dir(QStringLiteral(MIRVO_TEST_DATA));
    for (const QString &name : dir.entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name))
        QTest::newRow(qPrintable(name)) << dir.filePath(name);
}

void tst_rtf_regressions::fixture()
{
    QFETCH(QString, path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    const ReadResult r = read(data);

    for (const Problem &p : r.problems)
        QVERIFY(p.position >= 0 && p.position <= data.size());
    QCOMPARE(normalized(r.document), r.document);
    const ReadResult again = read(write(r.document));
    QVERIFY(again.problems.isEmpty());
    QCOMPARE(again.document, r.document);

    QFile expected(path.chopped(4) + QStringLiteral(".txt"));
    if (expected.open(QIODevice::ReadOnly))
        QCOMPARE(r.document.plainText(), QString::fromUtf8(expected.readAll()));
}

QTEST_GUILESS_MAIN(tst_rtf_regressions)
#include "tst_rtf_regressions.moc"
