// Pictures: a \pict group read whole in one pass, its words and its data
// (hex digits or \bin bytes) straight into the picture's bytes, which are
// kept as the file has them. Nested groups in it (\*\blipuid, \*\picprop)
// are passed over.
#include "rtf/RtfPictures.h"
#include "rtf/RtfReader.h"

#include "rtf/RtfScan.h"

#include <string_view>

namespace rtf {

namespace {

using model::Picture;
using model::PictureKind;

// The kind a picture's first bytes show, for a \pict that names none.
PictureKind sniffedKind(const QByteArray &data)
{
    if (data.startsWith("\x89PNG"))
        return PictureKind::Png;
    if (data.startsWith("\xFF\xD8"))
        return PictureKind::Jpeg;
    if (data.startsWith(QByteArray("\x01\x00\x00\x00", 4)))
        return PictureKind::Emf;
    return PictureKind::Wmf;
}

} // namespace

void Reader::picture()
{
    const qint64 start = m_tok.position();
    // The group's end first, so that the bytes have their room at once.
    qint64 badBin = -1;
    m_tok.skipGroup(&badBin);
    if (badBin >= 0)
        m_b.problem(badBin, QStringLiteral("\\bin longer than the input"), true);
    m_b.addPicture(readPicture(start, m_tok.position()));
}

Picture Reader::readPicture(qint64 start, qint64 end)
{
    const char *const d = m_data.data();
    Picture pic;
    bool kindGiven = false;
    QByteArray data;
    // Hex takes two bytes of input a byte, \bin one: room for the most;
    // pages never written are never touched.
    data.resize(end - start + 1);
    char *out = data.data();
    int high = -1; // the first digit of a byte
    int depth = 0;
    int starredAt = -1; // the depth of the outermost open \* group inside the picture
    bool clamped = false;
    const auto bounded = [&clamped](qint64 v, qint64 low, qint64 highest) {
        if (v < low || v > highest)
            clamped = true;
        return int(qBound(low, v, highest));
    };
    const char *p = d + start;
    const char *const e = d + end;
    while (p < e) {
        // The bulk of a picture: lines of hex digits, decoded a block at a time.
        if (high < 0 && depth == 0)
            p = decodeHexBlocks(p, e, out);
        if (p >= e)
            break;
        const char c = *p;
        if (c == '{') {
            ++depth;
            ++p;
            if (starredAt < 0 && e - p >= 2 && p[0] == '\\' && p[1] == '*')
                starredAt = depth;
            continue;
        }
        if (c == '}') {
            if (depth == starredAt)
                starredAt = -1;
            --depth;
            ++p;
            continue;
        }
        if (c == '\\') {
            ++p;
            const char *name = p;
            while (p < e && uchar((*p | 0x20) - 'a') < 26)
                ++p;
            if (p == name) {
                p += p < e; // an escaped character
                continue;
            }
            const std::string_view word(name, size_t(p - name));
            const bool negative = p < e && *p == '-';
            p += negative;
            const char *digits = p;
            qint64 v = 0;
            while (p < e && *p >= '0' && *p <= '9') {
                if (v < (qint64(1) << 40))
                    v = v * 10 + (*p - '0');
                ++p;
            }
            const bool hasParam = p > digits;
            if (negative)
                v = -v;
            if (p < e && *p == ' ')
                ++p;
            if (word == "bin") {
                // Raw bytes, taken whole, also from a plain group inside
                // the picture (as rtf.js writes them); a \* group's are
                // passed over.
                const qint64 n = qBound(qint64(0), v, qint64(e - p));
                if (starredAt < 0 && high < 0) {
                    std::memcpy(out, p, size_t(n));
                    out += n;
                }
                p += n;
                continue;
            }
            if (depth > 0)
                continue;
            const auto kind = [&](PictureKind k) {
                pic.kind = k;
                // Only the kinds the writer writes with a number keep one.
                const bool numbered = k == PictureKind::Wmf || k == PictureKind::Dib || k == PictureKind::Bitmap;
                pic.kindParam = numbered && hasParam ? bounded(v, 0, 1 << 16) : 0;
                kindGiven = true;
            };
            if (word == "pngblip")
                kind(PictureKind::Png);
            else if (word == "jpegblip")
                kind(PictureKind::Jpeg);
            else if (word == "emfblip")
                kind(PictureKind::Emf);
            else if (word == "wmetafile")
                kind(PictureKind::Wmf);
            else if (word == "dibitmap")
                kind(PictureKind::Dib);
            else if (word == "wbitmap")
                kind(PictureKind::Bitmap);
            else if (word == "macpict")
                kind(PictureKind::Mac);
            else if (word == "picw")
                pic.width = bounded(v, 0, 1 << 20);
            else if (word == "pich")
                pic.height = bounded(v, 0, 1 << 20);
            else if (word == "picwgoal")
                pic.goalWidth = bounded(v, 0, model::kMaxPictureGoal);
            else if (word == "pichgoal")
                pic.goalHeight = bounded(v, 0, model::kMaxPictureGoal);
            else if (word == "picscalex")
                pic.scaleX = v == 0 ? 100 : bounded(v, 1, model::kMaxPictureScale);
            else if (word == "picscaley")
                pic.scaleY = v == 0 ? 100 : bounded(v, 1, model::kMaxPictureScale);
            continue;
        }
        ++p;
        if (depth > 0)
            continue;
        const int h = hexDigit(c);
        if (h < 0)
            continue; // line ends and spaces between the digits
        if (high < 0) {
            high = h;
        } else {
            *out++ = char(high << 4 | h);
            high = -1;
        }
    }
    data.resize(out - data.constData());
    data.squeeze();
    pic.data = std::move(data);
    if (!kindGiven)
        pic.kind = sniffedKind(pic.data);
    if (model::boundScales(pic))
        clamped = true;
    if (clamped)
        m_b.problem(start, QStringLiteral("picture size or scale out of range"));
    return pic;
}

namespace {

// What a \shp group holds: the \pict of its pib property (or, without one,
// the first of its \shprslt), whether it holds text, and its bounds.
struct ShapeScan {
    const char *pict = nullptr; // after the word \pict
    const char *pictEnd = nullptr; // the group's '}'
    bool text = false;
    qint64 bounds[4] = {}; // \shpleft, \shptop, \shpright, \shpbottom
};

ShapeScan scanShape(const char *p, const char *const e)
{
    ShapeScan out;
    WordScan scan{p, e};
    int depth = 0;
    int pibAt = -1, resultAt = -1; // inside the pib value, the \shprslt, opened at this depth
    int pictAt = -1;               // inside the chosen \pict
    bool fromPib = false;
    std::string_view property;     // the last {\sn}'s name
    for (WordScan::Item item; (item = scan.next()) != WordScan::End;) {
        if (item == WordScan::Open) {
            ++depth;
            continue;
        }
        if (item == WordScan::Close) {
            if (depth == 0)
                break; // the shape's end
            if (depth == pictAt) {
                out.pictEnd = scan.p - 1;
                pictAt = -1;
            }
            if (depth == pibAt)
                pibAt = -1;
            if (depth == resultAt)
                resultAt = -1;
            --depth;
            continue;
        }
        const std::string_view word = scan.word;
        if (word == "sn") {
            const char *const value = scan.p;
            const char *at = value;
            while (at < e && *at != '}' && *at != '{' && *at != '\\')
                ++at;
            property = std::string_view(value, size_t(at - value));
            while (!property.empty() && property.back() == ' ')
                property.remove_suffix(1);
        } else if (word == "sv" && property == "pib") {
            pibAt = depth;
        } else if (word == "shprslt") {
            resultAt = depth;
        } else if (word == "shptxt") {
            out.text = true;
        } else if (word == "pict" && pictAt < 0 && ((pibAt >= 0 && !fromPib) || (resultAt >= 0 && !out.pict))) {
            // The pib's picture wins over the result's, which is there for older readers.
            out.pict = scan.p;
            out.pictEnd = nullptr;
            pictAt = depth;
            fromPib = pibAt >= 0;
        } else if (scan.hasParam) {
            static constexpr std::string_view sides[] = {"shpleft", "shptop", "shpright", "shpbottom"};
            for (int k = 0; k < 4; ++k)
                if (word == sides[k])
                    out.bounds[k] = scan.param;
        }
    }
    if (!out.pictEnd)
        out.pict = nullptr;
    return out;
}

} // namespace

bool Reader::shapePicture()
{
    const qint64 start = m_tok.position();
    const ShapeScan shape = scanShape(m_data.data() + start, m_data.data() + m_data.size());
    if (!shape.pict || shape.text)
        return false;
    qint64 badBin = -1;
    m_tok.skipGroup(&badBin);
    if (badBin >= 0)
        m_b.problem(badBin, QStringLiteral("\\bin longer than the input"), true);
    Picture pic = readPicture(shape.pict - m_data.data(), shape.pictEnd - m_data.data());
    // Shown inline at the shape's size.
    const qint64 width = shape.bounds[2] - shape.bounds[0], height = shape.bounds[3] - shape.bounds[1];
    if (width > 0 && height > 0) {
        if (width > model::kMaxPictureGoal || height > model::kMaxPictureGoal)
            m_b.problem(start, QStringLiteral("picture size or scale out of range"));
        pic.goalWidth = int(qMin<qint64>(width, model::kMaxPictureGoal));
        pic.goalHeight = int(qMin<qint64>(height, model::kMaxPictureGoal));
        pic.scaleX = pic.scaleY = 100;
    }
    m_b.addPicture(std::move(pic));
    ++m_b.dropped()[Dropped::FloatingPictures];
    return true;
}

bool Reader::objectHasResult() const
{
    // Words of the \object group and of its groups, up to its end.
    const char *p = m_data.data() + m_tok.position();
    const char *const e = m_data.data() + m_data.size();
    int depth = 0;
    while (p < e) {
        p = findSpecial(p, e);
        if (p >= e)
            return false;
        if (*p == '{') {
            ++depth;
        } else if (*p == '}') {
            if (--depth < 0)
                return false;
        } else if (e - p > 7 && std::memcmp(p + 1, "result", 6) == 0 && uchar((p[7] | 0x20) - 'a') >= 26) {
            return true;
        } else if (e - p > 4 && std::memcmp(p + 1, "bin", 3) == 0) {
            return false; // raw data: the object is skipped, and \bin with it
        } else {
            ++p; // the escaped character or the word's first letter
        }
        ++p;
    }
    return false;
}

} // namespace rtf

