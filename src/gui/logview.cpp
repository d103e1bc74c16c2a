// SPDX-License-Identifier: GPL-3.0-or-later
#include "logview.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// The bytes of a calculation's text inserted into the document at a time.
constexpr int pieceSize = 32768;

} // namespace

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
                    bar->setValue(newestLineAtBottom());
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
    const QString tail = m_session.setJournal(std::move(journal)).text;
    if (!tail.isEmpty()) {
        openEdit();
        insert(tail);
        closeEdit();
    }
    showNotice();
}

void LogView::beginCalculation()
{
    trim();
    openEdit();
    m_session.beginCalculation();
}

void LogView::print(const QString &text)
{
    if (text.isEmpty())
        return;
    m_session.print(text);
    if (m_session.isCalculating())
        return;
    openEdit();
    insert(text);
    closeEdit();
    showNotice();
}

bool LogView::atLineStart() const
{
    if (m_session.hasGathered())
        return m_session.gatheredEndsLine();
    return document()->lastBlock().length() == 1; // only the block's end
}

void LogView::endCalculation()
{
    // In the journal before the document has any of it.
    insertUtf8(m_session.endCalculation());
    closeEdit();
    showNotice();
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
    m_session.clear();
    showNotice();
}

bool LogView::save(const QString &path, QString *error, QString *note) const
{
    QString ignored;
    return m_session.save(
        path, QDate::currentDate().toString(Qt::ISODate),
        [this] {
            return SegmentedLog {toPlainText(), {}};
        },
        error, note ? note : &ignored);
}

void LogView::makeDurable()
{
    m_session.makeDurable();
}

// The journal's going off or on again, on a line of its own at the end of the log, outside
// the journal.
void LogView::showNotice()
{
    QString notice = m_session.takeNotice();
    if (notice.isEmpty())
        return;
    if (!atLineStart())
        notice.prepend(QLatin1Char('\n'));
    openEdit();
    insert(notice);
    closeEdit();
}

// The program's edits: plain text inserted at the end, whatever the user typed or selected in
// the log and wherever its cursor stands, and out of the undo history. One edit block holds a
// whole calculation, so the layout runs once, when it closes; and inside an edit block the
// cursor does not ask for its x position after each insert, which would lay out all the new text
// at once, before the scroll bar appears and narrows the log (twice the work on a fresh log).
void LogView::openEdit()
{
    m_programEdit = true;
    document()->setUndoRedoEnabled(false);
    m_end = QTextCursor(document());
    m_end.movePosition(QTextCursor::End);
    m_end.beginEditBlock();
}

void LogView::insert(const QString &text)
{
    m_end.insertText(text, QTextCharFormat());
}

// Inserting in pieces costs less than an insert per line (each finds its format anew) and holds
// less than the whole trace in UTF-16 at once (10 MB for a capped one). A piece ends after a line
// break, or else before a UTF-8 continuation byte, so that no character is split.
void LogView::insertUtf8(const QByteArray &utf8)
{
    qsizetype from = 0;
    while (from < utf8.size()) {
        qsizetype end = std::min<qsizetype>(utf8.size(), from + pieceSize);
        if (end < utf8.size()) {
            const qsizetype lineEnd = utf8.lastIndexOf('\n', end - 1);
            if (lineEnd >= from) {
                end = lineEnd + 1;
            } else {
                while (end > from + 1 && (static_cast<unsigned char>(utf8.at(end)) & 0xc0) == 0x80)
                    --end;
            }
        }
        insert(QString::fromUtf8(utf8.constData() + from, int(end - from)));
        from = end;
    }
}

void LogView::closeEdit()
{
    m_end.endEditBlock();
    m_end = QTextCursor();
    document()->setUndoRedoEnabled(true);
    m_programEdit = false;
    followEnd();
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
    verticalScrollBar()->setValue(newestLineAtBottom());
}

int LogView::newestLineAtBottom() const
{
    const QScrollBar *bar = verticalScrollBar();
    // A log that ends with a line break ends with an empty line: the view stops above it, so
    // that the last printed line sits on the bottom row.
    const QTextBlock last = document()->lastBlock();
    if (!last.isValid() || last.length() > 1 || last == document()->firstBlock())
        return bar->maximum();
    int empty = int(std::ceil(document()->documentLayout()->blockBoundingRect(last).height()));
    if (empty <= 0) // not laid out yet
        empty = fontMetrics().lineSpacing();
    return std::max(bar->minimum(), bar->maximum() - empty);
}
