// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading a kept log back: its lines, with the press records among them (pressrecord.h), cut
// into the presses that printed them and the stretches between. The journal reads its files
// with it, and the page what it kept in the browser's storage.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pressrecord.h"

namespace modcalc {

// Lines longer than this are junk to the log (the program prints none as long): a reader leaves
// them out, so that no view ever lays one out.
constexpr int maxLogLineBytes = 512;
// A record line longer than this is none.
constexpr int maxRecordBytes = 64 * 1024;

// The line a reader writes after a cut-off last line that would complete a press: that line is
// cut short, and the press torn. It starts like a record and is none.
constexpr std::string_view cutShortLine = "\x1e"
                                          "cut short";

// Whether a line (without its break) is a record line, and whether it is one the log shows.
bool isRecordLine(std::string_view line);
bool isShownLine(std::string_view line);

// Cuts a kept log's lines into presses and the stretches between them, a line at a time: a
// record followed by exactly its lines is a press; a record whose lines are cut short (by the
// next record, an unreadable line, the end, or cutShortLine right after its last line) is
// dropped and its lines are handed on as text. Lines that are not shown (unreadable ones) are
// left out. A restart's line (restartLine()) is handed on where it is, between the stretches.
// A press whose record carries a check its lines do not match is handed on as text, and counted.
class LogSegmenter
{
public:
    // Called for each press (record set) and each stretch of text: the lines with their breaks.
    using Sink = std::function<void(const PressRecord *record, std::string_view lines, int count)>;
    // Called for each restart's line: when the program was started again.
    using RestartSink = std::function<void(const LocalTime &started)>;

    explicit LogSegmenter(Sink sink, RestartSink restarted = {});

    void line(std::string_view line);
    // A line too long to be read: nothing to show, and no press goes on across it.
    void unreadable() { endPress(); }
    void finish() { endPress(); }
    // The presses handed on as text because they failed their record's check.
    int failedChecks() const { return m_failedChecks; }

private:
    void endPress();
    void handOnPress();
    // The lines of a press that did not get all of them, as text.
    void flush();

    Sink m_sink;
    RestartSink m_restarted;
    std::optional<PressRecord> m_pending;
    std::string m_lines;
    int m_count = 0;
    std::string m_text;
    int m_failedChecks = 0;
};

// Every line of text, the last one also when it has no line break.
template<typename Visit> void forEachLine(std::string_view text, Visit visit)
{
    while (!text.empty()) {
        const size_t end = text.find('\n');
        visit(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
}

// Where text goes on after its first `lines` lines (its end, when it has fewer).
size_t afterLines(std::string_view text, long long lines);

// A stretch of a kept log as the saved document's entry: a press (record set) with its lines,
// other lines as text.
SessionEntry documentEntry(const PressRecord *record, std::string_view lines);

// A kept log's text read whole: its newest maxLines lines, cut into presses and stretches. A
// press cut by maxLines keeps the lines that remain, and its record says so. A restart marks the
// stretch after it, if that stretch has lines among those kept. before (if given) receives the
// records of the presses left out whole, oldest first, each with its last line in press.lines.
SegmentedLog readLog(
    std::string_view text, int maxLines, std::vector<PressRecord> *before = nullptr);

// The saved document (sessiondocument.h) titled with date of a kept log's whole text, read as
// the journal reads its files for its save: a line longer than maxRecordBytes is unreadable.
std::string keptDocument(std::string_view text, std::string_view date);

} // namespace modcalc
