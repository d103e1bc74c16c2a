// SPDX-License-Identifier: GPL-3.0-or-later
#include "pressrecord.h"

#include <cstdio>
#include <ctime>
#include <string_view>

#include "crc32c.h"
#include "logline.h"
#include "logreader.h"

namespace modcalc {

namespace {

// Turns a press or a restart into one line of text and back, so that a log can carry records among
// its printed lines. recordLine() writes the plain form, and checkedRecordLine() adds a CRC-32C
// over that form and the press's own lines. readRecordLine() accepts a line only if recordLine()
// would write it again byte for byte, and matchesCheck() computes the check from the same form. A
// change to recordLine() therefore changes which kept records can still be read. sessionEntries()
// works on a log already cut into segments and gives each its share of the text.
constexpr char recordSeparator = '\x1e';
constexpr std::string_view recordWord = "press ";
constexpr std::string_view restartWord = "started ";
// readRecordLine() refuses a record with a fifth field.
constexpr int maxFields = 4;
// What a journal's record ends with: the tag, then eight lowercase hex digits. A '|' in a field
// is always encoded and a field always has its '=', so no record without a check ends so.
constexpr std::string_view checkTag = "|crc32c:";
// Each digit holds four bits, so eight of them hold the 32-bit check.
constexpr size_t checkDigits = 8;

// The text as it is where it is readable, "%XX" for '%', '|', '=' and every byte that is no
// text character (control characters, invalid UTF-8).
void appendEncoded(std::string &line, std::string_view text)
{
    static const char hex[] = "0123456789ABCDEF";
    size_t i = 0;
    while (i < text.size()) {
        // The run of characters that go as they are, in one append.
        size_t end = i;
        while (end < text.size()) {
            const char c = text[end];
            // The three characters the format itself uses get length 0, like a byte that is no
            // text, so both end the run and are encoded below.
            const size_t length = c == '%' || c == '|' || c == '=' ? 0 : textCharLength(text, end);
            if (length == 0)
                break;
            end += length;
        }
        line.append(text.data() + i, end - i);
        i = end;
        if (i == text.size())
            break;
        // One byte is encoded at a time, '=' as "%3D"; the byte after it is then judged afresh, so
        // valid text behind a broken sequence stays readable.
        const auto byte = static_cast<unsigned char>(text[i]);
        line += '%';
        line += hex[byte >> 4];
        line += hex[byte & 0xf];
        ++i;
    }
}

// Takes uppercase digits only, the ones appendEncoded() writes.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Undoes appendEncoded(), with no value when a '%' lacks its two digits. It takes more than is
// ever written, such as "%41" for 'A'; the comparison at the end of readRecordLine() refuses
// those.
std::optional<std::string> decoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // The second digit is at i + 2, so a text that ends in "%4" is refused before anything
        // past its end is read.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// The next word up to a space, taken off the front of text.
std::string_view takeWord(std::string_view &text)
{
    const size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    // With no space left the rest becomes empty, so any word still to come is empty and fails its
    // own test.
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    return word;
}

// A key is written without encoding, so it must hold no space, '|' or other character that would
// shift the parts of the line.
bool isKey(std::string_view key)
{
    if (key.empty())
        return false;
    for (const char c : key) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                || c == '_'))
            return false;
    }
    return true;
}

