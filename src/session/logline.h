// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the log counts as text, shared by the journal's reader and the press records.

#include <cstddef>
#include <string_view>

// The bytes of the character at text[i] when it is text the log can show: UTF-8 (no overlong
// forms, no surrogates, nothing past U+10FFFF) and no control character other than the tab;
// 0 when it is not.
std::size_t textCharLength(std::string_view text, std::size_t i);

// Whether every character of the line is text the log can show.
bool isTextLine(std::string_view line);
