// SPDX-License-Identifier: GPL-3.0-or-later
#include "form.h"

#include "ui_mainwindow.h"

namespace form {

// Gathers the form's separately named widgets into arrays in which position carries the meaning:
// digit k at index k, input i + 1 and its caption at index i. The pointers are borrowed from the
// form, which must already be set up.
std::array<QPushButton *, 10> digitButtons(const Ui_MainWindow &ui)
{
    return {ui.pushButton_0, ui.pushButton_1, ui.pushButton_2, ui.pushButton_3, ui.pushButton_4,
        ui.pushButton_5, ui.pushButton_6, ui.pushButton_7, ui.pushButton_8, ui.pushButton_9};
}

std::array<QLineEdit *, 4> fields(const Ui_MainWindow &ui)
{
    return {ui.lineEdit_1, ui.lineEdit_2, ui.lineEdit_3, ui.lineEdit_4};
}

std::array<QLabel *, 4> captions(const Ui_MainWindow &ui)
{
    return {ui.label_1, ui.label_2, ui.label_3, ui.label_4};
}

} // namespace form
