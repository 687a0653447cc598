// The text rules of docfile/DocumentText that hold below any widget.
#include "docfile/DocumentText.h"

#include <QTest>

class tst_DocumentText : public QObject {
    Q_OBJECT
private slots:
    void overlongWord_data();
    void overlongWord();
};

void tst_DocumentText::overlongWord_data()
{
    using docfile::LongestWord;
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("overlong");
    const auto repeated = [](const QString &piece, qsizetype length) {
        QString s;
        while (s.size() < length)
            s += piece;
        return s.left(length);
    };
    QTest::newRow("ordinary words") << QStringLiteral("il gatto dorme sul divano") << false;
    QTest::newRow("a word at the limit") << QString(LongestWord, u'a') << false;
    QTest::newRow("a word past the limit") << QString(LongestWord + 1, u'a') << true;
    QTest::newRow("past the limit after other words")
        << QStringLiteral("prima ") + QString(LongestWord + 1, u'a') + QStringLiteral(" dopo") << true;
    QTest::newRow("a line break ends a word") << repeated(QStringLiteral("parola\r\n"), 5 * LongestWord) << false;
    QTest::newRow("hyphens are break opportunities") << repeated(QStringLiteral("parola-"), 5 * LongestWord) << false;
    QTest::newRow("ideographs break between each other") << QString(5 * LongestWord, QChar(0x6587)) << false;
    QTest::newRow("replacement characters do not") << QString(LongestWord + 1, QChar::ReplacementCharacter) << true;
    QTest::newRow("a no-break space does not end a word")
        << repeated(QStringLiteral("parola\u00a0"), 5 * LongestWord) << true;
}

void tst_DocumentText::overlongWord()
{
    QFETCH(QString, text);
    QFETCH(bool, overlong);
    QCOMPARE(docfile::HasOverlongWord(text), overlong);
}

QTEST_MAIN(tst_DocumentText)
#include "tst_documenttext.moc"
