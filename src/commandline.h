// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// modcalc --calc ALGORITHM [F1 [F2 [F3 [F4]]]] presses calculate once without a window and
// prints the lines the log would receive; modcalc --calc - reads one press per line from
// standard input. Only Qt Core is needed: no display, no platform plugin.

#include <QCommandLineOption>
#include <QStringList>

#include <iosfwd>

namespace commandline {

// Exit statuses.
inline constexpr int exitResult = 0; // result line (or an algorithm without calculation)
inline constexpr int exitError = 1; // an "Error: ..." line
inline constexpr int exitUsage = 2; // unknown algorithm, bad option or bad input line

// --no-journal: the window keeps no journal of its log (for exams or kiosks). Listed by --help
// and accepted beside --calc, which never keeps one.
QCommandLineOption noJournalOption();

// --device: the device's frameless 320x240 face on any platform (the desktop platforms get a
// scaling window without it). Listed by --help like --no-journal.
QCommandLineOption deviceOption();

// Whether the arguments ask for the command line (--calc, --help, --version) rather than the
// window; read before any application object exists, since the window needs a display.
bool requested(int argc, const char *const *argv);

// Runs the command line on the arguments (the program name first, as
// QCoreApplication::arguments() gives them) and returns the exit status. Needs a
// QCoreApplication for the usage text.
int run(const QStringList &arguments, std::istream &in, std::ostream &out, std::ostream &err);

} // namespace commandline
