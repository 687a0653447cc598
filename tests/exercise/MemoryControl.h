#pragma once
// The in-memory control the engine tests run on, and a generator fake that
// hands out chosen values.
#include "exercise/Engine.h"

#include <QList>
#include <algorithm>
#include <memory>
#include <stdexcept>

class MemoryControl : public exercise::ExerciseControl {
public:
    explicit MemoryControl(QString text = {}) : m_text(std::move(text)) {}

    QString Text() const override
    {
        ++reads;
        return m_text;
    }
    void setText(const QString &text) override
    {
        ++writes;
        m_text = text;
        m_selStart = m_selLength = 0;
    }
    QString SelText() const override { return m_text.mid(m_selStart, m_selLength); }
    void setSelRTF(const QString &rtf) override
    {
        ++selWrites;
        m_text.replace(m_selStart, m_selLength, rtf);
        m_selStart += rtf.size();
        m_selLength = 0;
    }

    void select(qsizetype start, qsizetype length)
    {
        m_selStart = start;
        m_selLength = length;
    }
    const QString &content() const { return m_text; }

    mutable int reads = 0;
    int writes = 0;
    int selWrites = 0;

private:
    QString m_text;
    qsizetype m_selStart = 0;
    qsizetype m_selLength = 0;
};

// Hands out the given values in order; fails the test run loudly when it
// runs dry, so a draw that takes more values than expected shows.
class ScriptedRandom : public exercise::RandomSource {
public:
    ScriptedRandom() = default;
    explicit ScriptedRandom(QList<double> values) : m_values(std::move(values)) {}

    // Values that make a draw of n items pick exactly these indices.
    static ScriptedRandom picking(const QList<QList<int>> &draws)
    {
        ScriptedRandom r;
        for (const QList<int> &draw : draws)
            for (int index : draw)
                r.m_values.append((index + 0.5) / draw.size());
        return r;
    }
    void append(double value) { m_values.append(value); }

    double Next() override
    {
        if (m_next >= m_values.size())
            throw std::logic_error("ScriptedRandom ran out of values");
        return m_values.at(m_next++);
    }
    void Randomize() override { ++reseeds; }

    int taken() const { return int(m_next); }
    int reseeds = 0;

private:
    QList<double> m_values;
    qsizetype m_next = 0;
};

inline exercise::ActiveControl activeOf(exercise::ExerciseControl *control)
{
    return [control] { return control; };
}

inline const exercise::ActiveControl noDocument = [] { return static_cast<exercise::ExerciseControl *>(nullptr); };

// An active-document lookup that yields the given controls one call after
// the other and then keeps yielding the last one: a document that goes away,
// or another one that becomes active, in the middle of a run.
inline exercise::ActiveControl lookupSequence(QList<exercise::ExerciseControl *> controls)
{
    auto next = std::make_shared<qsizetype>(0);
    return [controls, next]() -> exercise::ExerciseControl * {
        if (controls.isEmpty())
            return nullptr;
        const qsizetype i = std::min(*next, controls.size() - 1);
        ++*next;
        return controls.at(i);
    };
}
