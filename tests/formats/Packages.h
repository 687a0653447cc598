#pragma once
// Small packages made in the tests: a ZIP archive from named entries, and
// minimal WordprocessingML and OpenDocument text documents around a body.
#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <QString>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>
#include <utility>

namespace packages {

using Entries = QList<std::pair<QString, QByteArray>>;

inline QByteArray zip(const Entries &entries, int method = 8)
{
    QByteArray out;
    QBuffer buffer(&out);
    QuaZip z(&buffer);
    if (!z.open(QuaZip::mdCreate))
        return {};
    for (const auto &[name, data] : entries) {
        QuaZipFile f(&z);
        if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, method, method ? 6 : 0))
            return {};
        f.write(data);
        f.close();
    }
    z.close();
    return out;
}

inline const char *wordNamespaces()
{
    return "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
           "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
           "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
           "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
           "xmlns:v=\"urn:schemas-microsoft-com:vml\"";
}

// A .docx: body is the content of w:body; styles and numbering the content of
// their parts' root elements (no part when empty); rels extra relationships
// beside rIdX, a link to https://example.org/a?b=1.
inline Entries docxEntries(const QByteArray &body, const QByteArray &styles = {}, const QByteArray &numbering = {},
                           const QByteArray &rels = {})
{
    const QByteArray ns = wordNamespaces();
    Entries e;
    e.append({QStringLiteral("[Content_Types].xml"),
              "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
              "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
              "<Override PartName=\"/word/document.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"});
    e.append({QStringLiteral("_rels/.rels"),
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
              "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
              "Target=\"word/document.xml\"/></Relationships>"});
    QByteArray docRels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    if (!styles.isEmpty())
        docRels += "<Relationship Id=\"rIdS\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                   "Target=\"styles.xml\"/>";
    if (!numbering.isEmpty())
        docRels += "<Relationship Id=\"rIdN\" "
                   "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering\" Target=\"numbering.xml\"/>";
    docRels += "<Relationship Id=\"rIdX\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
               "Target=\"https://example.org/a?b=1\" TargetMode=\"External\"/>";
    docRels += rels + "</Relationships>";
    e.append({QStringLiteral("word/_rels/document.xml.rels"), docRels});
    e.append({QStringLiteral("word/document.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document " + ns + "><w:body>" + body
                                                      + "</w:body></w:document>"});
    if (!styles.isEmpty())
        e.append({QStringLiteral("word/styles.xml"), "<w:styles " + ns + ">" + styles + "</w:styles>"});
    if (!numbering.isEmpty())
        e.append({QStringLiteral("word/numbering.xml"), "<w:numbering " + ns + ">" + numbering + "</w:numbering>"});
    return e;
}

inline QByteArray docx(const QByteArray &body, const QByteArray &styles = {}, const QByteArray &numbering = {})
{
    return zip(docxEntries(body, styles, numbering));
}

inline const char *odfNamespaces()
{
    return "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
           "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
           "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
           "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" office:version=\"1.3\"";
}

// An .odt: body is the content of office:text; automatic the content of
// content.xml's automatic styles; styles the content of styles.xml's
// office:styles.
inline Entries odtEntries(const QByteArray &body, const QByteArray &automatic = {}, const QByteArray &styles = {})
{
    const QByteArray ns = odfNamespaces();
    Entries e;
    e.append({QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text"});
    e.append({QStringLiteral("styles.xml"), "<office:document-styles " + ns + "><office:styles>" + styles
                                                + "</office:styles></office:document-styles>"});
    e.append({QStringLiteral("content.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content " + ns
                                                 + "><office:automatic-styles>" + automatic
                                                 + "</office:automatic-styles><office:body><office:text>" + body
                                                 + "</office:text></office:body></office:document-content>"});
    return e;
}

inline QByteArray odt(const QByteArray &body, const QByteArray &automatic = {}, const QByteArray &styles = {})
{
    return zip(odtEntries(body, automatic, styles));
}

// The same document as one flat XML file.
inline QByteArray fodt(const QByteArray &body, const QByteArray &automatic = {}, const QByteArray &styles = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document " + QByteArray(odfNamespaces())
        + " office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:styles>" + styles
        + "</office:styles><office:automatic-styles>" + automatic + "</office:automatic-styles><office:body><office:text>" + body
        + "</office:text></office:body></office:document>";
}

} // namespace packages
