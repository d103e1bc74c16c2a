// SPDX-License-Identifier: GPL-3.0-or-later
// The calculations and the session as a JavaScript module (emscripten's embind). Callers get only
// the checked interface that web/module.js puts around these functions (calc, press, algorithms,
// session, memory; see there): it takes the functions below off the module object once the
// runtime has registered them, so nothing else can call them.
//
// The edges of a call are where a module leaks: embind converts a std::string argument into a
// block of the module's memory that only a call that returns frees, and an exception crossing
// the binding skips that free and leaves the stack pointer where the throw was. So the functions
// here take nothing but numbers: a text is an address and a length in the module's memory,
// written there and freed again by the interface around the call, an algorithm its place in the
// catalogue. And none of them lets an exception out: whatever fails (memory run out included)
// answers a JavaScript Error, which the interface throws.
#include <emscripten/bind.h>
#include <emscripten/heap.h>
#include <emscripten/stack.h>

#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "accessiblenames.h"
#include "catalogue.h"
#include "explain.h"
#include "logreader.h"
#include "press.h"
#include "pressrecord.h"
#include "session.h"

namespace {

using emscripten::val;

// The longest text decoded into one JavaScript string: every engine holds 2^29 - 24 UTF-16 units
// in a string, and no text decodes into more units than it has bytes.
constexpr std::size_t maxJsTextBytes = (std::size_t(1) << 29) - 24;

// Text the module made, decoded by the browser straight out of the module's memory: returning a
// std::string would have embind look at every byte of a long trace in JavaScript first.
val jsText(std::string_view text)
{
    if (text.size() > maxJsTextBytes)
        throw std::length_error("the text is too long for a JavaScript string");
    static const val decoder = val::global("TextDecoder").new_();
    return decoder.call<val>("decode",
        emscripten::typed_memory_view(
            text.size(), reinterpret_cast<const unsigned char *>(text.data())));
}

// The answer of a call that failed: an Error that says why, for the interface to throw.
val failure(std::string_view why)
{
    return val::global("Error").new_(jsText(why));
}

// What call answers, or the Error of whatever it threw.
template<typename Call> val guarded(const Call &call)
{
    try {
        return call();
    } catch (const std::bad_alloc &) {
        return failure("the module ran out of memory");
    } catch (const std::exception &error) {
        return failure(error.what());
    } catch (...) {
        return failure("the module failed");
    }
}

// A text the interface wrote into the module's memory for the length of one call.
std::string_view textAt(std::uintptr_t address, std::size_t length)
{
    return {reinterpret_cast<const char *>(address), length};
}

// Four field texts written one after the other from address.
modcalc::FieldTexts fieldsAt(
    std::uintptr_t address, std::size_t l1, std::size_t l2, std::size_t l3, std::size_t l4)
{
    modcalc::FieldTexts fields;
    const std::size_t lengths[] = {l1, l2, l3, l4};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        fields[i] = textAt(address, lengths[i]);
        address += lengths[i];
    }
    return fields;
}

const modcalc::Algorithm &algorithmAt(int index)
{
    const std::span<const modcalc::Algorithm> algorithms = modcalc::catalogue();
    if (index < 0 || std::size_t(index) >= algorithms.size())
        throw std::out_of_range("no algorithm " + std::to_string(index));
    return algorithms[std::size_t(index)];
}

// How a press ended and its text in one string, "result:...", "error:..." or "none:": each
// property set on a JavaScript object from here is a call out of the module, which would cost a
// cheap press half its time again.
val endAndText(std::string_view end, std::string_view text)
{
    std::string coded;
    coded.reserve(end.size() + 1 + text.size());
    coded += end;
    coded += ':';
    coded += text;
    return jsText(coded);
}

// One press from an empty log, outside the session, of the algorithm at that place in the
// catalogue with the four fields written from address.
val press(int algorithm, std::uintptr_t fields, std::size_t l1, std::size_t l2, std::size_t l3,
    std::size_t l4)
{
    return guarded([&] {
        const modcalc::PressOutput output
            = modcalc::pressText(algorithmAt(algorithm).key, fieldsAt(fields, l1, l2, l3, l4));
        return endAndText(modcalc::pressEndName(output.end), output.text);
    });
}

// The explanation of that press (explain.h), one "label: text" line a step; empty for euler.
val explain(int algorithm, std::uintptr_t fields, std::size_t l1, std::size_t l2, std::size_t l3,
    std::size_t l4)
{
    return guarded([&] {
        return jsText(modcalc::explanationText(
            modcalc::explain(algorithmAt(algorithm), fieldsAt(fields, l1, l2, l3, l4))));
    });
}

