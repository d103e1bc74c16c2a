// SPDX-License-Identifier: GPL-3.0-or-later
#include "press.h"

#include "calculationstopped.h"
#include "numbertext.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace modcalc {

namespace {

// Passes the calculation's text on to the log up to the bound and remembers whether the log now
// ends inside a line. Past the bound it only counts the lines, stopping the calculation before a
// piece that would take the count past traceWorkFactor times the bound.
class BoundedTrace final : public Trace
{
public:
    BoundedTrace(Trace &log, int limit, bool logEndsMidLine)
        : m_log(log)
        , m_limit(limit)
        , m_midLine(logEndsMidLine)
    {
    }

    void print(std::string_view text) override
    {
        const auto lines = std::count(text.begin(), text.end(), '\n');
        if (m_leftOut == 0 && m_lines + lines <= m_limit) {
            m_lines += lines;
            m_log.print(text);
            if (!text.empty())
                m_midLine = text.back() != '\n';
            return;
        }
        if (m_lines + m_leftOut + lines > m_limit * traceWorkFactor)
            throw CalculationStopped(stopReason::traceTooLong(int(m_limit)));
        // The first piece left out has a line break (one without fits whenever its forerunners
        // did), so m_leftOut says from then on that the trace was cut.
        m_leftOut += lines;
    }

    // Before the result line: the note that ends a trace cut at the bound.
    void finish()
    {
        if (m_leftOut == 0)
            return;
        if (m_midLine)
            m_log.print("\n");
        m_log.print(traceBoundNote(int(m_limit), m_leftOut));
        m_midLine = false;
    }

    bool midLine() const { return m_midLine; }

private:
    Trace &m_log;
    const int64_t m_limit;
    int64_t m_lines = 0;
    int64_t m_leftOut = 0;
    bool m_midLine;
};

// An empty field counts as 0. Any other text that is not a 32-bit integer stops the calculation
// before it prints anything: taking it as 0 would report a result about 0 as one about the
// number the user keyed in.
Arguments readFields(const FieldTexts &fields, int count)
{
    Arguments arguments {};
    for (int i = 0; i < count; ++i) {
        const std::string &text = fields[size_t(i)];
        if (text.empty())
            continue;
        const std::optional<int32_t> value = numbertext::parseInt32(text);
        if (!value)
            throw CalculationStopped(stopReason::fieldNotInteger(i + 1));
        arguments[size_t(i)] = *value;
    }
    return arguments;
}

class StringTrace final : public Trace
{
public:
    void print(std::string_view text) override { m_text += text; }
    std::string take() { return std::move(m_text); }

private:
    std::string m_text;
};

} // namespace

std::string traceBoundNote(int bound, int64_t leftOut)
{
    return numbertext::concat("[the trace stops here after ", bound, " lines; ", leftOut,
        leftOut == 1 ? " more line was" : " more lines were", " not printed]\n");
}

PressEnd press(
    const Algorithm &algorithm, const FieldTexts &fields, Trace &log, const PressOptions &options)
{
    if (!algorithm.hasCalculation())
        return PressEnd::NoCalculation;
    BoundedTrace trace(log, options.traceLineLimit, options.logEndsMidLine);
    try {
        const int64_t result = algorithm.calculate(trace, readFields(fields, algorithm.fieldsRead));
        trace.finish();
        // The result line itself is not counted against the bound.
        log.print(numbertext::concat(algorithm.resultLabel, result, '\n'));
        return PressEnd::Result;
    } catch (const CalculationStopped &stop) {
        if (trace.midLine())
            log.print("\n");
        log.print(numbertext::concat("Error: ", stop.what(), '\n'));
        return PressEnd::Error;
    }
}

PressOutput pressText(std::string_view key, const FieldTexts &fields, const PressOptions &options)
{
    const Algorithm *algorithm = findAlgorithm(key);
    if (!algorithm)
        throw std::invalid_argument("no algorithm has the key " + std::string(key));
    StringTrace log;
    const PressEnd end = press(*algorithm, fields, log, options);
    return {log.take(), end};
}

} // namespace modcalc
