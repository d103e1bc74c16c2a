// SPDX-License-Identifier: GPL-3.0-or-later
// A press's record (pressrecord.h): the fields a record takes from an algorithm, the names of a
// press's end, the line it writes, that it reads back exactly what it wrote, that anything else
// (a day the calendar lacks, a time the clock never shows) is no record, and the saved document's
// entries of a segmented log.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "catalogue.h"
#include "logreader.h"
#include "pressrecord.h"

using modcalc::PressEnd;
using modcalc::PressRecord;

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Fixes the date and time, so that the expected lines vary only in key, end, line count and
// fields. The count is taken as given and press.lines stays empty: a test that needs the two to
// agree has to see to it.
PressRecord record(std::string_view key, PressEnd end, int lines, const Fields &fields = {})
{
    PressRecord made;
    made.press.date = "2026-12-16";
    made.press.time = "21:20:03";
    made.press.key = std::string(key);
    made.press.end = end;
    for (const auto &[caption, text] : fields)
        made.press.fields.push_back({caption, text});
    made.lineCount = lines;
    return made;
}

// A valid line to start the rejected ones from.
constexpr std::string_view valid
    = "\x1epress 2026-12-16 21:20:03 inverse result 12 lines|Number=7|Euler=40";

// The valid line with the first from in it replaced by to. A from it lacks leaves it valid, which
// a case of refused lines then fails on.
std::string with(std::string_view from, std::string_view to)
{
    std::string line(valid);
    // Only the first match is replaced, so from must be long enough to hit the intended place: "12
    // lines" finds the count, where "12" alone would find the month.
    if (const size_t at = line.find(from); at != std::string::npos)
        line.replace(at, from.size(), to);
    return line;
}

// A case's description as a test name: letters and digits, every other run of characters one '_'.
std::string testName(std::string_view description)
{
    // GoogleTest takes only letters, digits and underscores in a parameter's name and wants the
    // names in a suite to differ, so two descriptions in one table must not differ in punctuation
    // alone. "result, two fields" becomes "result_two_fields": the comma adds the underscore and
    // the space after it finds one already there.
    std::string name;
    for (const char c : description) {
        // The cast is needed because isalnum() is undefined for a negative char, which a byte
        // above 0x7f is where char is signed.
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    // A leading run never gets in, but a trailing one does: "a field without '='" reaches this
    // point as "a_field_without_".
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name;
}

// Flattens the fields into one string, so that a single comparison covers their number, order,
// captions and texts. Nothing is encoded here: a '|' or '=' inside a text would make the result
// ambiguous, so the cases compared this way use plain words.
std::string describeFields(const std::vector<modcalc::SessionField> &fields)
{
    std::string text;
    for (const modcalc::SessionField &field : fields)
        text += "|" + field.caption + "=" + field.text;
    return text;
}

// Flattens a session's entries into one string, parted by '/', with the line breaks of their texts
// kept. Of a press only the key, the time and the lines appear, so a wrong date, end or field does
// not show in a comparison made through this.
std::string describe(const std::vector<modcalc::SessionEntry> &entries)
{
    std::string text;
    for (const modcalc::SessionEntry &entry : entries) {
        // Each branch below adds at least its own word, so an empty string here can only mean the
        // first entry.
        if (!text.empty())
            text += '/';
        // The last branch takes what is left to be text; std::get throws for any other
        // alternative, so a new kind of entry would fail the test instead of passing as text.
        if (const auto *press = std::get_if<modcalc::SessionPress>(&entry))
            text += "press " + press->key + " " + press->time + ": " + press->lines;
        else if (const auto *restart = std::get_if<modcalc::SessionRestart>(&entry))
            text += "restart " + restart->started.date + " " + restart->started.time;
        else
            text += "text: " + std::get<modcalc::SessionText>(entry).lines;
    }
    return text;
}

} // namespace

