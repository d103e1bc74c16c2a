// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How the four input fields are drawn. Only the active field is enabled (the keypad writes into
// it alone), yet the others hold numbers the calculation reads: they keep readable text on a
// grey ground, and the active field stands out from them. Every colour comes from the window's
// palette (its Text and Base), light or dark, each text at 4.5:1 or better on its ground.

#include <QColor>
#include <QPalette>

namespace fieldlook {

// WCAG's contrast ratio of two colours, from 1 (equal) to 21 (black on white).
double contrast(const QColor &a, const QColor &b);

// The palette of an input field, made from the window's palette.
QPalette palette(const QPalette &window);

} // namespace fieldlook
