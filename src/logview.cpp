// SPDX-License-Identifier: GPL-3.0-or-later
#include "logview.h"

#include <QSaveFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "journal.h"

LogView::LogView(QWidget *parent)
    : QTextEdit(parent)
{
    // The layout of a fresh log goes on in the event loop after a long calculation, and the
    // scroll range grows after endCalculation() has returned.
    QScrollBar *bar = verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar] {
        if (!m_follow || m_scrollQueued)
            return;
        m_scrollQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this, bar] {
                m_scrollQueued = false;
                if (m_follow)
                    bar->setValue(bar->maximum());
            },
            Qt::QueuedConnection);
    });
    connect(bar, &QScrollBar::actionTriggered, this, [this] { m_follow = false; });
    connect(document(), &QTextDocument::contentsChange, this, [this] {
        if (!m_programEdit)
            m_follow = false;
    });
}

LogView::~LogView() = default;

void LogView::setJournal(std::unique_ptr<Journal> journal)
{
    m_journal = std::move(journal);
    if (!m_journal || !m_journal->isOpen())
        return;
    const QString tail = m_journal->tail(keptLines);
    if (tail.isEmpty())
        return;
    insertAtEnd(tail);
    followEnd();
}

void LogView::beginCalculation()
{
    trim();
    m_pending.clear();
    m_calculating = true;
}

void LogView::print(const QString &text)
{
    if (m_calculating) {
        m_pending += text;
        return;
    }
    insertAtEnd(text);
    journal(text);
    followEnd();
}

bool LogView::atLineStart() const
{
    if (m_calculating && !m_pending.isEmpty())
        return m_pending.endsWith(QLatin1Char('\n'));
    return document()->lastBlock().length() == 1; // only the block's end
}

void LogView::endCalculation()
{
    m_calculating = false;
    const QString text = std::exchange(m_pending, QString());
    insertAtEnd(text);
    journal(text);
    followEnd();
}

void LogView::clearLog()
{
    m_programEdit = true;
    clear();
    m_programEdit = false;
#ifdef __GLIBC__
    // The log's lines are many small blocks that glibc keeps for reuse; give the pages back so
    // "c" returns the log's memory to the device.
    malloc_trim(0);
#endif
    if (m_journal)
        m_journal->startOver();
}

bool LogView::save(const QString &path, QString *error) const
{
    if (m_journal && m_journal->isOpen())
        return m_journal->saveTo(path, error);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(toPlainText().toUtf8()) < 0 || !out.commit()) {
        *error = out.errorString();
        return false;
    }
    return true;
}

void LogView::makeDurable()
{
    if (m_journal)
        m_journal->makeDurable();
}

// Inserts at the end as plain text, out of the undo history: whatever the user typed or
// selected in the log, and wherever its cursor stands, the existing content stays as it is.
void LogView::insertAtEnd(const QString &text)
{
    if (text.isEmpty())
        return;
    m_programEdit = true;
    document()->setUndoRedoEnabled(false);
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    // Inside an edit block the cursor does not ask for its x position, which would lay out the
    // whole new text at once, before the scroll bar appears and narrows the log: twice the
    // layout work on a fresh log.
    end.beginEditBlock();
    end.insertText(text, QTextCharFormat());
    end.endEditBlock();
    document()->setUndoRedoEnabled(true);
    m_programEdit = false;
}

void LogView::journal(const QString &text)
{
    if (m_journal && !text.isEmpty())
        m_journal->append(text.toUtf8());
}

// Drops the oldest lines down to keptLines (an unfinished last line counts as one) once the log
// holds more than trimThreshold. Removing lines from the top costs Qt's layout a pass over every
// line that stays (moving it up, some 0.7 microseconds a line here, 14 ms for 20,000): paid
// before every calculation it doubled the cost of a 1000-row table on a full log, so it is paid
// once every 10,000 lines. The removal runs on its own, before the calculation's text arrives,
// so that the layout keeps the remaining lines and only moves them (in one edit with the new
// text it would lay them all out again, six times the work). The log stays far below the height
// where Qt's text layout stops working (its fixed-point page height ends at 8,388,607 pixels,
// about 600,000 lines). The selection is made with setPosition: moving a cursor over the blocks
// one by one would lay out the text of each of them to find its x position, some 600 bytes a
// line held at once: 110 MB for a capped trace.
void LogView::trim()
{
    QTextDocument *log = document();
    const int lines = log->blockCount() - (log->lastBlock().length() == 1 ? 1 : 0);
    if (lines <= trimThreshold)
        return;
    const int excess = lines - keptLines;
    m_programEdit = true;
    log->setUndoRedoEnabled(false);
    QTextCursor oldest(log);
    oldest.setPosition(log->findBlockByNumber(excess).position(), QTextCursor::KeepAnchor);
    oldest.removeSelectedText();
    log->setUndoRedoEnabled(true);
    m_programEdit = false;
}

void LogView::followEnd()
{
    m_follow = true;
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(bar->maximum());
}
