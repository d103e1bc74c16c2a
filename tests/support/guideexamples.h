// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The worked examples of docs/guide.md. The prose around them is written by hand; each example
// is a marked region that only the program fills in:
//
//   <!-- example inverse: 7 40 -->
//   ... what was keyed in, the log it printed and the picture of the window ...
//   <!-- end of example -->
//
// scripts/guide.sh rewrites every region from the real window (and saves the pictures);
// tst_guide fails when a region differs from what the window prints today.

#include <QList>
#include <QString>
#include <QStringList>

struct GuideExample
{
    QString key; // the algorithm, as the calculate button shows it
    QStringList fields; // the texts keyed into fields 1, 2, ... (the rest stay empty)
    qsizetype begin; // the region between the two markers, in the guide's text
    qsizetype end;
};

// The examples in the order they stand in the guide. A marker that cannot be read, or an opening
// marker without its end, goes into errors.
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
// then calculate. When picturePath is not empty, saves the window as it then looks (PNG).
ExampleRun runGuideExample(const GuideExample &example, const QString &picturePath = QString());

// The file name, inside docs/, of an example's picture.
QString guidePictureName(const GuideExample &example);

// The text of an example's region: what was keyed in under which caption, the whole log in a
// code block, and the picture beside it.
QString guideRegion(const GuideExample &example, const ExampleRun &run);
