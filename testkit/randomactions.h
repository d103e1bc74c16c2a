// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one generator of random actions on a WindowMonkey and of the texts they key in, for the
// monkey test (choices from a seeded generator) and the fuzz target (choices from the input's
// bytes).

#include <QString>
#include <QStringList>

class WindowMonkey;

// Where the choices of a random session come from.
class Choices
{
public:
    virtual ~Choices() = default;
    virtual bool exhausted() = 0;
    virtual int inRange(int lowest, int highest) = 0; // both included
    virtual bool coin() = 0;
    // A short text of whatever characters the source has to offer.
    virtual QString anyText() = 0;
};

// How often each action is picked, relative to the others; a choice among them takes the
// members in this order.
struct ActionMix
{
    int pickMode = 1;
    int digit = 1;
    int forward = 1;
    int clear = 1;
    int calculate = 1;
    int intoField = 1;
    int intoLog = 1;
    int lastLogPosition = 0; // typing goes to a position up to this (clamped to the log's length)
};

// Pieces of field and log text that a hostile user would key in: signs, spaces, letters,
// numbers past the 32-bit range, digits of other scripts.
const QStringList &hostileTextPieces();

// One to three pieces: a hostile piece, a number of up to 24 digits (perhaps signed), or any text.
QString randomText(Choices &choices);

// What a keyboard can type into the log: printable characters of the basic plane and line
// breaks (a surrogate half or a control character is no key press).
QString typeable(const QString &text);

// One action, picked by the mix, on the monkey; its checks run as it happens.
void randomAction(WindowMonkey &monkey, Choices &choices, const ActionMix &mix);
