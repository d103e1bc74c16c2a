// SPDX-License-Identifier: GPL-3.0-or-later
#include "fieldlook.h"

#include <algorithm>
#include <cmath>

namespace fieldlook {

namespace {

double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &colour)
{
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
        + 0.0722 * linear(colour.blueF());
}

} // namespace

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette palette(const QPalette &window)
{
    QPalette field = window;
    // The fields the keypad does not write into: dark grey on light grey.
    field.setColor(QPalette::Disabled, QPalette::Text, QColor(0x33, 0x33, 0x33));
    field.setColor(QPalette::Disabled, QPalette::Base, QColor(0xe4, 0xe4, 0xe4));
    // The active one: black on white.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        field.setColor(group, QPalette::Text, Qt::black);
        field.setColor(group, QPalette::Base, Qt::white);
    }
    return field;
}

} // namespace fieldlook
