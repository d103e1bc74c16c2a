// SPDX-License-Identifier: GPL-3.0-or-later
// TEMPORARY-PLACEHOLDER: replaced by the real operations.
#include "mainwindow.h"
#include "calcerror.h"
int MainWindow::calculatePocklington(int, int) { throw CalculationStopped("not implemented yet"); }
int MainWindow::PocklingtonFirstTest(int, int) { throw CalculationStopped("not implemented yet"); }
int MainWindow::PocklingtonSecondTest(int, int) { throw CalculationStopped("not implemented yet"); }
int MainWindow::PocklingtonThirdTest(int, int) { throw CalculationStopped("not implemented yet"); }
