// SPDX-License-Identifier: GPL-3.0-or-later
#include "logreader.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "logline.h"

namespace modcalc {

// Cuts a kept log back into presses and stretches of text, a line at a time. LogSegmenter holds
// one pending record with the lines gathered for it, and gives them to its sink as a press when
// count and check agree, or as plain text when they do not. readLog() collects what the sink
// receives and then drops the oldest lines over its limit, while keptDocument() writes it straight
// into a saved document. Both have to call finish() after the last line, or a press still pending
// would be lost.
bool isRecordLine(std::string_view line)
{
    return !line.empty() && line.front() == '\x1e' && line.size() <= size_t(maxRecordBytes);
}

bool isShownLine(std::string_view line)
{
    return line.size() <= size_t(maxLogLineBytes) && isTextLine(line);
}

size_t afterLines(std::string_view text, long long lines)
{
    size_t at = 0;
    for (; lines > 0 && at < text.size(); --lines) {
        const size_t lineBreak = text.find('\n', at);
        at = lineBreak == std::string_view::npos ? text.size() : lineBreak + 1;
    }
    return at;
}

SessionEntry documentEntry(const PressRecord *record, std::string_view lines)
{
    if (!record)
        return SessionText {std::string(lines)};
    SessionPress press = record->press;
    press.lines = std::string(lines);
    return press;
}

LogSegmenter::LogSegmenter(Sink sink, RestartSink restarted)
    : m_sink(std::move(sink))
    , m_restarted(std::move(restarted))
{
}

void LogSegmenter::line(std::string_view line)
{
    // A press that has all its lines is handed on at the line after them, which may say that
    // its last one was cut short.
    if (m_pending && m_count == m_pending->lineCount && line != cutShortLine)
        handOnPress();
    if (isRecordLine(line)) {
        // A press still pending here lacks lines, or this line is cutShortLine; either way its
        // lines go on as text. cutShortLine then reads as neither record nor restart and leaves
        // nothing pending.
        flush();
        std::optional<PressRecord> record = readRecordLine(line);
        // A press of no lines is whole already, so it does not wait as pending. When its check
        // fails it is only counted, as there are no lines to hand on as text.
        if (record && record->lineCount == 0) {
            if (matchesCheck(*record, {}))
                m_sink(&*record, {}, 0);
            else
                ++m_failedChecks;
        } else if (record)
            m_pending = std::move(record);
        else if (m_restarted) {
            if (const std::optional<LocalTime> started = readRestartLine(line))
                m_restarted(*started);
        }
        return;
    }
    if (!isShownLine(line)) {
        flush();
        return;
    }
    // Outside a press each line goes to the sink by itself; readLog() joins neighbouring ones
    // again.
    if (!m_pending) {
        m_text.assign(line);
        m_text += '\n';
        m_sink(nullptr, m_text, 1);
        return;
    }
    m_lines.append(line);
    m_lines += '\n';
    ++m_count;
}

void LogSegmenter::endPress()
{
    if (m_pending && m_count == m_pending->lineCount)
        handOnPress();
    flush();
}

// Needs a pending record whose line count has been reached; both callers test this first. When the
// check fails the lines still reach the sink, only without their record.
void LogSegmenter::handOnPress()
{
    if (!matchesCheck(*m_pending, m_lines)) {
        ++m_failedChecks;
        m_sink(nullptr, m_lines, m_count);
    } else {
        m_sink(&*m_pending, m_lines, m_count);
    }
    // Reset only after the sink has run, since it was given a pointer into m_pending and a view of
    // m_lines.
    m_pending.reset();
    m_lines.clear();
    m_count = 0;
}

void LogSegmenter::flush()
{
    if (m_count > 0)
        m_sink(nullptr, m_lines, m_count);
    m_pending.reset();
    m_lines.clear();
    m_count = 0;
}

SegmentedLog readLog(std::string_view text, int maxLines, std::vector<PressRecord> *before)
{
    struct Segment
    {
        std::optional<PressRecord> record;
        std::string lines;
        int count = 0;
        std::optional<LocalTime> restarted;
    };
    std::vector<Segment> segments;
    long long total = 0;
    std::optional<LocalTime> restarted; // marks the next segment
    LogSegmenter segmenter(
        [&](const PressRecord *record, std::string_view lines, int count) {
            total += count;
            // Text is joined to the text segment before it, unless a restart is waiting: that
            // needs a segment of its own to mark.
            if (!record && !restarted && !segments.empty() && !segments.back().record) {
                segments.back().lines += lines;
                segments.back().count += count;
                return;
            }
            // A restart marks the first stretch after it that has lines.
            std::optional<LocalTime> marks;
            if (count > 0)
                marks = std::exchange(restarted, std::nullopt);
            segments.push_back({record ? std::optional<PressRecord>(*record) : std::nullopt,
                std::string(lines), count, std::move(marks)});
        },
        [&](const LocalTime &started) { restarted = started; });
    forEachLine(text, [&](std::string_view line) { segmenter.line(line); });
    segmenter.finish();

    // The last maxLines lines: a stretch cut at its start keeps the lines that remain.
    SegmentedLog log;
    log.failedChecks = segmenter.failedChecks();
    // With 10 lines and a maxLines of 4, skip is 6. A negative maxLines counts as 0.
    long long skip = std::max<long long>(0, total - std::max(0, maxLines));
    for (Segment &segment : segments) {
        std::string_view lines = segment.lines;
        if (skip > 0) {
            // With skip at 6 and segments of 4, 5 and 1 lines, the first goes whole, the second
            // loses 2 and keeps 3, and the third stays, which leaves 4.
            if (segment.count <= skip) {
                skip -= segment.count;
                if (before && segment.record) {
                    // With its last line, which the history's row shows as its result.
                    std::string_view last = segment.lines;
                    if (!last.empty() && last.back() == '\n')
                        last.remove_suffix(1);
                    const size_t lineStart = last.rfind('\n');
                    if (lineStart != std::string_view::npos)
                        last.remove_prefix(lineStart + 1);
                    // The break is added for a press without lines too, whose press.lines is then
                    // a lone line break.
                    segment.record->press.lines = std::string(last) + '\n';
                    before->push_back(std::move(*segment.record));
                }
                continue;
            }
            lines.remove_prefix(afterLines(lines, skip));
            skip = 0;
            // Count and record follow the shortened text, because sessionEntries() cuts log.text
            // by these counts.
            segment.count = int(std::count(lines.begin(), lines.end(), '\n'));
            if (segment.record)
                segment.record->lineCount = segment.count;
        }
        log.text += lines;
        log.segments.push_back(
            {std::move(segment.record), segment.count, std::move(segment.restarted)});
    }
    return log;
}

// Appends every press, stretch and restart in the order the segmenter meets them, after the title;
// unlike readLog() it has no limit on the number of lines.
std::string keptDocument(std::string_view text, std::string_view date)
{
    SessionDocumentWriter writer(date);
    std::string document = writer.title();
    LogSegmenter segmenter([&](const PressRecord *record, std::string_view lines,
                               int) { document += writer.part(documentEntry(record, lines)); },
        [&](const LocalTime &started) { document += writer.part(SessionRestart {started}); });
    forEachLine(text, [&](std::string_view line) {
        if (line.size() > size_t(maxRecordBytes))
            segmenter.unreadable();
        else
            segmenter.line(line);
    });
    segmenter.finish();
    return document;
}

} // namespace modcalc
