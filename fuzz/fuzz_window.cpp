// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the input's bytes become a short sequence of actions on one real window
// (offscreen platform, shown), and after each action WindowMonkey checks what must hold whatever
// the inputs: which field is enabled, captions and button text, how fields and the log may
// change, how a calculation ends. A broken invariant aborts with its description;
// AddressSanitizer and UndefinedBehaviorSanitizer report the rest.
//
//   fuzz/run.sh SECONDS [CORPUS_DIR]
#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

#include "fuzzinput.h"
#include "mainwindow.h"
#include "temporaryhome.h"
#include "windowmonkey.h"

namespace {
WindowMonkey *monkey = nullptr;
TemporaryHome *home = nullptr; // held here, so that the leak check counts it as in use
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: at exit Qt's own globals are already gone, and the window lives as long
    // as the process.
    new QApplication(*argc, *argv);
    // The journal would only add disk writes to every input (and a sync to every "c"); the
    // window stays out of the real home all the same.
    home = new TemporaryHome;
    auto *window = new MainWindow(nullptr, MainWindow::Journaling::Off);
    window->setTraceLineLimit(fuzzinput::traceLines);
    window->show();
    monkey = new WindowMonkey(*window);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString violation = fuzzinput::run(*monkey, data, size);
    if (!violation.isEmpty()) {
        std::fprintf(stderr, "invariant broken %s\n", qPrintable(violation));
        std::abort();
    }
    // Layout steps and painting of the shown window; painting costs more than all the actions,
    // so it happens for one input in 64.
    static unsigned inputs = 0;
    if (++inputs % 64 == 0)
        QApplication::processEvents();
    if (qEnvironmentVariableIsSet("MODCALC_FUZZ_PRINT")) // what an input did, when reproducing
        std::fprintf(stderr, "fields: %s\nlog:\n%s\n", qPrintable(monkey->fieldTexts().join(u'|')),
            qPrintable(monkey->logText()));
    // Emptied again so that what the input allocated is freed by its end: libFuzzer takes more
    // allocations than frees in one run for a leak and then scans the whole heap.
    monkey->reset();
    return 0;
}
