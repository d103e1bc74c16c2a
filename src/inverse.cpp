// SPDX-License-Identifier: GPL-3.0-or-later
// TEMPORARY-PLACEHOLDER: replaced by the real operations.
#include "mainwindow.h"
#include "calcerror.h"
int MainWindow::calculateInverse(int, int) { throw CalculationStopped("not implemented yet"); }