namespace rtf {

namespace {

constexpr qsizetype kHexLine = 128; // digits a line
constexpr qsizetype kLineBytes = kHexLine / 2;

char *put(char *w, std::string_view s)
{
    std::memcpy(w, s.data(), s.size());
    return w + s.size();
}

char *putNumber(char *w, std::string_view word, qint64 n)
{
    w = put(w, word);
    const QByteArray digits = QByteArray::number(n);
    return put(w, std::string_view(digits.constData(), size_t(digits.size())));
}

constexpr char kHexDigits[] = "0123456789abcdef";

// The bytes [b, end) as hex digits at w, two a byte; returns the end.
char *putHex(char *w, const uchar *b, const uchar *const end)
{
#ifdef MIRVO_RTF_SSE2
    for (; end - b >= 16; b += 16, w += 32) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b));
        const __m128i nibble = _mm_set1_epi8(0x0F);
        const __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), nibble), low = _mm_and_si128(v, nibble);
        // 0..9 to '0'..'9', 10..15 to 'a'..'f'.
        const auto digits = [](__m128i n) {
            return _mm_add_epi8(_mm_add_epi8(n, _mm_set1_epi8('0')),
                                _mm_and_si128(_mm_cmpgt_epi8(n, _mm_set1_epi8(9)), _mm_set1_epi8('a' - '0' - 10)));
        };
        const __m128i h = digits(high), l = digits(low);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(w), _mm_unpacklo_epi8(h, l));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(w + 16), _mm_unpackhi_epi8(h, l));
    }
