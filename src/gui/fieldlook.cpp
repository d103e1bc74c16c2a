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

// a moved towards b by t (0: a, 1: b).
QColor mixed(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t,
        a.greenF() + (b.greenF() - a.greenF()) * t, a.blueF() + (b.blueF() - a.blueF()) * t);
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
    // The active field: the palette's own text on its own ground, light or dark; a pair that
    // reads worse than 4.5:1 gives way to black on white or white on black.
    QColor text = window.color(QPalette::Active, QPalette::Text);
    QColor base = window.color(QPalette::Active, QPalette::Base);
    if (contrast(text, base) < 4.5) {
        const bool dark = base.lightnessF() < 0.5;
        text = dark ? QColor(Qt::white) : QColor(Qt::black);
        base = dark ? QColor(Qt::black) : QColor(Qt::white);
    }
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        field.setColor(group, QPalette::Text, text);
        field.setColor(group, QPalette::Base, base);
    }
    // The fields the keypad does not write into: a ground moved a tenth of the way towards the
    // text, the text a fifth of the way towards the ground (black on white gives the hand-held's
    // dark grey on light grey, #333333 on #e4e4e4), the text moved back should a palette's pair
    // read worse than 4.5:1 so.
    const QColor grey = mixed(base, text, 27.0 / 255);
    QColor greyText = mixed(text, base, 51.0 / 255);
    for (int step = 1; step <= 20 && contrast(greyText, grey) < 4.5; ++step)
        greyText = mixed(greyText, text, 0.25);
    field.setColor(QPalette::Disabled, QPalette::Text, greyText);
    field.setColor(QPalette::Disabled, QPalette::Base, grey);
    return field;
}

} // namespace fieldlook
