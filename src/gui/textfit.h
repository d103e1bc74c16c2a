// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Texts that must be read whole on a small face: a caption under a field, the algorithm's key
// on the calculate button. A text keeps its words and its widget keeps its place and size;
// when the text would not fit in the part of the widget that shows it, the widget draws it in
// a smaller font instead. Nothing is clipped and nothing is elided.

class QString;
class QWidget;

namespace textfit {

// The smallest font tried, in points; a text that needs less is drawn at this size.
inline constexpr double smallestPointSize = 5.0;

// The width, in pixels, that text can take in widget without leaving the part of it that lies
// inside its top-level face (the widget's parent): a label's contents, a button's contents with
// the text centred on the button.
int visibleTextWidth(const QWidget *widget);

// Gives widget its parent's font when text fits in it, else the largest smaller font in which it
// fits (in steps of half a point, down to smallestPointSize).
void fit(QWidget *widget, const QString &text);

} // namespace textfit