// The fields a record takes: those the algorithm reads, under their captions, in field order;
// never a field marked "x", never a text past the fields read.
TEST(PressRecordOfAPress, TakesTheFieldsTheAlgorithmReadsUnderTheirCaptions)
{
    struct Case
    {
        std::string_view key;
        PressEnd end;
        std::string_view fields; // as describeFields() gives them
    };
    // The expected texts are the words of the input positions, so each row shows which field goes
    // under which caption. For "inverse" the words "three" and "four" must not turn up, as it
    // reads two fields; for "euler" none may.
    const Case cases[] = {
        {"inverse", PressEnd::Result, "|Number=one|Euler=two"},
        {"rsa_crypt", PressEnd::Error, "|M=one|PK=two|modolus=three"},
        {"rsa_sign", PressEnd::Result, "|M=one|p=two|q=three|PK=four"},
        {"rsa_decrypt", PressEnd::Result, "|M=one|p=two|q=three|PK=four"},
        {"euler", PressEnd::NoCalculation, ""},
        {"pocklington", PressEnd::Result, "|Prime=one|Factor=two"},
        {"gcd", PressEnd::Error, "|a=one|b=two"},
        {"power", PressEnd::Result, "|Factor=one|Number=two|Power=three|Modulu=four"},
        {"order", PressEnd::Result, "|Element=one|Modulu=two|Euler=three"},
        {"primitiv", PressEnd::Error, "|Euler=one|Modulu=two"},
        {"RabinCrypt", PressEnd::Result, "|Message=one|Modulu=two"},
        {"RabinDecrypt", PressEnd::Result, "|Message=one|p=two|q=three"},
        {"isPrime", PressEnd::Result, "|Number=one"},
    };
    const modcalc::FieldTexts texts = {"one", "two", "three", "four"};
    const modcalc::LocalTime when {"2026-12-16", "21:20:03"};

    // Equal sizes together with the lookup below tie the table to the catalogue: an algorithm
    // added there fails here until it has a row, and a row left over after one is removed fails
    // too.
    ASSERT_EQ(std::size(cases), modcalc::catalogue().size());
    for (const modcalc::Algorithm &algorithm : modcalc::catalogue()) {
        SCOPED_TRACE(algorithm.key);
        const Case *found = nullptr;
        for (const Case &c : cases) {
            if (c.key == algorithm.key)
                found = &c;
        }
        // Has to be an ASSERT, since found is dereferenced right after it.
        ASSERT_NE(found, nullptr) << "no case for this algorithm";
        const PressRecord made = modcalc::pressRecord(algorithm, texts, found->end, when);
        EXPECT_EQ(describeFields(made.press.fields), found->fields);
        EXPECT_EQ(made.press.key, algorithm.key);
        EXPECT_EQ(made.press.end, found->end);
        EXPECT_EQ(made.press.date, "2026-12-16");
        EXPECT_EQ(made.press.time, "21:20:03");
        // The record is made from the fields, the end and the time only. It says nothing yet about
        // what was printed, so the count is 0 and the text empty even for a press that ended with
        // a result.
        EXPECT_EQ(made.lineCount, 0);
        EXPECT_TRUE(made.press.lines.empty());
    }
}

// Checks both directions against the literal words, so a change of spelling made alike in the
// writer and the reader still fails. These words stand in record lines, and a changed one would
// make lines already written unreadable.
TEST(PressRecordEnds, NamesRoundTripAndNoOtherWordIsAnEnd)
{
    const std::pair<PressEnd, std::string_view> names[] = {
        {PressEnd::Result, "result"},
        {PressEnd::Error, "error"},
        {PressEnd::NoCalculation, "none"},
    };
    for (const auto &[end, name] : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(modcalc::pressEndName(end), name);
        EXPECT_EQ(modcalc::pressEndNamed(name), end);
    }
    // Near misses: another case, a letter more or less, a space at either end, the enumerator's
    // own name. The last is given with its length because a plain literal would stop at the NUL
    // and become the valid "none".
    const std::string_view others[] = {"", "Result", "ERROR", "results", "resul", "none ", " error",
        "NoCalculation", "done", std::string_view("none\0", 5)};
    for (const std::string_view other : others) {
        SCOPED_TRACE(std::string(other));
        const std::optional<PressEnd> named = modcalc::pressEndNamed(other);
        // GoogleTest evaluates the streamed message only when the expectation fails, which is when
        // named holds a value, so the dereference does not touch an empty optional.
        EXPECT_FALSE(named) << "named " << modcalc::pressEndName(*named);
    }
}

