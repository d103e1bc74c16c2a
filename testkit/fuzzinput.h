// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How fuzz_window turns its bytes into actions on the window; shared with the test that replays
// every input of fuzz/corpus.

#include <QString>

#include "randomactions.h"

#include <cstddef>
#include <cstdint>

class WindowMonkey;

namespace fuzzinput {

// Enough actions for a few calculations with keyed-in fields, few enough that one input stays
// cheap; a lower trace bound keeps a runaway calculation from costing a second of every run
// (the full bound is covered by the window tests).
inline constexpr int maxActions = 32;
inline constexpr int traceLines = 100;

// How often each action is picked from the input's bytes: one slot of eight for each action, two
// for digits; typing may aim far beyond the log's end. fuzz/make_corpus.py encodes its seeds
// with these numbers, read from here.
inline constexpr ActionMix actionMix {1, 2, 1, 1, 1, 1, 1, 1 << 20};

// Runs the actions the bytes encode from a reset window; returns the first broken invariant, or
// an empty string.
QString run(WindowMonkey &monkey, const uint8_t *data, size_t size);

} // namespace fuzzinput
