// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a screen reader says for each control of the face, and what its tooltip says on the
// desktop (the device has no pointer to hover with, so it gets no tooltips).

#include <string_view>

class QString;
class QWidget;
class Ui_MainWindow;

namespace accessibility {

enum class Tooltips { Shown, None };

// Gives the widget its accessible name and description, and the description as its tooltip when
// tooltips are shown.
void describe(QWidget *widget, const QString &name, const QString &description, Tooltips tooltips);

// Names and describes the widget as the session's table (accessiblenames.h) has the control
// with this id.
void describeNamed(QWidget *widget, std::string_view id, Tooltips tooltips);

// Names and describes the buttons whose texts say little ("c", ">", "n", "q") and the digits.
void describeControls(Ui_MainWindow &ui, Tooltips tooltips);

// Names the calculate button after the algorithm it runs and each field after its caption.
void describeAlgorithm(Ui_MainWindow &ui, const QString &key, Tooltips tooltips);

} // namespace accessibility
