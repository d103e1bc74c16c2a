// SPDX-License-Identifier: GPL-3.0-or-later
// TEMPORARY-PLACEHOLDER: replaced by the real operations.
#include "mainwindow.h"
#include "calcerror.h"
int64_t MainWindow::calculateRSACrypt(int, int, int) { throw CalculationStopped("not implemented yet"); }
int64_t MainWindow::calculateRSASign(int, int, int, int) { throw CalculationStopped("not implemented yet"); }
int64_t MainWindow::calculateRSADecrypt(int, int, int, int) { throw CalculationStopped("not implemented yet"); }