// Refuses the empty text, which number() would read as 0.
bool isDigits(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// The decimal number text spells (at most nine digits), or -1 when it holds anything else.
int number(std::string_view text)
{
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "YYYY-MM-DD", a day of the calendar from the year 1 on.
bool isDate(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    const int year = number(text.substr(0, 4));
    const int month = number(text.substr(5, 2));
    const int day = number(text.substr(8, 2));
    if (year < 1 || month < 1 || month > 12 || day < 1)
        return false;
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 is a leap year because 400 divides it; 1900 is not, as 100 divides it and 400 does not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= days[month - 1] + (month == 2 && leap ? 1 : 0);
}

// "HH:MM:SS" on a 24-hour clock.
bool isTime(std::string_view text)
{
    if (text.size() != 8 || text[2] != ':' || text[5] != ':')
        return false;
    const int hours = number(text.substr(0, 2));
    const int minutes = number(text.substr(3, 2));
    const int seconds = number(text.substr(6, 2));
    // number() gives -1 for anything but digits, so the lower bounds refuse letters and signs as
    // well.
    return hours >= 0 && hours < 24 && minutes >= 0 && minutes < 60 && seconds >= 0 && seconds < 60;
}

} // namespace

LocalTime localNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    // Fills the local variable, where localtime() would return a buffer shared by the whole
    // process.
    localtime_r(&now, &local);
    char date[16];
    char time[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    return {date, time};
}

// Sets neither the line count nor a check, since both depend on what the press prints.
PressRecord pressRecord(
    const Algorithm &algorithm, const FieldTexts &texts, PressEnd end, const LocalTime &when)
{
    PressRecord record;
    record.press.date = when.date;
    record.press.time = when.time;
    record.press.key = std::string(algorithm.key);
    // Only fields the algorithm reads are recorded; the second test keeps the index inside texts.
    for (size_t i = 0; i < size_t(algorithm.fieldsRead) && i < texts.size(); ++i)
        record.press.fields.push_back({std::string(algorithm.captions[i]), texts[i]});
    record.press.end = end;
    return record;
}

// These words are part of the stored format: a changed one makes the records that hold the old
// word unreadable.
std::string_view pressEndName(PressEnd end)
{
    switch (end) {
    case PressEnd::Error:
        return "error";
    case PressEnd::NoCalculation:
        return "none";
    case PressEnd::Result:
        break;
    }
    return "result";
}

// Compares against pressEndName(), so each word is spelled once. A new PressEnd has to join this
// list too, or its records are refused when read.
std::optional<PressEnd> pressEndNamed(std::string_view name)
{
    for (const PressEnd end : {PressEnd::Result, PressEnd::Error, PressEnd::NoCalculation}) {
        if (name == pressEndName(end))
            return end;
    }
    return std::nullopt;
}

// After date and time, a press of the key gcd with one line and the captions a and b goes on as
// "gcd result 1 line|a=3|b=101". A check held by the record is not written here, which
// matchesCheck() relies on.
std::string recordLine(const PressRecord &record)
{
    const SessionPress &press = record.press;
    std::string line;
    line.reserve(160); // a press's record, four fields with their captions, grows no more
    line += recordSeparator;
    line += recordWord;
    line += press.date;
    line += ' ';
    line += press.time;
    line += ' ';
    line += press.key;
    line += ' ';
    line += pressEndName(press.end);
    line += ' ';
    line += std::to_string(record.lineCount);
    line += record.lineCount == 1 ? " line" : " lines";
    for (const SessionField &field : press.fields) {
        line += '|';
        appendEncoded(line, field.caption);
        line += '=';
        appendEncoded(line, field.text);
    }
    line += '\n';
    return line;
}

std::string checkedRecordLine(const PressRecord &record, std::string_view lines)
{
    std::string line = recordLine(record);
    // The check covers the record's line with its break and then the press's lines; matchesCheck()
    // must take the same bytes in the same order. The break comes off only afterwards, to make way
    // for the tag.
    const std::uint32_t check = crc32c(crc32c(0, line), lines);
    line.pop_back();
    line += checkTag;
    static const char hex[] = "0123456789abcdef";
    // Highest four bits first and zeros kept, so 0x1A is written as "0000001a".
    for (int shift = 28; shift >= 0; shift -= 4)
        line += hex[(check >> shift) & 0xFu];
    line += '\n';
    return line;
}

bool matchesCheck(const PressRecord &record, std::string_view lines)
{
    // A record without a check goes with any lines.
    if (!record.checksum)
        return true;
    return crc32c(crc32c(0, recordLine(record)), lines) == *record.checksum;
}

// Expects the line without its break. The check is only read here, not compared, because the
// press's lines are not known yet; matchesCheck() does that once they are.
std::optional<PressRecord> readRecordLine(std::string_view line)
{
    // The check, when the line ends with one, is read off before the rest.
    std::optional<std::uint32_t> checksum;
    if (line.size() > checkTag.size() + checkDigits
        && line.substr(line.size() - checkDigits - checkTag.size(), checkTag.size()) == checkTag) {
        std::uint32_t value = 0;
        for (const char c : line.substr(line.size() - checkDigits)) {
            const int digit = c >= '0' && c <= '9' ? c - '0'
                : c >= 'a' && c <= 'f'             ? c - 'a' + 10
                                                   : -1;
            // An uppercase or other digit refuses the whole line, so a damaged check is not
            // mistaken for a missing one.
            if (digit < 0)
                return std::nullopt;
            value = value << 4 | std::uint32_t(digit);
        }
        checksum = value;
        line.remove_suffix(checkTag.size() + checkDigits);
    } else if (line.size() > checkTag.size() + checkDigits
        && line.substr(line.size() - checkDigits - checkTag.size() + 1, checkTag.size() - 1)
            == checkTag.substr(1)) {
        // A check whose '|' a flipped bit turned into a character a field may hold: without it
        // the line would read as a record of no check, the tag in its last field.
        return std::nullopt;
    }
    std::string_view text = line;
    if (text.substr(0, 1 + recordWord.size()) != std::string(1, recordSeparator) + "press ")
        return std::nullopt;
    text.remove_prefix(1 + recordWord.size());
    // The first '|' ends the head: one inside a caption or text is written as "%7C", so a bare bar
    // can only separate.
    const size_t bar = text.find('|');
    std::string_view head = text.substr(0, bar);
    std::string_view fields = bar == std::string_view::npos ? std::string_view() : text.substr(bar);

    PressRecord record;
    // The words are taken in the order recordLine() writes them.
    const std::string_view date = takeWord(head);
    const std::string_view time = takeWord(head);
    const std::string_view key = takeWord(head);
    const std::string_view end = takeWord(head);
    const std::string_view count = takeWord(head);
    // Whatever follows the fifth space is the unit, so an extra word ends up here and fails the
    // comparison below.
    const std::string_view unit = head;
    const std::optional<PressEnd> ended = pressEndNamed(end);
    // number() does not guard against overflow: nine digits reach at most 999999999, which fits an
    // int, while ten might not.
    const bool counted = isDigits(count) && count.size() <= 9;
    record.lineCount = counted ? number(count) : 0;
    if (!isDate(date) || !isTime(time) || !isKey(key) || !ended || !counted
        || unit != (record.lineCount == 1 ? "line" : "lines"))
        return std::nullopt;
    record.press.date = std::string(date);
    record.press.time = std::string(time);
    record.press.key = std::string(key);
    record.press.end = *ended;

    while (!fields.empty()) {
        fields.remove_prefix(1); // the '|'
        const size_t next = fields.find('|');
        const std::string_view field = fields.substr(0, next);
        // The rest keeps its leading '|', which the next turn removes, so every turn starts at a
        // bar.
        fields = next == std::string_view::npos ? std::string_view() : fields.substr(next);
        // The first '=' parts caption from text, since one inside either is written as "%3D".
        const size_t equals = field.find('=');
        if (equals == std::string_view::npos || record.press.fields.size() == maxFields)
            return std::nullopt;
        std::optional<std::string> caption = decoded(field.substr(0, equals));
        std::optional<std::string> value = decoded(field.substr(equals + 1));
        if (!caption || !value)
            return std::nullopt;
        record.press.fields.push_back({std::move(*caption), std::move(*value)});
    }
    // Only the line this program writes for the record: the same encoding, no leading zeros, no
    // byte that is no text.
    std::string canonical = recordLine(record);
    // The line being read has no break, so the one recordLine() adds comes off before the two are
    // compared.
    canonical.pop_back();
    if (canonical != line)
        return std::nullopt;
    record.checksum = checksum;
    return record;
}

std::string restartLine(const LocalTime &started)
{
    std::string line;
    line += recordSeparator;
    line += restartWord;
    line += started.date + ' ' + started.time + '\n';
    return line;
}

std::optional<LocalTime> readRestartLine(std::string_view line)
{
    // 19 is the date, a space and the time: 10 + 1 + 8. With the size settled here, the fixed
    // positions below stay inside the line.
    if (line.size() != 1 + restartWord.size() + 19 || line.front() != recordSeparator
        || line.substr(1, restartWord.size()) != restartWord)
        return std::nullopt;
    line.remove_prefix(1 + restartWord.size());
    const std::string_view date = line.substr(0, 10);
    const std::string_view time = line.substr(11);
    if (line[10] != ' ' || !isDate(date) || !isTime(time))
        return std::nullopt;
    return LocalTime {std::string(date), std::string(time)};
}

// Walks text and segments side by side, so the segments have to be in the order of the text and
// their counts have to match it.
std::vector<SessionEntry> sessionEntries(const SegmentedLog &log)
{
    const std::string_view text = log.text;
    std::vector<SessionEntry> entries;
    size_t at = 0;
    for (const LogSegment &segment : log.segments) {
        std::string lines(text.substr(at, afterLines(text.substr(at), segment.lines)));
        // Advance before lines is moved into an entry below, as its size cannot be relied on
        // afterwards.
        at += lines.size();
        // The restart goes in ahead of the segment it marks.
        if (segment.restarted)
            entries.push_back(SessionRestart {*segment.restarted});
        if (segment.record) {
            SessionPress press = segment.record->press;
            press.lines = std::move(lines);
            entries.push_back(std::move(press));
        } else if (!lines.empty()) {
            // A stretch without lines adds no entry, while a press without lines still does.
            entries.push_back(SessionText {std::move(lines)});
        }
    }
    // Text beyond what the segments count is kept as a last stretch.
    if (at < text.size())
        entries.push_back(SessionText {std::string(text.substr(at))});
    return entries;
}

} // namespace modcalc
