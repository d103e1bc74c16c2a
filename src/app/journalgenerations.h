// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The names of the journal's generations in the state folder, and moving them as a whole: a
// generation's file goes nowhere without its ".continues" marker. For the journal's own sources.

#include <QByteArray>

namespace journalgenerations {

// log.txt is generation 0, log.K.txt generation K.
QByteArray generationName(int generation);
// Says that the generation goes on where the next older one stopped.
QByteArray markerName(int generation);
// The number of generations: log.1.txt, log.2.txt, ... without a gap.
int generationCount(int folder);

// Renames generation from to generation to, its marker with it: a file that had no marker has
// none at its new number either. False, with errno set and nothing changed, when the file cannot
// be renamed.
bool moveGeneration(int folder, int from, int to);
// Removes the generation's file and its marker.
void removeGeneration(int folder, int generation);

} // namespace journalgenerations
