// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the input's bytes become a short sequence of actions on one real window
// (offscreen platform), and after each action WindowMonkey checks what must hold whatever the
// inputs: which field is enabled, captions and button text, how fields and the log may change,
// how a calculation ends. A broken invariant aborts with its description; AddressSanitizer and
// UndefinedBehaviorSanitizer report the rest.
//
//   cmake --preset fuzz && cmake --build --preset fuzz
//   fuzz/run.sh SECONDS [CORPUS_DIR]
#include <QApplication>
#include <QString>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>

#include "mainwindow.h"
#include "windowmonkey.h"

namespace {

// Enough actions for a few calculations with keyed-in fields, few enough that one input stays
// cheap; a lower trace bound keeps a runaway calculation from costing a second of every run
// (the full bound is covered by the window tests).
constexpr int maxActions = 32;
constexpr int fuzzTraceLines = 100;

MainWindow *window = nullptr;
WindowMonkey *monkey = nullptr;

QString textFrom(FuzzedDataProvider &in)
{
    QString text;
    const int pieces = in.ConsumeIntegralInRange(1, 3);
    for (int i = 0; i < pieces; ++i) {
        switch (in.ConsumeIntegralInRange(0, 2)) {
        case 0: {
            const QStringList &known = WindowMonkey::textPieces();
            text += known.at(in.ConsumeIntegralInRange<qsizetype>(0, known.size() - 1));
            break;
        }
        case 1: // a number of any length, perhaps signed
            text += QString::fromLatin1(in.ConsumeBool() ? "-" : "");
            for (int digits = in.ConsumeIntegralInRange(1, 24); digits > 0; --digits)
                text += QChar(u'0' + in.ConsumeIntegralInRange(0, 9));
            break;
        default: // raw bytes read as UTF-8, whatever they decode to
            text += QString::fromStdString(in.ConsumeRandomLengthString(8));
            break;
        }
    }
    return text;
}

// What a keyboard can type into the log: printable characters of the basic plane and line
// breaks (a lone surrogate or a control character is no key press).
QString typeable(const QString &text)
{
    QString keys;
    for (QChar c : text)
        if (c == QLatin1Char('\n') || (c.isPrint() && !c.isSurrogate()))
            keys += c;
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: at exit Qt's own globals are already gone, and the window lives as long
    // as the process.
    new QApplication(*argc, *argv);
    window = new MainWindow(nullptr);
    window->setTraceLineLimit(fuzzTraceLines);
    window->show();
    monkey = new WindowMonkey(*window);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    monkey->reset();
    for (int step = 0; step < maxActions && in.remaining_bytes() > 0; ++step) {
        switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0:
            monkey->pickMode(in.ConsumeIntegralInRange(1, 13));
            break;
        case 1:
        case 2:
            monkey->pressDigit(in.ConsumeIntegralInRange(0, 9));
            break;
        case 3:
            monkey->pressForward();
            break;
        case 4:
            monkey->pressClear();
            break;
        case 5:
            monkey->pressCalculate();
            break;
        case 6:
            monkey->putIntoField(textFrom(in));
            break;
        default: {
            const int position = in.ConsumeIntegralInRange(0, 1 << 20);
            monkey->typeIntoLog(position, typeable(textFrom(in)));
            break;
        }
        }
        if (!monkey->violation().isEmpty()) {
            std::fprintf(stderr, "invariant broken %s\n", qPrintable(monkey->violation()));
            std::abort();
        }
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