val algorithms()
{
    return guarded([] {
        val list = val::array();
        for (const auto &algorithm : modcalc::catalogue()) {
            val captions = val::array();
            for (const auto &caption : algorithm.captions)
                captions.call<void>("push", jsText(caption));
            val entry = val::object();
            entry.set("key", jsText(algorithm.key));
            entry.set("captions", captions);
            entry.set("fieldsRead", algorithm.fieldsRead);
            entry.set("firstFieldPreset", jsText(algorithm.firstFieldPreset));
            // What a screen reader says, as on the window (accessiblenames.h).
            entry.set("calculateName", jsText(modcalc::calculateName(algorithm.key)));
            val fieldNames = val::array();
            for (size_t i = 0; i < algorithm.captions.size(); ++i)
                fieldNames.call<void>(
                    "push", jsText(modcalc::fieldName(int(i) + 1, algorithm.captions[i])));
            entry.set("fieldNames", fieldNames);
            list.call<void>("push", entry);
        }
        return list;
    });
}

// --- the page's session --------------------------------------------------------------------

// The session's store on the page: what the journal would write, in its own format (record
// lines before each press's lines, a restart's line before the first of a new run), gathered
// here until the page takes it (sessionTakeStored) into the browser's storage, in one
// transaction per press. "c" and its undo are the page's to do there: the page's storage answers
// later, and a refusal is said by the page's notice, as the window's says the journal's.
class PageStore final : public modcalc::SessionStore
{
public:
    void storeText(std::string_view text) override { pending += text; }
    void storePress(const modcalc::PressRecord &record, std::string_view lines) override
    {
        pending += modcalc::recordLine(record);
        pending += lines;
    }
    void storeRestart(const modcalc::LocalTime &started) override
    {
        pending += modcalc::restartLine(started);
    }
    bool startOver() override { return true; }
    bool undoStartOver() override { return true; }

    std::string pending;
};

// The module's one session, as the page has one log, with what the last press did to it: the
// page does the same to its view of the log.
class PageSession final : public modcalc::Session::Observer
{
public:
    PageSession()
    {
        session.addObserver(this);
        session.setStore(&store);
    }
    ~PageSession() override { session.removeObserver(this); }
    PageSession(const PageSession &) = delete;
    PageSession &operator=(const PageSession &) = delete;

    void startPress()
    {
        droppedLines = 0;
        droppedPresses = false;
        addedText.clear();
        pressId = -1;
    }

    void added(std::string_view text, const modcalc::Session::Press *press) override
    {
        // A press longer than the log's bound comes after the line that says so.
        addedText += text;
        pressId = press ? press->id : -1;
    }
    void dropped(int lines, int lastPressId) override
    {
        droppedLines += lines;
        droppedPresses = droppedPresses || lastPressId >= 0;
    }
    void reset() override { }

    PageStore store;
    modcalc::Session session;
    long long droppedLines = 0;
    bool droppedPresses = false;
    std::string addedText; // the text the press added to the session's log
    int pressId = -1; // the press it was, or -1
};

PageSession &pageSession()
{
    static PageSession page;
    return page;
}

// What a screen reader says for the press just made: what it calculated and its last line.
std::string announcement(const modcalc::Algorithm &pressed, const PageSession &page)
{
    const std::string_view text = page.addedText;
    std::string_view last
        = text.substr(0, text.empty() || text.back() != '\n' ? text.size() : text.size() - 1);
    const size_t lineStart = last.rfind('\n');
    if (lineStart != std::string_view::npos)
        last.remove_prefix(lineStart + 1);
    if (const modcalc::Session::Press *press = page.session.findPress(page.pressId))
        return modcalc::pressAnnouncement(press->record.press, last);
    modcalc::SessionPress bare;
    bare.key = pressed.key;
    return modcalc::pressAnnouncement(bare, last);
}

