// SPDX-License-Identifier: GPL-3.0-or-later
// The calculations as a JavaScript module (emscripten's embind): createModcalc() resolves to an
// object with
//   calc(key, f1, f2, f3, f4)  the text the window's log receives for one press of calculate in
//                              the algorithm `key` with those four field texts, from an empty log
//                              (throws an Error for a key that is no algorithm's);
//   algorithms()               [{key, captions: [four texts], firstFieldPreset}, ...] in the order
//                              the next-algorithm button steps through them (firstFieldPreset: what
//                              selecting it writes into field 1, or "").
#include <emscripten/bind.h>

#include <string>

#include "catalogue.h"
#include "press.h"

namespace {

emscripten::val calc(const std::string &key, const std::string &field1, const std::string &field2,
    const std::string &field3, const std::string &field4)
{
    if (!modcalc::findAlgorithm(key))
        emscripten::val::global("Error").new_("no algorithm " + key).throw_();
    const std::string text = modcalc::pressText(key, {field1, field2, field3, field4}).text;
    // The browser's own decoder reads the text straight out of the module's memory; returning a
    // std::string would have embind look at every byte of a long trace in JavaScript first.
    static const emscripten::val decoder = emscripten::val::global("TextDecoder").new_();
    return decoder.call<emscripten::val>("decode",
        emscripten::typed_memory_view(
            text.size(), reinterpret_cast<const unsigned char *>(text.data())));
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
        entry.set("firstFieldPreset", std::string(algorithm.firstFieldPreset));
        list.call<void>("push", entry);
    }
    return list;
}

} // namespace

EMSCRIPTEN_BINDINGS(modcalc)
{
    emscripten::function("calc", &calc);
    emscripten::function("algorithms", &algorithms);
}
