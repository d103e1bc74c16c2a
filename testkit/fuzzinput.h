// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How fuzz_window turns its bytes into actions on the window; shared with the test that replays
// every input of fuzz/corpus.

#include <QString>

#include <cstddef>
#include <cstdint>

class WindowMonkey;

namespace fuzzinput {

// Enough actions for a few calculations with keyed-in fields, few enough that one input stays
// cheap; a lower trace bound keeps a runaway calculation from costing a second of every run
// (the full bound is covered by the window tests).
inline constexpr int maxActions = 32;
inline constexpr int traceLines = 100;

// Runs the actions the bytes encode from a reset window; returns the first broken invariant, or
// an empty string.
QString run(WindowMonkey &monkey, const uint8_t *data, size_t size);

} // namespace fuzzinput