namespace {

// One record, given by its parts, and the exact line it must turn into. The parts and the line are
// written out independently, so neither the writer nor the reader is checked merely against the
// other.
struct RoundTrip
{
    std::string_view description;
    std::string_view key;
    PressEnd end;
    int lines;
    Fields fields;
    std::string_view line; // the record line, without its break
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RoundTrip. Without it a failure would show the parameter as raw bytes.
void PrintTo(const RoundTrip &c, std::ostream *out)
{
    *out << c.description;
}

// The encoding cases show what must be escaped for a line to split again at its '|' and '='. "50%
// | a=b" turns into "50%25 %7C a%3Db", and a typed "%7C" into "%257C", so that it reads back as
// those three characters and not as '|'. In the UTF-8 case the control character C2 85 is valid
// UTF-8 but still encoded, byte by byte, as are the stray FF and the C3 that lacks its second
// byte. The keys and fields need not match the catalogue: "euler" has a field here.
const RoundTrip roundTrips[] = {
    {"result, two fields", "inverse", PressEnd::Result, 12, {{"Number", "7"}, {"Euler", "40"}},
        valid},
    {"error, four fields", "power", PressEnd::Error, 3,
        {{"Factor", "1"}, {"Number", "3"}, {"Power", "-2"}, {"Modulu", "7"}},
        "\x1epress 2026-12-16 21:20:03 power error 3 lines|Factor=1|Number=3|Power=-2|Modulu=7"},
    {"no calculation, no line, one field", "euler", PressEnd::NoCalculation, 0, {{"Number", "12"}},
        "\x1epress 2026-12-16 21:20:03 euler none 0 lines|Number=12"},
    {"one line, no field", "isPrime", PressEnd::Result, 1, {},
        "\x1epress 2026-12-16 21:20:03 isPrime result 1 line"},
    {"empty caption and text", "gcd", PressEnd::Result, 2, {{"", ""}, {"b", ""}},
        "\x1epress 2026-12-16 21:20:03 gcd result 2 lines|=|b="},
    {"'%', '|' and '=' encoded, spaces kept", "rsa_crypt", PressEnd::Result, 5,
        {{"M", "50% | a=b"}, {"P|K", "x=%7C"}},
        "\x1epress 2026-12-16 21:20:03 rsa_crypt result 5 lines|M=50%25 %7C a%3Db|P%7CK=x%3D%257C"},
    {"line breaks, tab kept, other controls encoded", "gcd", PressEnd::Error, 7,
        {{"a", "12\n18\r\n"}, {"b", "\t\x1e\x7f\x01"}},
        "\x1epress 2026-12-16 21:20:03 gcd error 7 lines|a=12%0A18%0D%0A|b=\t%1E%7F%01"},
    {"UTF-8 kept, C1 controls and invalid bytes encoded", "RabinCrypt", PressEnd::Result, 40000,
        {{"Mess\xc3\xa4ge", "\xcf\x80\xe2\x89\xa1\xf0\x9f\x98\x80"},
            {"Modulu", "\xc2\x85\xff\xc3"}},
        "\x1epress 2026-12-16 21:20:03 RabinCrypt result 40000 lines"
        "|Mess\xc3\xa4ge=\xcf\x80\xe2\x89\xa1\xf0\x9f\x98\x80|Modulu=%C2%85%FF%C3"},
};

// Adds nothing to its base: TEST_P needs a fixture class that names the parameter type.
class PressRecordRoundTrip : public testing::TestWithParam<RoundTrip>
{
};

} // namespace

TEST_P(PressRecordRoundTrip, WritesTheLineAndReadsBackWhatItWrote)
{
    const RoundTrip &c = GetParam();
    const PressRecord written = record(c.key, c.end, c.lines, c.fields);
    // The writer ends the line with a break, while the table and the reader do without it; the
    // reader even refuses a line that still has one, as a rejected case below shows.
    EXPECT_EQ(modcalc::recordLine(written), std::string(c.line) + '\n');

    const std::optional<PressRecord> read = modcalc::readRecordLine(c.line);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->press.date, written.press.date);
    EXPECT_EQ(read->press.time, written.press.time);
    EXPECT_EQ(read->press.key, written.press.key);
    EXPECT_EQ(read->press.end, c.end);
    EXPECT_EQ(read->lineCount, c.lines);
    // Must stop the test on a mismatch, because the loop indexes both lists by the size of one.
    ASSERT_EQ(read->press.fields.size(), c.fields.size());
    for (size_t i = 0; i < c.fields.size(); ++i) {
        EXPECT_EQ(read->press.fields[i].caption, c.fields[i].first) << "field " << i;
        EXPECT_EQ(read->press.fields[i].text, c.fields[i].second) << "field " << i;
    }
    // A record line carries only the number of lines, not the lines themselves, so the reader has
    // nothing to put here.
    EXPECT_TRUE(read->press.lines.empty());
}

