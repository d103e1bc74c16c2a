// SPDX-License-Identifier: GPL-3.0-or-later
// The calculations as a JavaScript module (emscripten's embind). What callers use is the checked
// interface that web/module.js puts around these functions (calc, press, algorithms,
// sessionDocument, pressSummary, memory; see there). The functions here take only what that
// interface has checked, and none of them lets an exception out: a C++ exception or a JavaScript
// one crossing the binding skips the frees of the call's strings and leaves the stack pointer
// where the throw was, so that each one leaked and enough of them broke every later call.
#include <emscripten/bind.h>
#include <emscripten/heap.h>
#include <emscripten/stack.h>

#include <malloc.h>

#include <exception>
#include <string>
#include <variant>
#include <vector>

#include "catalogue.h"
#include "press.h"
#include "sessiondocument.h"

namespace {

// The letter that leads a press's text from uncheckedPress: how it ended.
char endLetter(modcalc::PressEnd end)
{
    switch (end) {
    case modcalc::PressEnd::Result:
        return 'r';
    case modcalc::PressEnd::Error:
        return 'e';
    case modcalc::PressEnd::NoCalculation:
        break;
    }
    return 'n';
}

modcalc::PressEnd endFromName(const std::string &name)
{
    if (name == "error")
        return modcalc::PressEnd::Error;
    return name == "none" ? modcalc::PressEnd::NoCalculation : modcalc::PressEnd::Result;
}

// Text the module made, decoded by the browser straight out of the module's memory: returning a
// std::string would have embind look at every byte of a long trace in JavaScript first.
emscripten::val jsText(const std::string &text)
{
    static const emscripten::val decoder = emscripten::val::global("TextDecoder").new_();
    return decoder.call<emscripten::val>("decode",
        emscripten::typed_memory_view(
            text.size(), reinterpret_cast<const unsigned char *>(text.data())));
}

// One press from an empty log: its text after a letter for how it ended ("r" result, "e" error,
// "n" no calculation), or "f" and why it failed (a key that is no algorithm's, memory run out).
// One string, because each property set on a JavaScript object from here is a call out of the
// module, which would cost a cheap press half its time again.
emscripten::val press(const std::string &key, const std::string &field1, const std::string &field2,
    const std::string &field3, const std::string &field4)
{
    if (!modcalc::findAlgorithm(key))
        return jsText("fno algorithm");
    try {
        modcalc::PressOutput output = modcalc::pressText(key, {field1, field2, field3, field4});
        output.text.insert(output.text.begin(), endLetter(output.end));
        return jsText(output.text);
    } catch (const std::exception &error) {
        return jsText(std::string("f") + error.what());
    }
}

emscripten::val algorithms()
{
    emscripten::val list = emscripten::val::array();
    for (const auto &algorithm : modcalc::catalogue()) {
        emscripten::val captions = emscripten::val::array();
        for (const auto &caption : algorithm.captions)
            captions.call<void>("push", std::string(caption));
        emscripten::val entry = emscripten::val::object();
        entry.set("key", std::string(algorithm.key));
        entry.set("captions", captions);
        entry.set("fieldsRead", algorithm.fieldsRead);
        entry.set("firstFieldPreset", std::string(algorithm.firstFieldPreset));
        list.call<void>("push", entry);
    }
    return list;
}

// The entries of a session (sessiondocument.h) flattened into strings, each entry "text", lines
// or "press", time, key, end, lines, number of fields, then caption and text of each. module.js
// writes that list; anything else in it ends the reading (a well-formed list never has it).
std::vector<modcalc::SessionEntry> readEntries(const std::vector<std::string> &flat)
{
    std::vector<modcalc::SessionEntry> entries;
    size_t at = 0;
    while (at < flat.size()) {
        if (flat[at] == "text" && at + 2 <= flat.size()) {
            entries.push_back(modcalc::SessionText {flat[at + 1]});
            at += 2;
            continue;
        }
        if (flat[at] != "press" || at + 6 > flat.size())
            break;
        const std::string &count = flat[at + 5];
        const size_t fields
            = count.size() == 1 && count[0] >= '0' && count[0] <= '4' ? size_t(count[0] - '0') : 5;
        if (fields > 4 || at + 6 + 2 * fields > flat.size())
            break;
        modcalc::SessionPress press {
            flat[at + 1], flat[at + 2], {}, flat[at + 4], endFromName(flat[at + 3])};
        for (size_t i = 0; i < fields; ++i)
            press.fields.push_back({flat[at + 6 + 2 * i], flat[at + 7 + 2 * i]});
        entries.push_back(std::move(press));
        at += 6 + 2 * fields;
    }
    return entries;
}

// The saved session's text, or null when memory ran out.
emscripten::val sessionDocument(const std::string &date, const std::vector<std::string> &flat)
{
    try {
        return jsText(modcalc::sessionDocument(date, readEntries(flat)));
    } catch (const std::exception &) {
        return emscripten::val::null();
    }
}

// The one-line summary of the first entry, a press; null when it is none or memory ran out.
emscripten::val pressSummary(const std::vector<std::string> &flat)
{
    try {
        const std::vector<modcalc::SessionEntry> entries = readEntries(flat);
        if (entries.empty() || !std::holds_alternative<modcalc::SessionPress>(entries[0]))
            return emscripten::val::null();
        return jsText(modcalc::sessionPressSummary(std::get<modcalc::SessionPress>(entries[0])));
    } catch (const std::exception &) {
        return emscripten::val::null();
    }
}

// What a test of the module's memory reads: the size of its memory, the bytes malloc has handed
// out and not taken back, and where the stack is at a call from JavaScript.
emscripten::val memory()
{
    emscripten::val result = emscripten::val::object();
    result.set("heapBytes", double(emscripten_get_heap_size()));
    result.set("inUseBytes", double(mallinfo().uordblks));
    result.set("stackPointer", double(emscripten_stack_get_current()));
    return result;
}

} // namespace

EMSCRIPTEN_BINDINGS(modcalc)
{
    emscripten::register_vector<std::string>("StringList");
    emscripten::function("uncheckedPress", &press);
    emscripten::function("uncheckedAlgorithms", &algorithms);
    emscripten::function("uncheckedSessionDocument", &sessionDocument);
    emscripten::function("uncheckedPressSummary", &pressSummary);
    emscripten::function("memory", &memory);
}
