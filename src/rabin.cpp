// SPDX-License-Identifier: GPL-3.0-or-later
// TEMPORARY-PLACEHOLDER: replaced by the real operations.
#include "mainwindow.h"
#include "calcerror.h"
int MainWindow::calculateRabinCrypt(int, int) { throw CalculationStopped("not implemented yet"); }
int MainWindow::isMirrored(int) { throw CalculationStopped("not implemented yet"); }
int MainWindow::halfNumber(int) { throw CalculationStopped("not implemented yet"); }
int MainWindow::calculateRabinDeCrypt(int, int, int) { throw CalculationStopped("not implemented yet"); }