// The descriptions become the test names, so a single case can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Lines, PressRecordRoundTrip, testing::ValuesIn(roundTrips),
    [](const testing::TestParamInfo<RoundTrip> &info) { return testName(info.param.description); });

namespace {

// The line is an owning string, unlike the view in RoundTrip: most of these are built by with(),
// and a view of its temporary result would dangle.
struct Rejected
{
    std::string_view description;
    std::string line;
};

void PrintTo(const Rejected &c, std::ostream *out)
{
    *out << c.description;
}

// Most rows spoil the valid line in one place, so that a row fails for the reason it names. "cut
// short" keeps 40 characters and so ends in "resul". Several rows would give a usable value if
// read leniently: "012" and "+12" are both 12, and "%340" decodes to the same 40 as the valid
// line. They are refused because a record has exactly one spelling. "five fields" adds three to
// the two already there, while four are accepted in the round trips.
const Rejected rejectedLines[] = {
    {"empty", ""},
    {"the separator alone", "\x1e"},
    {"no separator", std::string(valid.substr(1))},
    {"a line of the log", "Inverse: 23"},
    {"another word", with("press", "prass")},
    {"with its line break", std::string(valid) + '\n'},
    {"a space before the fields", with(" lines|", " lines |")},
    {"two spaces", with(" 21:20:03", "  21:20:03")},
    {"cut short", std::string(valid.substr(0, 40))},
    {"no such day", with("2026-12-16", "2026-02-30")},
    {"date without zeros", with("2026-12-16", "2026-12-6")},
    {"date of letters", with("2026-12-16", "20xx-12-16")},
    {"hour 25", with("21:20:03", "25:20:03")},
    {"time without seconds", with("21:20:03", "21:20")},
    {"key with a dash", with("inverse", "in-verse")},
    {"key with a slash", with("inverse", "../inverse")},
    {"no key", with("inverse ", "")},
    {"unknown end", with("result", "done")},
    {"negative lines", with("12 lines", "-1 lines")},
    {"lines with a sign", with("12 lines", "+12 lines")},
    {"lines not a number", with("12 lines", "twelve lines")},
    {"lines past an int", with("12 lines", "99999999999 lines")},
    {"lines with a leading zero", with("12 lines", "012 lines")},
    {"one with 'lines'", with("12 lines", "1 lines")},
    {"twelve with 'line'", with("12 lines", "12 line")},
    {"no lines word", with(" lines", "")},
    {"five fields", std::string(valid) + "|a=1|b=2|c=3"},
    {"a field without '='", with("|Euler=40", "|Euler40")},
    {"a field with two '='", with("Euler=40", "Euler=4=0")},
    {"an empty field", std::string(valid) + "|"},
    {"percent cut short", with("=40", "=%4")},
    {"percent not hex", with("=40", "=%zz")},
    {"percent in lower case", with("=40", "=%7c")},
    {"a letter encoded needlessly", with("=40", "=%340")},
    {"a control character left in", with("=40", "=4\x01")},
    {"invalid UTF-8 left in", with("=40", "=4\xff")},
};

class PressRecordRejected : public testing::TestWithParam<Rejected>
{
};

} // namespace

