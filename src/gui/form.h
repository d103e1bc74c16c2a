// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The form's widgets by kind (mainwindow.ui names them one by one): the one place that lists
// them, for the window's wiring, the accessible names and the faces.

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class Ui_MainWindow;

namespace form {

// The digit buttons, index k typing k.
std::array<QPushButton *, 10> digitButtons(const Ui_MainWindow &ui);
// Input fields 1 to 4, and the captions under them.
std::array<QLineEdit *, 4> fields(const Ui_MainWindow &ui);
std::array<QLabel *, 4> captions(const Ui_MainWindow &ui);

} // namespace form
