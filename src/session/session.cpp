// SPDX-License-Identifier: GPL-3.0-or-later
#include "session.h"

#include <algorithm>
#include <utility>

#include "logreader.h"

namespace modcalc {

namespace {

// An unfinished last line is not counted here; lineCount() adds it, so "a\nb" gives 1 break but 2
// lines.
int lineBreaks(std::string_view text)
{
    return int(std::count(text.begin(), text.end(), '\n'));
}

// The stretch starts with no press (pressId -1); restore() sets the id afterwards where a record
// covers the text.
Session::Stretch textStretch(std::string_view text, bool earlier)
{
    Session::Stretch stretch;
    stretch.text = std::string(text);
    stretch.lines = lineBreaks(text);
    stretch.earlier = earlier;
    return stretch;
}

// Hands what an algorithm prints to the session. While a PressScope is open, print() only gathers
// it.
class SessionTrace final : public Trace
{
public:
    explicit SessionTrace(Session &session)
        : m_session(session)
    {
    }
    void print(std::string_view text) override { m_session.print(text); }

private:
    Session &m_session;
};

} // namespace

// What "c" took away, for undoClear().
struct Session::Cleared
{
    std::deque<Stretch> stretches;
    std::vector<Press> presses;
    long long lineBreaks = 0;
    ClearedField field;
    std::optional<LocalTime> restart;
};

Session::Session() = default;

// Constructor and destructor are defined here because the unique_ptr to Cleared needs the complete
// type, which the header only declares.
Session::~Session() = default;

void Session::addObserver(Observer *observer)
{
    m_observers.push_back(observer);
}

// The pointers are not owned, so an observer has to be removed before it dies. The notifying loops
// walk m_observers directly: an observer must not add or remove one from inside a callback.
void Session::removeObserver(Observer *observer)
{
    std::erase(m_observers, observer);
}

// Replaces log and history without writing to the store. m_nextPressId runs on, so no id of an
// earlier log comes back for another press.
void Session::restore(
    SegmentedLog earlier, const LocalTime &started, std::vector<PressRecord> before)
{
    m_stretches.clear();
    m_presses.clear();
    m_lineBreaks = 0;
    m_cleared.reset();
    m_restart.reset();
    // These presses come first so that m_presses stays in id order and those out of the log form
    // its front part, which findPress() and boundHistory() rely on.
    for (PressRecord &record : before) {
        // Taken out before the record is moved: makePress() needs the last line for the summary
        // and then empties press.lines.
        const std::string last = std::move(record.press.lines);
        makePress(std::move(record), last, true);
        m_presses.back().inLog = false;
    }
    boundHistory();
    const std::string_view text = earlier.text;
    size_t at = 0;
    // Cuts the next lines off the text and moves at past them, so the segments must be taken in
    // order.
    const auto take = [&](int lines) {
        const std::string_view taken = text.substr(at, afterLines(text.substr(at), lines));
        at += taken.size();
        return taken;
    };
    for (LogSegment &segment : earlier.segments) {
        const std::string_view lines = take(segment.lines);
        // No empty stretch enters the log: atLineStart() and lineCount() call text.back() without
        // asking.
        if (lines.empty())
            continue;
        Stretch stretch = textStretch(lines, true);
        stretch.restarted = segment.restarted;
        if (segment.record) {
            // The count comes from the text actually taken, not from what the record line said.
            segment.record->lineCount = stretch.lines;
            stretch.pressId = makePress(std::move(*segment.record), lines, true);
        }
        m_lineBreaks += stretch.lines;
        m_stretches.push_back(std::move(stretch));
    }
    // What the segments do not cover, such as a last line without its break, stays as text with no
    // press.
    if (at < text.size()) {
        const std::string_view rest = text.substr(at);
        m_lineBreaks += lineBreaks(rest);
        m_stretches.push_back(textStretch(rest, true));
    }
    // Only a log with something in it is being continued; otherwise the first text of this run
    // gets no restart mark.
    if (!m_stretches.empty())
        m_restart = started;
    for (Observer *observer : m_observers)
        observer->reset();
}

// Gives the restart out once and tells the store at the same moment, so call it just before
// storing the text it marks. Later calls return nothing.
std::optional<LocalTime> Session::takeRestart()
{
    std::optional<LocalTime> restart = std::exchange(m_restart, std::nullopt);
    if (restart && m_store)
        m_store->storeRestart(*restart);
    return restart;
}

void Session::beginPress()
{
    // A new press ends the chance to undo the last clear.
    m_cleared.reset();
    m_gathered.clear();
    m_pressing = true;
}

void Session::endPress(std::optional<PressRecord> record)
{
    m_pressing = false;
    Stretch stretch;
    // The swap also leaves m_gathered empty.
    stretch.text.swap(m_gathered);
    stretch.lines = lineBreaks(stretch.text);
    // A press that printed no whole line has nothing to find it by.
    if (record && stretch.lines == 0)
        record.reset();
    // The store gets the count of the whole press; add() may lower it later for the log's own
    // copy.
    if (record)
        record->lineCount = stretch.lines;
    // Taken before the store calls below, so that the restart reaches the store ahead of the
    // press. A press that printed nothing leaves the mark for the next one.
    if (!stretch.text.empty())
        stretch.restarted = takeRestart();
    // In the store before anyone shows any of it.
    if (m_store && record)
        m_store->storePress(*record, stretch.text);
    else if (m_store)
        m_store->storeText(stretch.text);
    if (!stretch.text.empty())
        add(std::move(stretch), std::move(record));
}

void Session::print(std::string_view text)
{
    if (text.empty())
        return;
    if (m_pressing) {
        m_gathered += text;
        return;
    }
    // Before storeText(), for the same order in the store as in endPress().
    std::optional<LocalTime> restarted = takeRestart();
    if (m_store)
        m_store->storeText(text);
    Stretch stretch = textStretch(text, false);
    stretch.restarted = std::move(restarted);
    add(std::move(stretch), std::nullopt);
}

// Goes around the store and leaves a pending restart untouched, so that mark still falls on the
// first text that is stored.
void Session::note(std::string_view text)
{
    if (text.empty())
        return;
    std::string line = atLineStart() ? std::string() : std::string("\n");
    line += text;
    Stretch stretch = textStretch(line, false);
    stretch.note = true;
    add(std::move(stretch), std::nullopt);
}

bool Session::atLineStart() const
{
    if (m_pressing && !m_gathered.empty())
        return m_gathered.back() == '\n';
    // An empty log counts as the start of a line.
    return m_stretches.empty() || m_stretches.back().text.back() == '\n';
}

void Session::add(Stretch stretch, std::optional<PressRecord> record)
{
    // Stored text arrives here after the store has it, so cutting it affects only what the log
    // shows.
    if (linesAdded(stretch.text) > keptLines) {
        // Only its newest lines fit, under one line that says where the others are; counted on
        // the empty log, which it no longer continues.
        dropOldest(lineCount());
        // One of the kept lines goes to the notice. A press of 25,000 lines hides 25,000 - 19,999
        // = 5,001 and shows 19,999 under it, which makes 20,000.
        const int hiddenLines = int(linesAdded(stretch.text)) - (keptLines - 1);
        const size_t cut = afterLines(stretch.text, hiddenLines);
        stretch.hidden = stretch.text.substr(0, cut);
        stretch.text.erase(0, cut);
        stretch.lines -= hiddenLines;
        // Appended piece by piece: g++ 12 at -O2 warns falsely (-Wrestrict) on "[" + string.
        std::string said(1, '[');
        said += std::to_string(hiddenLines);
        said += " earlier lines of this calculation are not shown here: ";
        said += m_store && m_store->keepsAll() ? "the journal and the saved document keep them]\n"
                                               : "the saved document keeps them]\n";
        Stretch note = textStretch(said, false);
        note.cutNote = true;
        append(std::move(note));
    } else {
        makeRoom(linesAdded(stretch.text));
    }
    if (record) {
        // Counts the lines the log shows, since keptText() writes this record right before them.
        record->lineCount = stretch.lines;
        stretch.pressId = makePress(std::move(*record), stretch.text, false);
    }
    append(std::move(stretch));
}

// A stretch at the end of the log, and the observers told.
void Session::append(Stretch stretch)
{
    m_lineBreaks += stretch.lines;
    m_stretches.push_back(std::move(stretch));
    const Stretch &added = m_stretches.back();
    // makePress() has just run for this stretch, so its press is the last one. The pointer holds
    // only until m_presses changes.
    const Press *press = added.pressId >= 0 ? &m_presses.back() : nullptr;
    for (Observer *observer : m_observers)
        observer->added(added.text, press);
}

int Session::makePress(PressRecord record, std::string_view lines, bool earlier)
{
    // Ids only grow and presses are only added at the end, which keeps m_presses sorted for
    // findPress().
    const int id = m_nextPressId++;
    // The summary reads only the last line, the result: a capped trace is not copied for it.
    size_t lastLine = !lines.empty() && lines.back() == '\n' ? lines.size() - 1 : lines.size();
    // Looks for the break before the last line, passing over the one that ends the text: in
    // "a\nb\n" it finds index 1, so the last line starts at 2. With no such break, the whole text
    // is the last line.
    lastLine = lastLine > 0 ? lines.rfind('\n', lastLine - 1) : std::string_view::npos;
    lastLine = lastLine == std::string_view::npos ? 0 : lastLine + 1;
    record.press.lines = std::string(lines.substr(lastLine));
    std::string summary = sessionPressSummary(record.press);
    record.press.lines.clear();
    m_presses.push_back({id, std::move(record), earlier, std::move(summary)});
    return id;
}

long long Session::lineCount() const
{
    const bool midLine = !m_stretches.empty() && m_stretches.back().text.back() != '\n';
    return m_lineBreaks + (midLine ? 1 : 0);
}

// How many lines text adds to the log: an unfinished last line counts as one, and the text may
// finish it.
long long Session::linesAdded(std::string_view text) const
{
    return lineBreaks(text) + (!text.empty() && text.back() != '\n' ? 1 : 0)
        - (lineCount() > m_lineBreaks ? 1 : 0);
}

// Room for text that adds lines (keptLines at most): past the bound, the oldest lines go down to
// droppedTo, or further when the text needs more room.
void Session::makeRoom(long long lines)
{
    const long long held = lineCount();
    if (held + lines <= keptLines)
        return;
    // With 19,990 lines held, 20 more leave 10,000 (9,990 dropped), while 15,000 more leave only
    // 5,000 (14,990 dropped).
    const long long left = std::min<long long>(droppedTo, keptLines - lines);
    dropOldest(held - std::max(0LL, left));
}

// Takes whole stretches from the front, then cuts into the next. Dropping 4 lines from stretches
// of 3 and 5 removes the first and leaves 4 lines of the second, which then belongs to no press.
void Session::dropOldest(long long lines)
{
    if (lines <= 0)
        return;
    long long left = lines;
    int lastDropped = -1;
    while (left > 0 && !m_stretches.empty()) {
        Stretch &oldest = m_stretches.front();
        const bool last = m_stretches.size() == 1;
        // Only the last stretch can add an unfinished line to the count; anywhere else the next
        // stretch continues that line and it is counted there.
        const long long counted = oldest.lines + (last && oldest.text.back() != '\n' ? 1 : 0);
        if (oldest.pressId >= 0)
            lastDropped = oldest.pressId;
        if (counted <= left) {
            left -= counted;
            m_lineBreaks -= oldest.lines;
            m_stretches.pop_front();
            continue;
        }
        // A press whose first line goes leaves the presses; the lines it has left stay as text.
        oldest.text.erase(0, afterLines(oldest.text, left));
        oldest.lines -= int(left);
        oldest.pressId = -1;
        // document() puts hidden before text; with lines gone between the two, it would join parts
        // that do not follow each other.
        oldest.hidden.clear();
        m_lineBreaks -= left;
        left = 0;
    }
    // The presses whose first line went stay in the history, their lines in the store and the
    // saved document.
    if (lastDropped >= 0) {
        for (Press &press : m_presses) {
            // Ids ascend, so the rest are newer and still in the log.
            if (press.id > lastDropped)
                break;
            press.inLog = false;
        }
        boundHistory();
    }
    // left is above 0 only when the log ran out first, so this is the number really dropped.
    for (Observer *observer : m_observers)
        observer->dropped(int(lines - left), lastDropped);
}

// At most historyLimit presses out of the log: the oldest go.
void Session::boundHistory()
{
    // Presses out of the log always come before those in it. With 10,003 of them out, the oldest 3
    // are erased.
    const auto inLog = std::find_if(
        m_presses.begin(), m_presses.end(), [](const Press &press) { return press.inLog; });
    const long long out = inLog - m_presses.begin();
    if (out > historyLimit)
        m_presses.erase(m_presses.begin(), m_presses.begin() + (out - historyLimit));
}

bool Session::clear(ClearedField field)
{
    // The store goes first: if it refuses, nothing here has changed yet.
    if (m_store && !m_store->startOver())
        return false;
    auto cleared = std::make_unique<Cleared>();
    cleared->stretches.swap(m_stretches);
    cleared->presses.swap(m_presses);
    cleared->lineBreaks = m_lineBreaks;
    cleared->field = std::move(field);
    // The new session has nothing earlier to go on with.
    cleared->restart = std::exchange(m_restart, std::nullopt);
    m_lineBreaks = 0;
    // Replaces what an earlier clear kept, so only the last one can be undone.
    m_cleared = std::move(cleared);
    for (Observer *observer : m_observers)
        observer->reset();
    return true;
}

Session::Undo Session::undoClear(ClearedField *field)
{
    if (!m_cleared)
        return Undo::Nothing;
    // Moved out before the store is asked, so a refusal also uses up the undo and a second try
    // returns Nothing.
    const std::unique_ptr<Cleared> cleared = std::move(m_cleared);
    if (m_store && !m_store->undoStartOver())
        return Undo::Refused;
    m_stretches = std::move(cleared->stretches);
    m_presses = std::move(cleared->presses);
    m_lineBreaks = cleared->lineBreaks;
    // A restart not yet marked at the clear is pending again.
    m_restart = std::move(cleared->restart);
    if (field)
        *field = std::move(cleared->field);
    for (Observer *observer : m_observers)
        observer->reset();
    return Undo::Done;
}

const Session::Press *Session::findPress(int id) const
{
    // The presses are in the order of their ids.
    const auto press = std::lower_bound(m_presses.begin(), m_presses.end(), id,
        [](const Press &p, int wanted) { return p.id < wanted; });
    // lower_bound gives the first id not below the wanted one, which is another press when this
    // one has left the history.
    return press != m_presses.end() && press->id == id ? &*press : nullptr;
}

std::string Session::document(std::string_view date) const
{
    SessionDocumentWriter writer(date);
    std::string text = writer.title();
    for (const Stretch &stretch : m_stretches) {
        if (stretch.cutNote || stretch.note)
            continue;
        if (stretch.restarted)
            text += writer.part(SessionRestart {*stretch.restarted});
        // A stretch with a press id finds its press, because boundHistory() erases only presses
        // out of the log.
        const Press *press = stretch.pressId >= 0 ? findPress(stretch.pressId) : nullptr;
        text += writer.part(documentEntry(press ? &press->record : nullptr,
            stretch.hidden.empty() ? stretch.text : stretch.hidden + stretch.text));
    }
    return text;
}

std::string Session::keptText(long long maxLines) const
{
    // With 100 lines and maxLines 30, 70 are skipped: of two stretches of 50, the first goes and
    // the second loses 20. A negative maxLines counts as 0.
    long long skip = std::max(0LL, lineCount() - std::max(0LL, maxLines));
    std::string text;
    for (const Stretch &stretch : m_stretches) {
        std::string_view lines = stretch.text;
        if (skip > 0) {
            const bool last = &stretch == &m_stretches.back();
            const long long counted = stretch.lines + (last && lines.back() != '\n' ? 1 : 0);
            if (counted <= skip) {
                skip -= counted;
                continue;
            }
            lines.remove_prefix(afterLines(lines, skip));
            skip = 0;
        }
        // The log's own line about a longer press is no text of the session: read back, it
        // would pass for lines the press printed.
        if (stretch.cutNote)
            continue;
        if (stretch.restarted)
            text += restartLine(*stretch.restarted);
        const Press *press = stretch.pressId >= 0 ? findPress(stretch.pressId) : nullptr;
        // Equal sizes mean nothing was cut from the start, so the record fits as it is.
        if (press && lines.size() == stretch.text.size()) {
            text += recordLine(press->record);
        } else if (press && lineBreaks(lines) > 0) {
            // A copy, so the history keeps its own count while the line written states the lines
            // that remain.
            PressRecord record = press->record;
            record.lineCount = lineBreaks(lines);
            text += recordLine(record);
        }
        text += lines;
    }
    return text;
}

PressEnd pressInto(Session &session, const Algorithm &algorithm, const FieldTexts &texts,
    const LocalTime &when, PressOptions options)
{
    // Read before the press prints: after that, atLineStart() answers for the gathered text
    // instead of the log.
    options.logEndsMidLine = !session.atLineStart();
    // If the press or the making of its record throws, the scope's destructor still ends the press
    // and keeps its text without a record.
    PressScope scope(session);
    SessionTrace trace(session);
    const PressEnd end = press(algorithm, texts, trace, options);
    scope.end(pressRecord(algorithm, texts, end, when));
    return end;
}

std::string historyHeading(const Session::Press &press)
{
    return press.earlier ? press.record.press.date : std::string("This session");
}

std::string historyRowText(const Session::Press &press)
{
    return press.record.press.time + "  " + press.summary;
}

// A heading is added when it differs from the one before, so the presses must come in order: two
// of one date, one of the next and one of this session give three headings and four rows.
std::vector<HistoryRow> historyRows(std::span<const Session::Press> presses)
{
    std::vector<HistoryRow> rows;
    std::string heading;
    for (const Session::Press &press : presses) {
        std::string group = historyHeading(press);
        if (group != heading)
            rows.push_back({-1, group});
        heading = std::move(group);
        rows.push_back({press.id, historyRowText(press)});
    }
    return rows;
}

std::string pressElsewhereText(bool kept)
{
    return kept ? "The lines of this press have left the log: the journal and the saved document "
                  "keep them."
                : "The lines of this press have left the log: the saved document keeps them.";
}

} // namespace modcalc
