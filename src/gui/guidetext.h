// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The guide (docs/guide.md, compiled into the program) cut into what the help window shows: its
// sections at the second level of headings, each as Markdown that Qt's own Markdown reader
// renders whole. Qt's reader does not lay out raw HTML, which the guide uses to put a worked
// example beside its picture; the picture becomes a Markdown image of its own, other tags and
// comments go. Sections are found by their headings (an algorithm's section is headed by its
// key), never by line numbers, so the guide's text can change freely around them.

#include <QString>
#include <QStringList>

#include <vector>

namespace guide {

struct Section
{
    QString title; // the heading's text ("inverse", "The window"); the first: the guide's title
    QStringList anchors; // the anchors of its headings, as the guide's links name them
    QString markdown; // the section's text, for Qt's Markdown reader
};

// The guide as compiled in (":/guide/guide.md").
QString text();
// The anchor a heading gets: lower case, spaces as "-", punctuation gone ("Error lines":
// "error-lines").
QString anchor(const QString &heading);
// The guide's text without its raw HTML: comments and tags go, an <img> becomes a Markdown image
// on a line of its own. Fenced code is left as it is.
QString withoutHtml(const QString &markdown);
// The sections: the text before the first "## " heading (the title and contents), then one per
// "## " heading with the "### " headings under it. Headings inside fenced code are text.
std::vector<Section> sections(const QString &markdown);
// The index of the section for an algorithm's key (its heading, matched without regard to case
// or formatting, or starting with the key as a word), or -1.
int sectionFor(const std::vector<Section> &sections, const QString &key);
// The index of the section holding the heading with this anchor, or -1.
int sectionWithAnchor(const std::vector<Section> &sections, const QString &anchor);

} // namespace guide