// A press into the session, as the window presses: the bound applied first, the lines printed,
// then the press's record. {text, end, droppedLines, droppedPresses, pressId, said, summary,
// pressFrom}: its text, how it ended, how many of the log's oldest lines the bound dropped before
// it, whether presses went with them, the press's id (-1 when it left no record), what a screen
// reader says of it, its summary (the heading over it in the log) and the line of text it starts
// on (after the log's own line over a longer press). An algorithm without a calculation leaves the
// session as it is, as on the window.
val sessionPress(int algorithm, std::uintptr_t fields, std::size_t l1, std::size_t l2,
    std::size_t l3, std::size_t l4)
{
    return guarded([&] {
        const modcalc::Algorithm &pressed = algorithmAt(algorithm);
        PageSession &page = pageSession();
        page.startPress();
        modcalc::PressEnd end = modcalc::PressEnd::NoCalculation;
        if (pressed.hasCalculation())
            end = modcalc::pressInto(
                page.session, pressed, fieldsAt(fields, l1, l2, l3, l4), modcalc::localNow());
        val result = val::object();
        result.set("text", jsText(page.addedText));
        result.set("end", jsText(modcalc::pressEndName(end)));
        result.set("droppedLines", double(page.droppedLines));
        result.set("droppedPresses", page.droppedPresses);
        result.set("pressId", page.pressId);
        result.set("said", jsText(announcement(pressed, page)));
        // The heading over the press in the log, and the line of the text it goes above.
        const modcalc::Session::Press *made = page.session.findPress(page.pressId);
        result.set("summary", jsText(made ? made->summary : std::string()));
        const long long lines = std::count(page.addedText.begin(), page.addedText.end(), '\n');
        result.set("pressFrom", double(made ? std::max(0LL, lines - made->record.lineCount) : 0));
        return result;
    });
}

// The history's rows from the press with id `from` on (the ids count up), the first under its
// heading unless the press before it has the same: each row "<press id> <text>\n", a heading's
// id -1. One string, as for a press; no row's text has a line break.
val sessionHistory(int from)
{
    return guarded([&] {
        const std::vector<modcalc::Session::Press> &presses = pageSession().session.presses();
        const auto first = std::lower_bound(presses.begin(), presses.end(), from,
            [](const modcalc::Session::Press &press, int id) { return press.id < id; });
        std::string coded;
        bool heading = true;
        if (first != presses.begin() && first != presses.end())
            heading = modcalc::historyHeading(*(first - 1)) != modcalc::historyHeading(*first);
        const std::size_t at = std::size_t(first - presses.begin());
        const std::span<const modcalc::Session::Press> shown(
            presses.data() + at, presses.size() - at);
        for (const modcalc::HistoryRow &row : modcalc::historyRows(shown)) {
            if (!heading) {
                heading = true;
                continue;
            }
            coded += std::to_string(row.pressId);
            coded += ' ';
            coded += row.text;
            coded += '\n';
        }
        return jsText(coded);
    });
}

// The press with this id: {key, fields: [the texts it read], firstLine, lines, summary,
// elsewhere}, where its lines are in the log (firstLine -1 when they have left it, and
// elsewhere says where they are); null when the history no longer has it.
val sessionPressAt(int id)
{
    return guarded([&] {
        const modcalc::Session &session = pageSession().session;
        const modcalc::Session::Press *press = session.findPress(id);
        if (!press)
            return val::null();
        long long firstLine = press->inLog ? 0 : -1;
        for (const modcalc::Session::Stretch &stretch : session.stretches()) {
            if (!press->inLog || stretch.pressId == id)
                break;
            firstLine += stretch.lines;
        }
        val fields = val::array();
        for (const modcalc::SessionField &field : press->record.press.fields)
            fields.call<void>("push", jsText(field.text));
        val result = val::object();
        result.set("key", jsText(press->record.press.key));
        result.set("fields", fields);
        result.set("firstLine", double(firstLine));
        result.set("lines", press->record.lineCount);
        result.set("summary", jsText(press->summary));
        result.set(
            "elsewhere", press->inLog ? val::null() : jsText(modcalc::pressElsewhereText(true)));
        return result;
    });
}

// "c": the log empties, and the text of the field it empties is kept for its undo.
val sessionClear(int field, std::uintptr_t text, std::size_t length)
{
    return guarded([&] {
        pageSession().session.clear({field, std::string(textAt(text, length))});
        return val::undefined();
    });
}

// Takes the last "c" back: {field, text}, the field it emptied (-1: none) and its text; null
// when there was none to take back.
val sessionUndoClear()
{
    return guarded([] {
        modcalc::Session::ClearedField field;
        if (pageSession().session.undoClear(&field) != modcalc::Session::Undo::Done)
            return val::null();
        val result = val::object();
        result.set("field", field.index);
        result.set("text", jsText(field.text));
        return result;
    });
}

val sessionCanUndoClear()
{
    return guarded([] { return val(pageSession().session.canUndoClear()); });
}

// The log's whole text, for a view that starts again (after a restore, "c" or its undo).
val sessionText()
{
    return guarded([] {
        std::string text;
        for (const modcalc::Session::Stretch &stretch : pageSession().session.stretches())
            text += stretch.text;
        return jsText(text);
    });
}

