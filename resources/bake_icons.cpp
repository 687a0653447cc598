// Renders our SVG drawings at the pixel sizes the program shows them at and
// writes the pixels out as C++ tables, so that the program shows its icons
// without parsing SVG or loading image plugins at start-up.
//
// usage: mirvo_bake_icons out.cpp name=file.svg:size,size,... ...
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

namespace {
struct Entry {
    QByteArray name;
    int size;
    QByteArray symbol;
};

bool render(const QString &file, int size, QImage &image)
{
    QSvgRenderer renderer(file);
    if (!renderer.isValid())
        return false;
    image = QImage(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return true;
}
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s out.cpp name=file.svg:size,size... ...\n", argv[0]);
        return 2;
    }
    QByteArray out = "// Generated from the SVG drawings in resources/icons; do not edit.\n"
                     "#include \"BakedIcons.h\"\n\nnamespace {\n";
    QList<Entry> entries;
    for (int i = 2; i < argc; ++i) {
        const QByteArray arg = argv[i];
        const qsizetype eq = arg.indexOf('='), colon = arg.lastIndexOf(':');
        if (eq <= 0 || colon < eq) {
            std::fprintf(stderr, "bad argument: %s\n", argv[i]);
            return 2;
        }
        const QByteArray name = arg.left(eq);
        const QString file = QString::fromLocal8Bit(arg.mid(eq + 1, colon - eq - 1));
        for (const QByteArray &sizeText : arg.mid(colon + 1).split(',')) {
            const int size = sizeText.toInt();
            QImage image;
            if (size <= 0 || !render(file, size, image)) {
                std::fprintf(stderr, "cannot render %s at %s\n", qPrintable(file), sizeText.constData());
                return 1;
            }
            QByteArray symbol = "p_" + name + '_' + QByteArray::number(size);
            symbol.replace('-', '_');
            out += "const quint32 " + symbol + "[] = {";
            for (int y = 0; y < size; ++y) {
                const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
                out += "\n   ";
                for (int x = 0; x < size; ++x)
                    out += " 0x" + QByteArray::number(line[x], 16) + "u,";
            }
            out += "\n};\n";
            entries.append({name, size, symbol});
        }
    }
    out += "} // namespace\n\nconst BakedPicture BakedPictures[] = {\n";
    for (const Entry &e : entries)
        out += "    {\"" + e.name + "\", " + QByteArray::number(e.size) + ", " + e.symbol + "},\n";
    out += "};\nconst int BakedPictureCount = " + QByteArray::number(entries.size()) + ";\n";

    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out) != out.size()) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
