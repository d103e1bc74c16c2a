// SPDX-License-Identifier: GPL-3.0-or-later
#include "testenvironment.h"

#include <QByteArray>
#include <QString>

// Gives suites a seed that can be replayed and a way to run the built program, whose path and
// emulator command are macros fixed at compile time.
bool seedFromEnvironment(quint64 &seed)
{
    const QByteArray fromEnvironment = qgetenv("MODCALC_SEED");
    // An empty variable counts as unset: the caller's seed stays and is logged.
    if (!fromEnvironment.isEmpty()) {
        bool ok = false;
        const quint64 given = fromEnvironment.toULongLong(&ok);
        if (!ok)
            return false;
        seed = given;
    }
    qInfo("seed %llu (replay with MODCALC_SEED=%llu)", seed, seed);
    return true;
}

bool canStartModcalc()
{
    // MODCALC_EMULATOR is the build's emulator command; empty in a native build.
    return QByteArray(MODCALC_EMULATOR).isEmpty();
}

void startModcalc(QProcess &program, const QStringList &arguments)
{
    program.start(modcalcBinary(), arguments);
}

QString modcalcBinary()
{
    return QStringLiteral(MODCALC_BINARY);
}
