// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The names of the journal's generations in the state folder, and moving them as a whole. A file
// that goes on where the next older one stopped starts with the line continuesLine, so that the
// chain moves with the file in one rename; journals of older versions say so with a marker file
// beside it (".continues"), which goes with its file wherever it moves. For the journal's own
// sources.

#include <QByteArray>

namespace journalgenerations {

// log.txt is generation 0, log.K.txt generation K.
QByteArray generationName(int generation);
// Says that the generation goes on where the next older one stopped (older journals).
QByteArray markerName(int generation);
// The next log.txt, made whole before a rotation moves anything, and renamed to log.txt last.
constexpr char nextName[] = "log.txt.new";
// The first line of a file that goes on with the session of the next older one. Like a record,
// no log shows it.
constexpr char continuesLine[] = "\x1e"
                                 "continues\n";
// Whether the generation goes on where the next older one stopped.
bool continuesAt(int folder, int generation);
// Whether the file starts with continuesLine.
bool startsWithContinues(int fd);
constexpr qint64 continuesBytes = qint64(sizeof continuesLine - 1);
// The number of generations: log.1.txt, log.2.txt, ... without a gap.
int generationCount(int folder);

// Renames generation from to generation to, its marker with it: a file that had no marker has
// none at its new number either. False, with errno set and nothing changed, when the file cannot
// be renamed.
bool moveGeneration(int folder, int from, int to);
// Removes the generation's file and its marker.
void removeGeneration(int folder, int generation);
// Closes a gap in the numbers that an interrupted rotation or undo left (log.K.txt missing while
// log.K+1.txt is there): every generation above it one number down, which takes a rotation back
// and completes an undo. False, with errno set, when a rename fails.
bool closeGap(int folder, int gap);
// The first number from 1 up that no file has while the next one has (0: none).
int gapAt(int folder);

} // namespace journalgenerations
