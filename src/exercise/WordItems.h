#pragma once
// Splitting without allocating: hands out the word items of a text as views
// into it. Every space separates, consecutive spaces give empty items, an
// empty text gives no items at all.
#include "exercise/Control.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace exercise {

namespace detail {

template <class F>
void forEachWordItem(QStringView text, F &&f)
{
    if (text.isEmpty())
        return;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype space = text.indexOf(u' ', pos);
        if (space < 0) {
            f(text.sliced(pos));
            return;
        }
        f(text.sliced(pos, space - pos));
        pos = space + 1;
    }
}

// The control of the active document, looked up now; no document is a failure.
ExerciseControl &requireActive(const ActiveControl &active);

inline constexpr char16_t GapMarker = u'\u00A7';

} // namespace detail

// The word items of a text, kept as the text itself: one string instead of
// one string per item. The items are the text split on the single space,
// empty items kept; an empty text has no items. Joining the items with one
// space gives the text back exactly.
class WordItems {
public:
    WordItems() = default; // no items
    explicit WordItems(QString text);
    // The items joined with one space. No item may contain a space, and a
    // list of a single empty item cannot be kept (it joins to the empty text,
    // which has no items).
    explicit WordItems(const QStringList &items);

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    // The item at 0 <= i < size(), a view into the text; found by walking
    // the text, so linear in i.
    QStringView at(qsizetype i) const;
    QStringView operator[](qsizetype i) const { return at(i); }
    // The items joined with one space, that is the text; shared, not copied.
    const QString &join() const { return m_text; }

    friend bool operator==(const WordItems &a, const WordItems &b) { return a.m_text == b.m_text; }
    // Item by item.
    friend bool operator==(const WordItems &a, const QStringList &b);

private:
    QString m_text;
    qsizetype m_size = 0;
};

} // namespace exercise
