// SPDX-License-Identifier: GPL-3.0-or-later
#include "randomactions.h"

#include "catalogue.h"
#include "windowmonkey.h"

// Turns a stream of choices into actions on the window and the texts they need. randomAction()
// picks an action by weight, draws its argument from the same source and hands it to the monkey;
// texts come from randomText(), and those for the log pass through typeable() as well. The order
// and ranges of the draws, and the order of the pieces here, decide what a given seed or input
// replays, so changing them changes the sessions that stored inputs stand for.
const QStringList &hostileTextPieces()
{
    static const QStringList pieces = {
        QStringLiteral("0"), QStringLiteral("7"), QStringLiteral("12"), QStringLiteral("65537"),
        QStringLiteral("-"), QStringLiteral("+"), QStringLiteral(" "), QStringLiteral("-1"),
        QStringLiteral("2147483647"), QStringLiteral("2147483648"), QStringLiteral("-2147483648"),
        QStringLiteral("-2147483649"), QStringLiteral("99999999999999999999999"),
        QStringLiteral("abc"), QStringLiteral("x"), QStringLiteral("0x1F"), QStringLiteral("1e5"),
        QStringLiteral("3.5"), QStringLiteral("\t"), QStringLiteral("<b>&amp;"),
        QString::fromUtf8("\xd9\xa3\xd9\xa7"), // Arabic-Indic digits
        QString::fromUtf8("\xef\xbc\x91\xef\xbc\x92"), // full-width digits
        QString::fromUtf8("\xe0\xa4\xa8\xe0\xa4\xae"), // Devanagari
        QString::fromUtf8("\xce\xa9\xce\xbc"), // Greek
        QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac"), // CJK
        QString::fromUtf8("\xc2\xa0"), // no-break space
        QString::fromUtf8("\xf0\x9f\x94\x91"), // outside the BMP
    };
    return pieces;
}

QString randomText(Choices &choices)
{
    QString text;
    const int pieces = choices.inRange(1, 3);
    for (int i = 0; i < pieces; ++i) {
        // Pieces are joined with nothing between them, so "-" and then "12" reads as one number,
        // "-12".
        switch (choices.inRange(0, 2)) {
        case 0: {
            const QStringList &known = hostileTextPieces();
            text += known.at(choices.inRange(0, int(known.size()) - 1));
            break;
        }
        case 1:
            if (choices.coin())
                text += QLatin1Char('-');
            for (int digits = choices.inRange(1, 24); digits > 0; --digits)
                text += QChar(u'0' + choices.inRange(0, 9));
            break;
        default:
            text += choices.anyText();
            break;
        }
    }
    return text;
}

QString typeable(const QString &text)
{
    // Characters that cannot be typed are dropped, not replaced, so a text of tabs alone comes out
    // empty.
    QString keys;
    for (QChar c : text)
        if (c == QLatin1Char('\n') || c.isPrint()) // false for surrogate halves too
            keys += c;
    return keys;
}

void randomAction(WindowMonkey &monkey, Choices &choices, const ActionMix &mix)
{
    int pick = choices.inRange(0,
        mix.pickMode + mix.digit + mix.forward + mix.clear + mix.calculate + mix.intoField
            + mix.intoLog - 1);
    // Whether the pick falls into the next action's share, taking that share off otherwise.
    const auto takes = [&pick](int share) {
        // Shares of 1, 2, 1 and 1 with a pick of 4: the pick falls to 3, 1 and 0, and the fourth
        // share takes it. A share of 0 is never taken.
        if (pick < share)
            return true;
        pick -= share;
        return false;
    };
    if (takes(mix.pickMode)) {
        // The highest count goes once round the catalogue, back to the algorithm it started from.
        monkey.pickMode(choices.inRange(1, int(modcalc::catalogue().size())));
    } else if (takes(mix.digit)) {
        monkey.pressDigit(choices.inRange(0, 9));
    } else if (takes(mix.forward)) {
        monkey.pressForward();
    } else if (takes(mix.clear)) {
        monkey.pressClear();
    } else if (takes(mix.calculate)) {
        monkey.pressCalculate();
    } else if (takes(mix.intoField)) {
        monkey.putIntoField(randomText(choices));
    } else {
        // Drawn in a statement of its own, because C++ does not fix the order in which a call's
        // arguments are evaluated and the text draws from the same choices.
        const int position = choices.inRange(0, mix.lastLogPosition);
        monkey.typeIntoLog(position, typeable(randomText(choices)));
    }
}