// If a line is wrongly accepted, the message shows it as the writer would spell it, which tells
// what the reader took it for.
TEST_P(PressRecordRejected, IsNoRecord)
{
    const std::optional<PressRecord> read = modcalc::readRecordLine(GetParam().line);
    EXPECT_FALSE(read) << "read as " << modcalc::recordLine(*read);
}

INSTANTIATE_TEST_SUITE_P(Lines, PressRecordRejected, testing::ValuesIn(rejectedLines),
    [](const testing::TestParamInfo<Rejected> &info) { return testName(info.param.description); });

// The calendar and the clock at their edges: a record holds only a day the calendar has (from the
// year 1 on, with the leap days of the Gregorian calendar) and a time a 24-hour clock shows.
TEST(PressRecordWhen, OnlyRealDaysAndTimesAreRead)
{
    struct Case
    {
        std::string_view date;
        std::string_view time;
        bool read;
    };
    // Accepted and refused neighbours stand side by side, such as 31 January and 31 April, so a
    // check that is too strict fails as surely as one that is too lax.
    const Case cases[] = {
        {"2026-12-31", "21:20:03", true}, {"2026-13-01", "21:20:03", false}, // month 13
        {"2026-00-10", "21:20:03", false}, {"2026-01-31", "21:20:03", true},
        {"2026-04-31", "21:20:03", false}, {"2026-12-00", "21:20:03", false},
        {"2026-02-28", "21:20:03", true}, {"2026-02-29", "21:20:03", false}, // no leap year
        {"2028-02-29", "21:20:03", true}, // a leap year
        {"1900-02-29", "21:20:03", false}, // a century is no leap year...
        {"2000-02-29", "21:20:03", true}, // ...unless its number divides by 400
        {"0000-01-01", "21:20:03", false}, // no year 0
        {"0001-01-01", "21:20:03", true}, {"9999-12-31", "21:20:03", true},
        {"2026-12-16", "00:00:00", true}, {"2026-12-16", "23:59:59", true},
        {"2026-12-16", "24:00:00", false}, // hour 24
        {"2026-12-16", "12:60:00", false}, // minute 60
        {"2026-12-16", "12:00:60", false}, // second 60: no leap second in a local time
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + std::string(c.time));
        // The date and time are set as plain strings and put into a line by the writer; judging
        // them is the reader's part.
        PressRecord written = record("gcd", PressEnd::Result, 2, {{"a", "12"}, {"b", "18"}});
        written.press.date = std::string(c.date);
        written.press.time = std::string(c.time);
        std::string line = modcalc::recordLine(written);
        // Takes off the line break, without which every case would be refused and the false ones
        // would pass for the wrong reason.
        line.pop_back();
        const std::optional<PressRecord> read = modcalc::readRecordLine(line);
        ASSERT_EQ(read.has_value(), c.read);
        if (read) {
            EXPECT_EQ(read->press.date, c.date);
            EXPECT_EQ(read->press.time, c.time);
        }
    }
}

