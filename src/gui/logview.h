// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The calculator's log: a QTextEdit that shows the session's lines (session.h) and that the user
// may type into. The session decides what the log holds; the view:
//  - appending: a press's text goes into the document when the session has it (and its store
//    has kept it), in one edit block, in pieces of some 32,000 characters, so the document and
//    its layout change once per press, not once per line;
//  - the bound: the lines the session drops from the top leave the document in one edit, before
//    the next press's text arrives;
//  - undo: the program's own edits stay out of the undo history (it would copy every line, and
//    its positions go stale once the oldest lines leave); what the user types can be undone
//    until the next press;
//  - following: after each press the newest line is in view, on the bottom row (not the empty
//    line after its line break), also while the layout of a long trace goes on in the event
//    loop, until the user scrolls or types;
//  - earlier sessions: their lines are drawn dimmed, so that today's work stands apart;
//  - presses: the first line of each press is marked, so that showPress() finds it wherever the
//    user's own typing has moved it;
//  - headings (the desktop face): above each press's first line, room is kept in the line's
//    format and the press's history row ("21:20:03  inverse 7, 40 → 23") is drawn there, small
//    and apart from the trace: it is no text of the document, so it is not copied, saved or
//    journaled.

#include <QColor>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

#include <string_view>

#include "session.h"

class QPalette;
class QTextBlock;

class LogView : public QTextEdit, private modcalc::Session::Observer
{
    Q_OBJECT

public:
    explicit LogView(QWidget *parent = nullptr);
    ~LogView() override;

    // Shows this session from now on; null stops following it (the log keeps what it shows).
    // The session outlives the view or is unset first.
    void setSession(modcalc::Session *session);

    // Whether the next text printed starts a new line: after the running press's text, or at
    // the end of the log, the user's own typing included.
    bool atLineStart() const;
    // Scrolls the press's first line to the top and marks its lines; false when the log no
    // longer holds it.
    bool showPress(int id);
    // Whether a heading is drawn above each press (off until set: the device face has none).
    void setPressHeadings(bool shown);
    bool pressHeadings() const { return m_headings; }
    // The heading above the press with this id, as drawn ("" when none is).
    QString pressHeading(int id) const;

    // The colour of the lines an earlier session left: between the text's and the
    // background's, reading at 4.5:1 or more.
    static QColor earlierSessionColour(const QPalette &palette);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void added(std::string_view text, const modcalc::Session::Press *press) override;
    void dropped(int lines, int lastPressId) override;
    void reset() override;

    void openEdit();
    void insertUtf8(std::string_view utf8, const QTextCharFormat &format = QTextCharFormat());
    void closeEdit();
    void followEnd();
    // The scroll position that shows the last printed line on the bottom row.
    int newestLineAtBottom() const;
    QTextBlock firstBlockOf(int id) const;
    // Keeps room above the block for its press's heading (or none).
    void markPressStart(QTextBlock block, int id);
    QFont headingFont() const;
    int headingHeight() const;

    modcalc::Session *m_session = nullptr;
    QTextCursor m_end; // at the end of the document, inside the edit block, while one is open
    bool m_programEdit = false; // the program, not the user, is changing the document
    bool m_follow = false;
    bool m_scrollQueued = false; // keep the newest line in view while the layout catches up
    bool m_headings = false;
};
