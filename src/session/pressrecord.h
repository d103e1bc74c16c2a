// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The record of a press: when it ran, which algorithm, the fields it read and how it ended. The
// journal keeps each record on a line of its own just before the press's lines, written with
// them in one write, so that no kill can part a press from its record; the page keeps the same
// lines in the browser's storage. A record line starts with the record separator (0x1E), which
// no calculation prints and the log never shows; the rest is plain text a person can read:
//
//   ␞press 2026-12-16 21:20:03 inverse result 12 lines|Number=7|Euler=40
//
// Field texts are percent-encoded where they hold '%', '|', '=' or a control character. The
// journal's records end with a check of the record and the press's lines, which a flipped bit or
// a stray write would not match (a page's records have none):
//
//   ␞press 2026-12-16 21:20:03 inverse result 12 lines|Number=7|Euler=40|crc32c:1a2b3c4d
//
// Where the program was started again and went on with the session, the first record or text
// the new run keeps comes after a line that says when it started, written with them:
//
//   ␞started 2026-12-17 09:12:05

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue.h"
#include "press.h"
#include "sessiondocument.h"

namespace modcalc {

// Now, on this machine's clock and in its time zone.
LocalTime localNow();

struct PressRecord
{
    SessionPress press; // date, time, key, fields and end; press.lines (the text) stays empty
    int lineCount = 0; // the line breaks in what the press printed
    // The check its line carried, as read (readRecordLine()); recordLine() never writes it.
    std::optional<std::uint32_t> checksum;
};

// The record of a press of algorithm on these field texts at when: the fields the algorithm
// reads, under their captions. The one place a record is made, for every face.
PressRecord pressRecord(
    const Algorithm &algorithm, const FieldTexts &texts, PressEnd end, const LocalTime &when);

// How a press ended, as a record names it: "result", "error", "none"; and back.
std::string_view pressEndName(PressEnd end);
std::optional<PressEnd> pressEndNamed(std::string_view name);

// The record's line, with its line break.
std::string recordLine(const PressRecord &record);
// The record's line as the journal writes it before lines (the press's lines, with their
// breaks): recordLine() with the CRC-32C of that line (its break included) and the lines.
std::string checkedRecordLine(const PressRecord &record, std::string_view lines);
// The record a line (without its line break) holds, or nothing when it is no record line or
// not a whole, well-formed one. A check at its end is read into the record's checksum.
std::optional<PressRecord> readRecordLine(std::string_view line);
// Whether lines (with their breaks) are the ones the record's check was made with: always for a
// record that carries no check.
bool matchesCheck(const PressRecord &record, std::string_view lines);

// The line that marks a restart at started, with its line break; and the time a line (without
// its line break) marks, or nothing when it is no such line.
std::string restartLine(const LocalTime &started);
std::optional<LocalTime> readRestartLine(std::string_view line);

// A stretch of the log's lines: a press's lines with its record, or lines no record covers
// (printed outside a press, or a press whose record is missing or does not match its lines).
struct LogSegment
{
    std::optional<PressRecord> record;
    int lines = 0; // the line breaks of the stretch
    std::optional<LocalTime> restarted; // the program was started again just before it
};

// A log's text (UTF-8) cut into its stretches, in order: the lines of all segments add up to
// the line breaks of the text.
struct SegmentedLog
{
    std::string text;
    std::vector<LogSegment> segments;
    // Presses among the lines read whose lines did not match their record's check: they are
    // text here.
    int failedChecks = 0;
};

// The saved document's entries for a segmented log: each press under its header, the other
// stretches as they are, a restart before the stretch it marks. A text that ends inside a line puts
// that last part in as text.
std::vector<SessionEntry> sessionEntries(const SegmentedLog &log);

} // namespace modcalc
