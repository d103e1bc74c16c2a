// SPDX-License-Identifier: GPL-3.0-or-later
// The calculations and the session as a JavaScript module (emscripten's embind). What callers
// use is the checked interface that web/module.js puts around these functions (calc, press,
// algorithms, session, memory; see there). The functions here take only what that interface has
// checked, and none of them lets an exception out: a C++ exception or a JavaScript one crossing
// the binding skips the frees of the call's strings and leaves the stack pointer where the throw
// was, so that each one leaked and enough of them broke every later call. Where memory runs out
// they answer null.
#include <emscripten/bind.h>
#include <emscripten/heap.h>
#include <emscripten/stack.h>

#include <malloc.h>

#include <algorithm>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue.h"
#include "logreader.h"
#include "press.h"
#include "pressrecord.h"
#include "session.h"

namespace {

using emscripten::val;

// Text the module made, decoded by the browser straight out of the module's memory: returning a
// std::string would have embind look at every byte of a long trace in JavaScript first.
val jsText(std::string_view text)
{
    static const val decoder = val::global("TextDecoder").new_();
    return decoder.call<val>("decode",
        emscripten::typed_memory_view(
            text.size(), reinterpret_cast<const unsigned char *>(text.data())));
}

// How a press ended and its text in one string, "result:...", "error:...", "none:", or
// "failed:" and why (a key that is no algorithm's, memory run out): each property set on a
// JavaScript object from here is a call out of the module, which would cost a cheap press half
// its time again.
val endAndText(std::string_view end, std::string_view text)
{
    std::string coded;
    coded.reserve(end.size() + 1 + text.size());
    coded += end;
    coded += ':';
    coded += text;
    return jsText(coded);
}

// One press from an empty log, outside the session.
val press(const std::string &key, const std::string &field1, const std::string &field2,
    const std::string &field3, const std::string &field4)
{
    if (!modcalc::findAlgorithm(key))
        return jsText("failed:no algorithm");
    try {
        const modcalc::PressOutput output
            = modcalc::pressText(key, {field1, field2, field3, field4});
        return endAndText(modcalc::pressEndName(output.end), output.text);
    } catch (const std::exception &error) {
        return endAndText("failed", error.what());
    }
}

val algorithms()
{
    val list = val::array();
    for (const auto &algorithm : modcalc::catalogue()) {
        val captions = val::array();
        for (const auto &caption : algorithm.captions)
            captions.call<void>("push", std::string(caption));
        val entry = val::object();
        entry.set("key", std::string(algorithm.key));
        entry.set("captions", captions);
        entry.set("fieldsRead", algorithm.fieldsRead);
        entry.set("firstFieldPreset", std::string(algorithm.firstFieldPreset));
        list.call<void>("push", entry);
    }
    return list;
}

// --- the page's session --------------------------------------------------------------------

// The module's one session, as the page has one log, with what the last press did to it: the
// page does the same to its view of the log.
class PageSession final : public modcalc::Session::Observer
{
public:
    PageSession() { session.addObserver(this); }
    ~PageSession() override { session.removeObserver(this); }
    PageSession(const PageSession &) = delete;
    PageSession &operator=(const PageSession &) = delete;

    void startPress()
    {
        droppedLines = 0;
        droppedPresses = false;
        addedText = {};
        pressId = -1;
    }

    void added(std::string_view text, const modcalc::Session::Press *press) override
    {
        addedText = text;
        pressId = press ? press->id : -1;
    }
    void dropped(int lines, int lastPressId) override
    {
        droppedLines += lines;
        droppedPresses = droppedPresses || lastPressId >= 0;
    }
    void reset() override { }

