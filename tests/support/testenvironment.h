// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the suites take from the place they run in: the seed a failure asks to replay, and the
// built program, started the way this build's own suites are started.

#include <QProcess>
#include <QStringList>
#include <QtGlobal>

// Sets seed from MODCALC_SEED when that is set and logs the seed in use, so that a reported
// failure can be replayed. False when MODCALC_SEED is set but is no unsigned integer.
bool seedFromEnvironment(quint64 &seed);

// Whether a suite can start the modcalc program of this build. Not in a cross-build, whose suites
// run in an emulator: qemu-user refuses the clone() with a pidfd that Qt 5.15 starts processes
// with. scripts/test.sh runs the cross-built program on the differential cases instead and
// compares its lines with the PC build's.
bool canStartModcalc();

// Starts the modcalc program of this build with the given arguments.
void startModcalc(QProcess &program, const QStringList &arguments);
// The path of that program.
QString modcalcBinary();
