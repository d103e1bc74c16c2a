// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's own output in docs/guide.md. The prose around it is written by hand; what the
// window prints stands in marked regions that only the program fills in:
//
//   <!-- example inverse: 7 40 | picture from line 1 -->
//   ... what was keyed in, the log it printed and the picture of the window ...
//   <!-- end of example -->
//
//   <!-- log inverse: 11 3 -->
//   ... what was keyed in and the log it printed, without a picture ...
//   <!-- end of log -->
//
// An example's picture shows the log as the window leaves it (scrolled to its end), or, with
// "| picture from line N", scrolled so that its line N is the top one.
//
// scripts/guide.sh rewrites every region from the real window (and saves the pictures);
// tst_guide fails when a region differs from what the window prints today.
//
// The table of error lines is written by hand between "<!-- error table -->" and
// "<!-- end of error table -->": each row starts with the line in a code span and names, in
// code spans such as `RabinDecrypt: 2 7 11`, inputs that print it; tst_guide keys every one in.
// The table of decisions at the edges, between "<!-- decisions table -->" and
// "<!-- end of decisions table -->", is written and checked the same way, and so are the other
// tables named in guideTables() below (checks, lines with two meanings, steps, answers).

#include <QList>
#include <QString>
#include <QStringList>

struct GuideExample
{
    QString key; // the algorithm, as the calculate button shows it
    QStringList fields; // the texts keyed into fields 1, 2, ... (the rest stay empty)
    qsizetype begin = 0; // the region between the two markers, in the guide's text
    qsizetype end = 0;
    bool withPicture = true; // an example (true) or a log alone (false)
    QString picture; // the file name inside docs/, for an example
    int pictureTopLine = 0; // the log line at the top of the picture; 0: the end is in view
};

// The examples and logs in the order they stand in the guide. A marker that cannot be read, or
// an opening marker without its end, goes into errors. The first example of an algorithm has the
// picture guide-<key>.png, a later one guide-<key>-2.png and so on.
QList<GuideExample> findGuideExamples(const QString &guide, QStringList *errors);

// What the window shows after an example was keyed in on its own buttons and calculated.
struct ExampleRun
{
    QStringList captions; // of the four fields
    QString log;
    bool pictureSaved = false;
};

// Runs the example in a new window, pressing its buttons as a user would: "n" until the
// calculate button shows the key, then per field "c" and the digits (">" before fields 2 to 4),
// then calculate. When picturePath is not empty, scrolls the log as the example asks and saves
// the window as it then looks (PNG).
ExampleRun runGuideExample(const GuideExample &example, const QString &picturePath = QString());

// The file name, inside docs/, of an example's picture.
QString guidePictureName(const GuideExample &example);

// The text of a region: what was keyed in under which caption and the whole log in a code block,
// for an example with its picture under it (plain Markdown, no HTML).
QString guideRegion(const GuideExample &example, const ExampleRun &run);

// One row of the error table: the line, and the inputs (key and fields, no region) said to
// print it.
struct GuideErrorRow
{
    QString line;
    QList<GuideExample> inputs;
};

// A hand-written table whose rows name a line and the inputs that print it, and how the line is
// found in the log: as its last line, or at the end of it (a line with two meanings may follow
// the inverse's gcd text on the same line).
struct GuideTable
{
    const char *name; // between "<!-- NAME -->" and "<!-- end of NAME -->"
    bool lineEndsTheLog; // false: the line is the log's last line, whole
};

// Every such table of the guide: errors, decisions at the edges, checks of an answer, lines with
// two meanings, the steps for what the calculator does not do, the exercises' answers.
QList<GuideTable> guideTables();

// The rows of the table NAME. A missing table, or a row without a line or without an input, goes
// into errors.
QList<GuideErrorRow> findGuideTableRows(
    const QString &guide, const QString &name, QStringList *errors);