    modcalc::Session session;
    long long droppedLines = 0;
    bool droppedPresses = false;
    std::string_view addedText; // the last text added, in the session's log
    int pressId = -1; // the press it was, or -1
};

PageSession &pageSession()
{
    static PageSession page;
    return page;
}

// A press into the session, as the window presses: the bound applied first, the lines printed,
// then the press's record. {text, end, droppedLines, droppedPresses, pressId}: its text, how it
// ended, how many of the log's oldest lines the bound dropped before it, whether presses went
// with them, and the press's id (-1 when it left no record). An algorithm without a calculation
// leaves the session as it is, as on the window. Null for a key that is no algorithm's, or when
// memory ran out.
val sessionPress(const std::string &key, const std::string &field1, const std::string &field2,
    const std::string &field3, const std::string &field4)
{
    const modcalc::Algorithm *algorithm = modcalc::findAlgorithm(key);
    if (!algorithm)
        return val::null();
    try {
        PageSession &page = pageSession();
        page.startPress();
        modcalc::PressEnd end = modcalc::PressEnd::NoCalculation;
        if (algorithm->hasCalculation())
            end = modcalc::pressInto(
                page.session, *algorithm, {field1, field2, field3, field4}, modcalc::localNow());
        val result = val::object();
        result.set("text", jsText(page.addedText));
        result.set("end", jsText(modcalc::pressEndName(end)));
        result.set("droppedLines", double(page.droppedLines));
        result.set("droppedPresses", page.droppedPresses);
        result.set("pressId", page.pressId);
        return result;
    } catch (const std::exception &) {
        return val::null();
    }
}

// The history's rows from the press with id `from` on (the ids count up), the first under its
// heading unless the press before it has the same: each row "<press id> <text>\n", a heading's
// id -1. One string, as for a press; no row's text has a line break.
val sessionHistory(int from)
{
    try {
        const std::vector<modcalc::Session::Press> &presses = pageSession().session.presses();
        const auto first = std::lower_bound(presses.begin(), presses.end(), from,
            [](const modcalc::Session::Press &press, int id) { return press.id < id; });
        std::string coded;
        bool heading = true;
        if (first != presses.begin() && first != presses.end())
            heading = modcalc::historyHeading(*(first - 1)) != modcalc::historyHeading(*first);
        const size_t at = size_t(first - presses.begin());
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
    } catch (const std::exception &) {
        return val::null();
    }
}

// The press with this id: {key, fields: [the texts it read], firstLine, lines}, where its lines
// are in the log; undefined when the log no longer holds it, null when memory ran out.
val sessionPressAt(int id)
{
    try {
        const modcalc::Session &session = pageSession().session;
        const modcalc::Session::Press *press = session.findPress(id);
        if (!press)
            return val::undefined();
        long long firstLine = 0;
        for (const modcalc::Session::Stretch &stretch : session.stretches()) {
            if (stretch.pressId == id)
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
        return result;
    } catch (const std::exception &) {
        return val::null();
    }
}

// "c": the log empties, and the text of the field it empties is kept for its undo.
val sessionClear(int field, const std::string &text)
{
    try {
        pageSession().session.clear({field, text});
        return val(true);
    } catch (const std::exception &) {
        return val::null();
    }
}

// Takes the last "c" back: {field, text}, the field it emptied (-1: none) and its text; false
// when there was none to take back.
val sessionUndoClear()
{
    try {
        modcalc::Session::ClearedField field;
        if (pageSession().session.undoClear(&field) != modcalc::Session::Undo::Done)
            return val(false);
        val result = val::object();
        result.set("field", field.index);
        result.set("text", jsText(field.text));
        return result;
    } catch (const std::exception &) {
        return val::null();
    }
}

bool sessionCanUndoClear()
{
    return pageSession().session.canUndoClear();
}

// The log's whole text, for a view that starts again (after a restore, "c" or its undo).
val sessionText()
{
    try {
        std::string text;
        for (const modcalc::Session::Stretch &stretch : pageSession().session.stretches())
            text += stretch.text;
        return jsText(text);
    } catch (const std::exception &) {
        return val::null();
    }
}

// The saved document titled with date.
val sessionDocument(const std::string &date)
{
    try {
        return jsText(pageSession().session.document(date));
    } catch (const std::exception &) {
        return val::null();
    }
}

// What a store keeps: the log's newest lines, as many as a restore takes back, with the records.
val sessionKeptText()
{
    try {
        return jsText(pageSession().session.keptText(modcalc::Session::keptLines));
    } catch (const std::exception &) {
        return val::null();
    }
}

// The session a store kept (sessionKeptText) in the place of this one: its presses are an
// earlier session's.
val sessionRestore(const std::string &kept)
{
    try {
        pageSession().session.restore(
            modcalc::readLog(kept, modcalc::Session::keptLines), modcalc::localNow());
        return val(true);
    } catch (const std::exception &) {
        return val::null();
    }
}

// What a test of the module's memory reads: the size of its memory, the bytes malloc has handed
// out and not taken back, and where the stack is at a call from JavaScript.
val memory()
{
    val result = val::object();
    result.set("heapBytes", double(emscripten_get_heap_size()));
    result.set("inUseBytes", double(mallinfo().uordblks));
    result.set("stackPointer", double(emscripten_stack_get_current()));
    return result;
}

} // namespace

EMSCRIPTEN_BINDINGS(modcalc)
{
    emscripten::function("uncheckedPress", &press);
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
    emscripten::function("memory", &memory);
}