#endif
    for (; b < end; ++b) {
        *w++ = kHexDigits[*b >> 4];
        *w++ = kHexDigits[*b & 15];
    }
    return w;
}

} // namespace

char *writePicture(char *w, const model::Picture &p, std::vector<const model::Picture *> &pictures)
{
    using model::PictureKind;
    w = put(w, "{\\pict");
    switch (p.kind) {
    case PictureKind::Png: w = put(w, "\\pngblip"); break;
    case PictureKind::Jpeg: w = put(w, "\\jpegblip"); break;
    case PictureKind::Emf: w = put(w, "\\emfblip"); break;
    case PictureKind::Wmf: w = putNumber(w, "\\wmetafile", p.kindParam); break;
    case PictureKind::Dib: w = putNumber(w, "\\dibitmap", p.kindParam); break;
    case PictureKind::Bitmap: w = putNumber(w, "\\wbitmap", p.kindParam); break;
    case PictureKind::Mac: w = put(w, "\\macpict"); break;
    }
    if (p.width > 0)
        w = putNumber(w, "\\picw", p.width);
    if (p.height > 0)
        w = putNumber(w, "\\pich", p.height);
    if (p.goalWidth > 0)
        w = putNumber(w, "\\picwgoal", p.goalWidth);
    if (p.goalHeight > 0)
        w = putNumber(w, "\\pichgoal", p.goalHeight);
    if (p.scaleX != 100)
        w = putNumber(w, "\\picscalex", p.scaleX);
    if (p.scaleY != 100)
        w = putNumber(w, "\\picscaley", p.scaleY);
    *w++ = '\n';
    // The mark: the picture's number in 8 hex digits.
    const quint32 number = quint32(pictures.size());
    pictures.push_back(&p);
    *w++ = kPictureMark;
    for (int shift = 28; shift >= 0; shift -= 4)
        *w++ = kHexDigits[(number >> shift) & 15];
    *w++ = '}';
    return w;
}

quint32 pictureMarkNumber(const char *mark)
{
    quint32 n = 0;
    for (int k = 1; k < kPictureMarkSize; ++k)
        n = n << 4 | quint32(hexDigit(mark[k]));
    return n;
}

qsizetype pictureHexSize(const model::Picture &picture)
{
    const qsizetype n = picture.data.size();
    return n * 2 + (n + kLineBytes - 1) / kLineBytes;
}

qsizetype pictureHexBytes(qsizetype lines)
{
    return lines * kLineBytes;
}

char *writePictureHex(char *w, const model::Picture &picture, qsizetype from, qsizetype to)
{
    const uchar *const data = reinterpret_cast<const uchar *>(picture.data.constData());
    const uchar *b = data + from;
    const uchar *const end = data + qMin(to, picture.data.size());
    while (b < end) {
        const uchar *const lineEnd = b + qMin<qsizetype>(kLineBytes, end - b);
        w = putHex(w, b, lineEnd);
        b = lineEnd;
        *w++ = '\n';
    }
    return w;
}

} // namespace rtf