// The heading over each press the log holds: "<first line> <summary>\n" each, in order.
val sessionHeadings()
{
    return guarded([] {
        const modcalc::Session &session = pageSession().session;
        std::string coded;
        long long line = 0;
        for (const modcalc::Session::Stretch &stretch : session.stretches()) {
            if (stretch.pressId >= 0) {
                if (const modcalc::Session::Press *press = session.findPress(stretch.pressId)) {
                    coded += std::to_string(line);
                    coded += ' ';
                    coded += press->summary;
                    coded += '\n';
                }
            }
            line += stretch.lines;
        }
        return jsText(coded);
    });
}

// How many of the log's first lines an earlier session left (restored), for the view to dim.
val sessionEarlierLines()
{
    return guarded([] {
        long long lines = 0;
        for (const modcalc::Session::Stretch &stretch : pageSession().session.stretches()) {
            if (!stretch.earlier)
                break;
            lines += stretch.lines;
        }
        return val(double(lines));
    });
}

// The saved document titled with the date written at address.
val sessionDocument(std::uintptr_t date, std::size_t length)
{
    return guarded([&] { return jsText(pageSession().session.document(textAt(date, length))); });
}

// What a store keeps: the log's newest lines, as many as a restore takes back, with the records.
val sessionKeptText()
{
    return guarded(
        [] { return jsText(pageSession().session.keptText(modcalc::Session::keptLines)); });
}

// The session a store kept (what sessionTakeStored gave, or sessionKeptText), written at
// address, in the place of this one: its presses are an earlier session's, the log its newest
// lines, the history every press.
val sessionRestore(std::uintptr_t kept, std::size_t length)
{
    return guarded([&] {
        std::vector<modcalc::PressRecord> before;
        modcalc::SegmentedLog log
            = modcalc::readLog(textAt(kept, length), modcalc::Session::keptLines, &before);
        pageSession().session.restore(std::move(log), modcalc::localNow(), std::move(before));
        pageSession().store.pending.clear();
        return val::undefined();
    });
}

// What the session handed its store since the last call, in the journal's format, for the
// page's storage.
val sessionTakeStored()
{
    return guarded([] {
        std::string &pending = pageSession().store.pending;
        const val text = jsText(pending);
        pending.clear();
        return text;
    });
}

// The saved document, titled with the date written at address, of a kept session's whole text
// written right after it (the page's storage, as the window's save reads the journal).
val keptDocument(std::uintptr_t address, std::size_t dateLength, std::size_t keptLength)
{
    return guarded([&] {
        return jsText(modcalc::keptDocument(
            textAt(address + dateLength, keptLength), textAt(address, dateLength)));
    });
}

// The controls' names and descriptions, as the window names its own: [{id, name,
// description}].
val controlNames()
{
    return guarded([] {
        val list = val::array();
        for (const modcalc::ControlName &control : modcalc::controlNames()) {
            val entry = val::object();
            entry.set("id", jsText(control.id));
            entry.set("name", jsText(control.name));
            entry.set("description", jsText(control.description));
            list.call<void>("push", entry);
        }
        return list;
    });
}

// What a test of the module's memory reads: the size of its memory, the bytes malloc has handed
// out and not taken back, and where the stack is at a call from JavaScript.
val memory()
{
    return guarded([] {
        val result = val::object();
        result.set("heapBytes", double(emscripten_get_heap_size()));
        result.set("inUseBytes", double(mallinfo().uordblks));
        result.set("stackPointer", double(emscripten_stack_get_current()));
        return result;
    });
}

} // namespace

EMSCRIPTEN_BINDINGS(modcalc)
{
    emscripten::function("uncheckedPress", &press);
    emscripten::function("uncheckedExplain", &explain);
    emscripten::function("uncheckedAlgorithms", &algorithms);
    emscripten::function("uncheckedSessionPress", &sessionPress);
    emscripten::function("uncheckedSessionHistory", &sessionHistory);
    emscripten::function("uncheckedSessionPressAt", &sessionPressAt);
    emscripten::function("uncheckedSessionClear", &sessionClear);
    emscripten::function("uncheckedSessionUndoClear", &sessionUndoClear);
    emscripten::function("uncheckedSessionCanUndoClear", &sessionCanUndoClear);
    emscripten::function("uncheckedSessionText", &sessionText);
    emscripten::function("uncheckedSessionDocument", &sessionDocument);
    emscripten::function("uncheckedSessionKeptText", &sessionKeptText);
    emscripten::function("uncheckedSessionRestore", &sessionRestore);
    emscripten::function("uncheckedSessionTakeStored", &sessionTakeStored);
    emscripten::function("uncheckedKeptDocument", &keptDocument);
    emscripten::function("uncheckedControlNames", &controlNames);
    emscripten::function("uncheckedSessionEarlierLines", &sessionEarlierLines);
    emscripten::function("uncheckedSessionHeadings", &sessionHeadings);
    emscripten::function("uncheckedMemory", &memory);
}
