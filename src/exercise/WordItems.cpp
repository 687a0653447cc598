#include "exercise/WordItems.h"

namespace exercise {

namespace {

qsizetype countItems(const QString &text)
{
    return text.isEmpty() ? 0 : text.count(u' ') + 1;
}

} // namespace

WordItems::WordItems(QString text) : m_text(std::move(text)), m_size(countItems(m_text)) {}

WordItems::WordItems(const QStringList &items)
{
    Q_ASSERT(!(items.size() == 1 && items.front().isEmpty()));
    m_text = items.join(u' ');
    m_size = countItems(m_text);
    Q_ASSERT(m_size == items.size());
}

QStringView WordItems::at(qsizetype i) const
{
    Q_ASSERT(i >= 0 && i < m_size);
    const QStringView text(m_text);
    qsizetype pos = 0;
    for (; i > 0; --i)
        pos = text.indexOf(u' ', pos) + 1;
    const qsizetype space = text.indexOf(u' ', pos);
    return space < 0 ? text.sliced(pos) : text.sliced(pos, space - pos);
}

bool operator==(const WordItems &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    qsizetype i = 0;
    bool same = true;
    detail::forEachWordItem(QStringView(a.join()), [&](QStringView item) {
        same = same && item == b.at(i);
        ++i;
    });
    return same;
}

} // namespace exercise
