// SPDX-License-Identifier: GPL-3.0-or-later
#include "pressrecord.h"

#include <QTime>

#include <string_view>

#include "logline.h"

namespace {

// This byte marks a record line; recordLine() writes it first and readRecordLine() refuses a line
// that does not begin with it.
constexpr char recordSeparator = '\x1e';
constexpr std::string_view recordWord = "press ";
// The reader refuses a line with a fifth field.
constexpr int maxFields = 4;

// Both directions use these words: recordLine() writes them and endOf() compares against them, so
// a changed word would make record lines already written unreadable.
const char *endWord(modcalc::PressEnd end)
{
    switch (end) {
    case modcalc::PressEnd::Error:
        return "error";
    case modcalc::PressEnd::NoCalculation:
        return "none";
    case modcalc::PressEnd::Result:
        break;
    }
    return "result";
}

// Tries each end against endWord(), so there is no second table of words to keep in step; an end
// left out of this list could be written but not read back.
std::optional<modcalc::PressEnd> endOf(std::string_view word)
{
    for (const modcalc::PressEnd end :
        {modcalc::PressEnd::Result, modcalc::PressEnd::Error, modcalc::PressEnd::NoCalculation}) {
        if (word == endWord(end))
            return end;
    }
    return std::nullopt;
}

// The text as it is where it is readable, "%XX" for '%', '|', '=' and every byte that is no
// text character (control characters, invalid UTF-8).
void appendEncoded(QByteArray &line, std::string_view text)
{
    static const char hex[] = "0123456789ABCDEF";
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // A length of 0 sends the byte to the escape below. The three marks are forced there
        // because '|' and '=' divide the fields and '%' starts an escape: "a=b" becomes "a%3Db".
        const size_t length = c == '%' || c == '|' || c == '=' ? 0 : textCharLength(text, i);
        if (length > 0) {
            line.append(text.data() + i, qsizetype(length));
            i += length;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        line.append('%');
        // High half first: '|' is 0x7C, so its halves 7 and 12 give "%7C".
        line.append(hex[byte >> 4]);
        line.append(hex[byte & 0xf]);
        ++i;
    }
}

// Capitals only, as appendEncoded() writes them; -1 for anything else, so "%7c" is refused.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Undoes appendEncoded(), and gives nothing if an escape is cut short or has a wrong digit. An
// empty text is valid and stays empty.
std::optional<std::string> decoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must be inside the text: "%4" has size 2, and 0 + 2 >= 2 refuses it, while
        // "%41" has size 3 and passes.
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
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    return word;
}

// The key stands unencoded between spaces in the record line, so a space or '|' in it would shift
// the words after it.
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