namespace {

// The seed of the random lines: MODCALC_SEED when set, else a fixed one; nothing when
// MODCALC_SEED is no unsigned 32-bit integer.
std::optional<uint32_t> seed()
{
    const char *given = std::getenv("MODCALC_SEED");
    // A variable that is set but empty counts as not set.
    if (given == nullptr || *given == '\0')
        return 20261216;
    const std::string_view digits = given;
    // The largest 32-bit value, 4294967295, has ten digits, so a longer text is refused even if it
    // only has leading zeros. Both checks must come before stoull(): it would throw on a number
    // too long for it, and it accepts a sign, turning "-1" into a huge value.
    if (digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const unsigned long long value = std::stoull(std::string(digits));
    // Ten digits can still be too many: 9999999999 passes the check above and is refused here.
    if (value > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    return uint32_t(value);
}

} // namespace

// Bytes of any kind, and valid lines with bytes changed: never a crash, and whatever is accepted
// is a line this program writes for what it read.
TEST(PressRecordRandomLines, WhatIsReadIsWhatWouldBeWritten)
{
    const std::optional<uint32_t> chosen = seed();
    ASSERT_TRUE(chosen) << "MODCALC_SEED is no unsigned 32-bit integer";
    // Puts the seed into each failure message, so that a failing run can be repeated exactly.
    SCOPED_TRACE("seed " + std::to_string(*chosen)
        + " (replay with MODCALC_SEED=" + std::to_string(*chosen) + ")");
    std::mt19937 random(*chosen);
    // The engine's numbers are the same everywhere; the library's distributions are not.
    const auto below = [&random](size_t n) { return size_t(random() % n); };

    // Mostly characters that records are made of, so that random tails get further into the reader
    // than bytes of any kind would. A line break, a tab, a two-byte UTF-8 character and a byte
    // that UTF-8 never uses are mixed in.
    const std::string_view alphabet = "\x1epress 0123456789-:|=%ACFaelnrstuv\n\t\xc3\xa4\xff";
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string line;
        // Even rounds damage a valid line, which probes the reader close to what it accepts; odd
        // rounds put up to 79 random characters after a correct start.
        if (round % 2 == 0) {
            line = valid;
            // One to three changes, as below(3) gives 0 to 2. Two may hit the same byte, and a new
            // byte may equal the old one, so a line can come out unchanged.
            for (size_t changes = 1 + below(3); changes > 0; --changes)
                line[below(line.size())] = char(below(256));
        } else {
            line = "\x1epress ";
            for (size_t length = below(80); length > 0; --length)
                line += alphabet[below(alphabet.size())];
        }
        if (const std::optional<PressRecord> read = modcalc::readRecordLine(line)) {
            // This is the property the strict rules serve: if two spellings gave the same record,
            // at least one of them would not be written back as it was read. The break is added
            // because the reader was given the line without it.
            ASSERT_EQ(modcalc::recordLine(*read), line + '\n') << "round " << round;
            ++accepted;
        }
    }
    // Changes that keep a valid line (a digit of the time or of a field) do occur.
    EXPECT_GT(accepted, 0);
}

// The segments divide the text by line counts, in order: the first takes its number of lines from
// the start, the next goes on from there. What they do not cover, such as an unfinished last line,
// comes out as text at the end.
TEST(PressRecordSessionEntries, EachPressUnderItsRecordTheRestAsText)
{
    struct Case
    {
        std::string_view description;
        std::string text;
        std::vector<modcalc::LogSegment> segments;
        std::string entries; // as describe() gives them
    };
    // The counts in the records match those of the segments built from them below, two lines and
    // none.
    const PressRecord inverse = record("inverse", PressEnd::Result, 2);
    const PressRecord euler = record("euler", PressEnd::NoCalculation, 0);
    // In the second case "euler" takes no line but still gets an entry of its own, with empty text
    // between the two presses. With no segments at all, the whole text is one entry.
    const Case cases[] = {
        {"text, a press, text", "typed\n40,7\nInverse: 23\nnotice\n",
            {{{}, 1, {}}, {inverse, 2, {}}, {{}, 1, {}}},
            "text: typed\n/press inverse 21:20:03: 40,7\nInverse: 23\n/text: notice\n"},
        {"a press with no line between two presses", "a\nb\nc\nd\n",
            {{inverse, 2, {}}, {euler, 0, {}}, {inverse, 2, {}}},
            "press inverse 21:20:03: a\nb\n/press euler 21:20:03: /press inverse 21:20:03: "
            "c\nd\n"},
        {"the text after the last line break", "a\nb\nhalf", {{inverse, 2, {}}},
            "press inverse 21:20:03: a\nb\n/text: half"},
        {"a press's text starting with an empty line", "\nInverse: 23\n", {{inverse, 2, {}}},
            "press inverse 21:20:03: \nInverse: 23\n"},
        {"no segments: all text", "a\nb\n", {}, "text: a\nb\n"},
        {"UTF-8 text", "\xcf\x80 \xe2\x89\xa1 3\nx\n", {{{}, 1, {}}, {inverse, 1, {}}},
            "text: \xcf\x80 \xe2\x89\xa1 3\n/press inverse 21:20:03: x\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(describe(modcalc::sessionEntries({c.text, c.segments})), c.entries);
    }
}

// The line that marks a restart: written and read back, and only a whole, well-formed one read.
TEST(PressRecordRestart, OnlyAWholeLineIsRead)
{
    const modcalc::LocalTime started {"2026-12-17", "09:12:05"};
    const std::string line = modcalc::restartLine(started);
    // The exact spelling is pinned because these lines are kept and read back by later runs; the
    // rest of the test also relies on it.
    ASSERT_EQ(line, "\x1estarted 2026-12-17 09:12:05\n");
    // Like the record reader, this one takes the line without its break, so the last character is
    // left off.
    const std::optional<modcalc::LocalTime> read
        = modcalc::readRestartLine(std::string_view(line).substr(0, line.size() - 1));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->date, started.date);
    EXPECT_EQ(read->time, started.time);
    // Each has one flaw: the separator missing, a trailing space, no seconds, an hour padded with
    // a space, a day or hour that does not exist, a 'T' between date and time, another word, or
    // nothing at all. The calendar and clock are held to the same rules as in a press's record.
    for (const std::string_view bad : {"started 2026-12-17 09:12:05",
             "\x1estarted 2026-12-17 09:12:05 ", "\x1estarted 2026-12-17 09:12",
             "\x1estarted 2026-12-17  9:12:05", "\x1estarted 2026-02-30 09:12:05",
             "\x1estarted 2026-12-17 24:00:00", "\x1estarted 2026-12-17T09:12:05",
             "\x1estart 2026-12-17 09:12:05", "\x1epress 2026-12-17 09:12:05", ""}) {
        SCOPED_TRACE(std::string(bad));
        EXPECT_FALSE(modcalc::readRestartLine(bad));
    }
}

// A kept log's restarts read back: each marks the first stretch after it with lines among those
// kept, wherever the reader cuts the log.
TEST(PressRecordRestart, ReadBackWithTheStretchAfterIt)
{
    const std::string restart = modcalc::restartLine({"2026-12-17", "09:12:05"});
    // This record announces two lines, so the case that puts only "b" after it is a torn press,
    // whose record is dropped while its line stays.
    const std::string inverse = modcalc::recordLine(record("inverse", PressEnd::Result, 2));
    const std::string euler = modcalc::recordLine(record("euler", PressEnd::NoCalculation, 0));
    struct Case
    {
        std::string_view description;
        std::string kept;
        // 100 is more than any case has and cuts nothing; 1 and 2 keep just that many of the
        // newest lines.
        int maxLines;
        std::string entries; // as describe() gives them
    };
    // A restart belongs to a stretch that has lines, so it passes over "euler", which has none,
    // and is dropped when no such stretch follows. With one line kept of "a", "b" and "c", the
    // press is left with "c" and keeps both record and mark. With two kept of "a" to "d", the
    // marked stretch "b" is gone and its mark with it, not handed on to the press after it.
    const Case cases[] = {
        {"before a press", "a\n" + restart + inverse + "b\nc\n", 100,
            "text: a\n/restart 2026-12-17 09:12:05/press inverse 21:20:03: b\nc\n"},
        {"before text, not run on with the text before", "a\n" + restart + "b\n", 100,
            "text: a\n/restart 2026-12-17 09:12:05/text: b\n"},
        {"before a torn press: its lines are text", "a\n" + restart + inverse + "b\n", 100,
            "text: a\n/restart 2026-12-17 09:12:05/text: b\n"},
        {"before a press with no line: marks the next one",
            "a\n" + restart + euler + inverse + "b\nc\n", 100,
            "text: a\n/press euler 21:20:03: /restart 2026-12-17 09:12:05/press inverse 21:20:03: "
            "b\nc\n"},
        {"at the end, nothing after it", "a\n" + restart, 100, "text: a\n"},
        {"its stretch cut at its start keeps it", "a\n" + restart + inverse + "b\nc\n", 1,
            "restart 2026-12-17 09:12:05/press inverse 21:20:03: c\n"},
        {"its stretch cut away drops it", "a\n" + restart + "b\n" + inverse + "c\nd\n", 2,
            "press inverse 21:20:03: c\nd\n"},
    };
    // Runs the kept text through both steps, readLog() and then sessionEntries(), so a mark lost
    // in either shows up here.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(
            describe(modcalc::sessionEntries(modcalc::readLog(c.kept, c.maxLines))), c.entries);
    }
}
