// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzzinput.h"

#include <fuzzer/FuzzedDataProvider.h>

#include "randomactions.h"
#include "windowmonkey.h"

namespace {

// Whole numbers from the end of the input, texts from its front.
class FuzzedChoices : public Choices
{
public:
    FuzzedChoices(const uint8_t *data, size_t size)
        : m_in(data, size)
    {
    }
    bool exhausted() override { return m_in.remaining_bytes() == 0; }
    int inRange(int lowest, int highest) override
    {
        return m_in.ConsumeIntegralInRange(lowest, highest);
    }
    bool coin() override { return m_in.ConsumeBool(); }
    // Raw bytes read as UTF-8, whatever they decode to.
    QString anyText() override { return QString::fromStdString(m_in.ConsumeRandomLengthString(8)); }

private:
    FuzzedDataProvider m_in;
};

} // namespace

QString fuzzinput::run(WindowMonkey &monkey, const uint8_t *data, size_t size)
{
    FuzzedChoices choices(data, size);
    monkey.reset();
    for (int step = 0; step < maxActions && !choices.exhausted(); ++step) {
        randomAction(monkey, choices, actionMix);
        if (!monkey.violation().isEmpty())
            break;
    }
    return monkey.violation();
}
