#include "formats/Xml.h"

namespace formats {

XmlReader::XmlReader(const QByteArray &data)
{
    m_device.setData(data);
    m_device.open(QIODevice::ReadOnly);
    m_reader.setDevice(&m_device);
}

QXmlStreamReader::TokenType XmlReader::advance()
{
    if (m_haveAttributes) {
        // A copy of the reader's attributes held on to would make it copy
        // them again for the next element instead of reusing their room.
        m_attributes.clear();
        m_haveAttributes = false;
    }
    const QXmlStreamReader::TokenType t = m_reader.readNext();
    switch (t) {
    case QXmlStreamReader::StartElement:
        if (++m_depth > MaxDepth)
            m_reader.raiseError(QStringLiteral("elements nested more than %1 deep").arg(MaxDepth));
        break;
    case QXmlStreamReader::EndElement:
        --m_depth;
        break;
    case QXmlStreamReader::DTD:
        // Document files never carry one; refusing it refuses every entity.
        m_reader.raiseError(QStringLiteral("document type declarations are not allowed"));
        break;
    case QXmlStreamReader::EntityReference:
        m_reader.raiseError(QStringLiteral("entity references are not allowed"));
        break;
    default:
        break;
    }
    return m_reader.hasError() ? QXmlStreamReader::Invalid : t;
}

bool XmlReader::nextChild()
{
    for (;;) {
        switch (advance()) {
        case QXmlStreamReader::StartElement:
            return true;
        case QXmlStreamReader::EndElement:
        case QXmlStreamReader::EndDocument:
        case QXmlStreamReader::Invalid:
            return false;
        default:
            break;
        }
    }
}

XmlReader::Content XmlReader::nextContent()
{
    for (;;) {
        switch (advance()) {
        case QXmlStreamReader::StartElement:
            return Content::Element;
        case QXmlStreamReader::Characters:
            return Content::Characters;
        case QXmlStreamReader::EndElement:
        case QXmlStreamReader::EndDocument:
        case QXmlStreamReader::Invalid:
            return Content::End;
        default:
            break;
        }
    }
}

void XmlReader::skip()
{
    for (int depth = 1; depth > 0;) {
        switch (advance()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::EndDocument:
        case QXmlStreamReader::Invalid:
            return;
        default:
            break;
        }
    }
}

QString XmlReader::text()
{
    QString out;
    text(out);
    return out;
}

void XmlReader::text(QString &out)
{
    out.resize(0);
    for (;;) {
        switch (advance()) {
        case QXmlStreamReader::Characters:
            out += m_reader.text();
            break;
        case QXmlStreamReader::StartElement:
            skip();
            break;
        case QXmlStreamReader::EndElement:
        case QXmlStreamReader::EndDocument:
        case QXmlStreamReader::Invalid:
            return;
        default:
            break;
        }
    }
}

const QXmlStreamAttributes &XmlReader::attributes() const
{
    // Most elements are passed by without a look at their attributes, so
    // they are copied out of the reader only when asked for.
    if (!m_haveAttributes) {
        m_attributes = m_reader.attributes();
        m_haveAttributes = true;
    }
    return m_attributes;
}

QStringView XmlReader::attribute(QStringView ns, QStringView name) const
{
    for (const QXmlStreamAttribute &a : attributes())
        if (a.name() == name && a.namespaceUri() == ns)
            return a.value();
    return {};
}

bool XmlReader::hasAttribute(QStringView ns, QStringView name) const
{
    for (const QXmlStreamAttribute &a : attributes())
        if (a.name() == name && a.namespaceUri() == ns)
            return true;
    return false;
}

QString XmlReader::error() const
{
    return QStringLiteral("line %1: %2").arg(m_reader.lineNumber()).arg(m_reader.errorString());
}

} // namespace formats
