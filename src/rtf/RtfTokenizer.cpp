#include "rtf/RtfTokenizer.h"

#include <cstring>

namespace rtf {

bool Tokenizer::skipGroup(qint64 *badBin)
{
    const qint64 n = m_data.size();
    const char *d = m_data.data();
    qint64 depth = 0;
    while (m_pos < n) {
        // Jump to the next character that matters.
        m_pos = findSpecial(d + m_pos, d + n) - d;
        if (m_pos >= n)
            return false;
        const char c = d[m_pos];
        if (c == '{') {
            ++depth;
            ++m_pos;
        } else if (c == '}') {
            if (depth == 0)
                return true; // left for next() to report
            --depth;
            ++m_pos;
        } else {
            // A backslash: an escaped character, or a word that may be \bin.
            if (m_pos + 1 >= n) {
                m_pos = n;
                return false;
            }
            if (d[m_pos + 1] == 'b' && m_pos + 4 < n && std::memcmp(d + m_pos + 1, "bin", 3) == 0
                && (d[m_pos + 4] == '-' || (d[m_pos + 4] >= '0' && d[m_pos + 4] <= '9'))) {
                const qint64 at = m_pos;
                m_pos += 4;
                const bool negative = d[m_pos] == '-';
                if (negative)
                    ++m_pos;
                long long v = 0;
                while (m_pos < n && d[m_pos] >= '0' && d[m_pos] <= '9') {
                    if (v <= INT_MAX)
                        v = v * 10 + (d[m_pos] - '0');
                    ++m_pos;
                }
                if (m_pos < n && d[m_pos] == ' ')
                    ++m_pos;
                if (negative)
                    v = 0;
                if (v > n - m_pos) {
                    *badBin = at;
                    v = n - m_pos;
                }
                m_pos += v;
            } else {
                m_pos += 2;
            }
        }
    }
    return false;
}

} // namespace rtf
