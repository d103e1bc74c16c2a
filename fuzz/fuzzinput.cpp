// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzzinput.h"

#include <QStringList>

#include <fuzzer/FuzzedDataProvider.h>

#include "windowmonkey.h"

namespace {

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

QString fuzzinput::run(WindowMonkey &monkey, const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    monkey.reset();
    for (int step = 0; step < maxActions && in.remaining_bytes() > 0; ++step) {
        switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0:
            monkey.pickMode(in.ConsumeIntegralInRange(1, 13));
            break;
        case 1:
        case 2:
            monkey.pressDigit(in.ConsumeIntegralInRange(0, 9));
            break;
        case 3:
            monkey.pressForward();
            break;
        case 4:
            monkey.pressClear();
            break;
        case 5:
            monkey.pressCalculate();
            break;
        case 6:
            monkey.putIntoField(textFrom(in));
            break;
        default: {
            const int position = in.ConsumeIntegralInRange(0, 1 << 20);
            monkey.typeIntoLog(position, typeable(textFrom(in)));
            break;
        }
        }
        if (!monkey.violation().isEmpty())
            break;
    }
    return monkey.violation();
}
