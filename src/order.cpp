// SPDX-License-Identifier: GPL-3.0-or-later
// TEMPORARY-PLACEHOLDER: replaced by the real operations.
#include "mainwindow.h"
#include "calcerror.h"
// Each operation here throws CalculationStopped without reading its arguments or printing a trace,
// so compute() logs an "Error: " line in place of a result.
int MainWindow::calculateOrder(int, int, int) { throw CalculationStopped("not implemented yet"); }
int MainWindow::calculatePrimitivElement(int, int) { throw CalculationStopped("not implemented yet"); }
int MainWindow::orderAmongDivisors(int, int, int, const std::vector<uint32_t> &) { throw CalculationStopped("not implemented yet"); }