QByteArray bytes(std::string_view text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace

// Date, time and key go in as they are; only captions and texts are encoded. A caption "a=b" with
// the text "2" ends the line as "|a%3Db=2". readRecordLine() compares its input with this output,
// so any change to the format here also changes which lines are accepted.
QByteArray recordLine(const PressRecord &record)
{
    const modcalc::SessionPress &press = record.press;
    QByteArray line;
    line += recordSeparator;
    line += bytes(recordWord);
    line += record.date.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    line += ' ';
    line += bytes(press.time);
    line += ' ';
    line += bytes(press.key);
    line += ' ';
    line += endWord(press.end);
    line += ' ';
    line += QByteArray::number(record.lines);
    line += record.lines == 1 ? " line" : " lines";
    for (const modcalc::SessionField &field : press.fields) {
        line += '|';
        appendEncoded(line, field.caption);
        line += '=';
        appendEncoded(line, field.text);
    }
    line += '\n';
    return line;
}

std::optional<PressRecord> readRecordLine(const QByteArray &line)
{
    std::string_view text(line.constData(), size_t(line.size()));
    if (text.substr(0, 1 + recordWord.size()) != std::string(1, recordSeparator) + "press ")
        return std::nullopt;
    text.remove_prefix(1 + recordWord.size());
    const size_t bar = text.find('|');
    // The head ends at the first '|'; fields keeps that bar, so that every turn of the loop below
    // starts on one.
    std::string_view head = text.substr(0, bar);
    std::string_view fields = bar == std::string_view::npos ? std::string_view() : text.substr(bar);

    PressRecord record;
    const std::string_view date = takeWord(head);
    const std::string_view time = takeWord(head);
    const std::string_view key = takeWord(head);
    const std::string_view end = takeWord(head);
    const std::string_view count = takeWord(head);
    // Whatever follows the count must be exactly the unit, so an extra word in the head makes the
    // comparison below fail.
    const std::string_view unit = head;
    record.date = QDate::fromString(QString::fromLatin1(bytes(date)), QStringLiteral("yyyy-MM-dd"));
    // The parsed clock only checks the time; the record keeps the text itself.
    const QTime clock
        = QTime::fromString(QString::fromLatin1(bytes(time)), QStringLiteral("HH:mm:ss"));
    const std::optional<modcalc::PressEnd> ended = endOf(end);
    // Nine digits reach 999999999 at most, which fits an int; isDigits() also rules out a sign or
    // spaces.
    bool ok = isDigits(count) && count.size() <= 9;
    record.lines = ok ? bytes(count).toInt(&ok) : 0;
    if (date.size() != 10 || !record.date.isValid() || time.size() != 8 || !clock.isValid()
        || !isKey(key) || !ended || !ok || unit != (record.lines == 1 ? "line" : "lines"))
        return std::nullopt;
    record.press.time = std::string(time);
    record.press.key = std::string(key);
    record.press.end = *ended;

    while (!fields.empty()) {
        fields.remove_prefix(1); // the '|'
        const size_t next = fields.find('|');
        const std::string_view field = fields.substr(0, next);
        fields = next == std::string_view::npos ? std::string_view() : fields.substr(next);
        // The first '=' divides caption from value. A field without one is refused, and so is the
        // empty field that a '|' at the end of the line leaves.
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
    QByteArray canonical = recordLine(record);
    // The line passed in has no line break, while recordLine() ends with one. The comparison then
    // refuses spellings that decode well but are never written: "%41" decodes to "A" and would be
    // written back as "A".
    canonical.chop(1);
    if (canonical != line)
        return std::nullopt;
    return record;
}

// Cuts the log's text back into entries by the segments' line counts, so the segments must be in
// the order of the text. With counts 2 and 1, "a\nb\nc" gives "a\nb\n" and then "c".
std::vector<modcalc::SessionEntry> sessionEntries(const SegmentedLog &log)
{
    const QByteArray utf8 = log.text.toUtf8();
    const std::string_view text(utf8.constData(), size_t(utf8.size()));
    std::vector<modcalc::SessionEntry> entries;
    size_t at = 0;
    for (const LogSegment &segment : log.segments) {
        size_t end = at;
        for (int line = 0; line < segment.lines && end < text.size(); ++line) {
            const size_t lineBreak = text.find('\n', end);
            // The line break stays with its line; a last line without one runs to the end of the
            // text and still counts.
            end = lineBreak == std::string_view::npos ? text.size() : lineBreak + 1;
        }
        std::string lines(text.substr(at, end - at));
        at = end;
        // A press is kept even when it has no lines, whereas plain text without lines makes no
        // entry.
        if (segment.record) {
            modcalc::SessionPress press = segment.record->press;
            press.lines = std::move(lines);
            entries.push_back(std::move(press));
        } else if (!lines.empty()) {
            entries.push_back(modcalc::SessionText {std::move(lines)});
        }
    }
    // Text beyond the lines the segments count is kept as plain text and not lost.
    if (at < text.size())
        entries.push_back(modcalc::SessionText {std::string(text.substr(at))});
    return entries;
}
