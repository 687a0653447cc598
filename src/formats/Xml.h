#pragma once
// QXmlStreamReader with the limits every part read from a document file
// gets: no document type declaration (so no entity of the file's own is
// ever expanded: neither external nor recursive ones, nor billion laughs),
// and elements nested at most MaxDepth deep. Either stops the read with an
// error, as a malformed document does.
#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QXmlStreamReader>

namespace formats {

class XmlReader {
public:
    static constexpr int MaxDepth = 256;

    explicit XmlReader(const QByteArray &data);

    // Moves to the next start element among the current element's children
    // (the document's root element at first): false at the current element's
    // end, at the end of the data or on an error.
    bool nextChild();
    // Mixed content: the next child element or run of characters of the
    // current element, or its end (also at an error).
    enum class Content { Element, Characters, End };
    Content nextContent();
    QStringView characters() const { return m_reader.text(); }
    // Skips the rest of the current element, children included.
    void skip();
    // The text inside the current element up to its end; child elements are
    // skipped, their text left out.
    QString text();
    // The same into a buffer of the caller's, which keeps its room from one
    // element to the next.
    void text(QString &into);

    QStringView name() const { return m_reader.name(); }
    QStringView ns() const { return m_reader.namespaceUri(); }
    bool is(QStringView ns, QStringView name) const { return m_reader.name() == name && m_reader.namespaceUri() == ns; }
    // The attribute's value, empty when it is absent. Like the name, the
    // attributes and the characters, it holds until the reader moves on
    // (nextChild, nextContent, skip, text): keep a copy of what is needed
    // after that.
    QStringView attribute(QStringView ns, QStringView name) const;
    bool hasAttribute(QStringView ns, QStringView name) const;
    // The current start element's attributes, taken from the reader once.
    const QXmlStreamAttributes &attributes() const;

    bool failed() const { return m_reader.hasError(); }
    QString error() const;
    // Stops the read with an error.
    void fail(const QString &message) { m_reader.raiseError(message); }
    qint64 line() const { return m_reader.lineNumber(); }
    qint64 column() const { return m_reader.columnNumber(); }

private:
    QXmlStreamReader::TokenType advance();

    QBuffer m_device;
    QXmlStreamReader m_reader;
    mutable QXmlStreamAttributes m_attributes;
    mutable bool m_haveAttributes = false;
    int m_depth = 0;
};

} // namespace formats
