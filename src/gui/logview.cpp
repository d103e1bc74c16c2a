// SPDX-License-Identifier: GPL-3.0-or-later
#include "logview.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "fieldlook.h"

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

LogView::~LogView()
{
    if (m_session)
        m_session->removeObserver(this);
}

QColor LogView::earlierSessionColour(const QPalette &palette)
{
    const QColor text = palette.color(QPalette::Text);
    const QColor base = palette.color(QPalette::Base);
    // Up to half way from the text's colour to the background's, while it still reads at the
    // usual minimum for text.
    QColor dimmed = text;
    for (int step = 1; step <= 10; ++step) {
        const double t = step / 20.0;
        const QColor candidate = QColor::fromRgbF(text.redF() + (base.redF() - text.redF()) * t,
            text.greenF() + (base.greenF() - text.greenF()) * t,
            text.blueF() + (base.blueF() - text.blueF()) * t);
        if (fieldlook::contrast(candidate, base) < 4.5)
            break;
        dimmed = candidate;
    }
    return dimmed;
}

void LogView::setSession(modcalc::Session *session)
{
    if (m_session)
        m_session->removeObserver(this);
    m_session = session;
    // Unset (the window going), the log keeps what it shows.
    if (m_session) {
        m_session->addObserver(this);
        reset();
    }
}

bool LogView::atLineStart() const
{
    if (m_session && m_session->isPressing() && !m_session->gathered().empty())
        return m_session->gathered().back() == '\n';
    return document()->lastBlock().length() == 1; // only the block's end
}

void LogView::added(std::string_view text, const modcalc::Session::Press *press)
{
    const int first = document()->blockCount() - 1;
    openEdit();
    insertUtf8(text);
    if (press)
        markPressStart(document()->findBlockByNumber(first), press->id);
    closeEdit();
}

void LogView::markPressStart(QTextBlock block, int id)
{
    block.setUserState(id);
    if (!m_headings)
        return;
    // In the program's edit (openEdit): the room is no step of the user's undo.
    QTextCursor cursor(block);
    QTextBlockFormat format = block.blockFormat();
    format.setTopMargin(headingHeight());
    cursor.setBlockFormat(format);
}

QFont LogView::headingFont() const
{
    QFont heading = font();
    if (heading.pointSizeF() > 0)
        heading.setPointSizeF(heading.pointSizeF() * 0.85);
    else
        heading.setPixelSize(std::max(1, int(std::lround(heading.pixelSize() * 0.85))));
    heading.setBold(true);
    return heading;
}

int LogView::headingHeight() const
{
    return QFontMetrics(headingFont()).lineSpacing() + 6;
}

void LogView::setPressHeadings(bool shown)
{
    if (m_headings == shown)
        return;
    m_headings = shown;
    if (m_session)
        reset();
}

QString LogView::pressHeading(int id) const
{
    const modcalc::Session::Press *press
        = m_headings && m_session ? m_session->findPress(id) : nullptr;
    if (!press)
        return {};
    const std::string row = modcalc::historyRowText(*press);
    return QString::fromUtf8(row.data(), int(row.size()));
}

void LogView::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    // The room above each press follows the log's font (the zoom).
    if (event->type() != QEvent::FontChange || !m_headings)
        return;
    const bool program = std::exchange(m_programEdit, true);
    document()->setUndoRedoEnabled(false);
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
        if (block.userState() < 0 || block.blockFormat().topMargin() <= 0)
            continue;
        QTextBlockFormat format = block.blockFormat();
        format.setTopMargin(headingHeight());
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
    cursor.endEditBlock();
    document()->setUndoRedoEnabled(true);
    m_programEdit = program;
}

void LogView::paintEvent(QPaintEvent *event)
{
    QTextEdit::paintEvent(event);
    if (!m_headings || !m_session)
        return;
    QPainter painter(viewport());
    painter.setFont(headingFont());
    const QFontMetrics metrics(painter.font());
    const QColor colour = palette().color(QPalette::Text);
    const QColor rule = earlierSessionColour(palette());
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const int height = viewport()->height();
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    // From the first block in view to the last.
    QTextBlock top = cursorForPosition(QPoint(0, 0)).block();
    if (top.previous().isValid()) // its heading may show below the top
        top = top.previous();
    for (QTextBlock block = top; block.isValid(); block = block.next()) {
        const QRectF box = layout->blockBoundingRect(block).translated(-offset);
        if (box.top() > height)
            break;
        if (block.userState() < 0 || block.blockFormat().topMargin() <= 0)
            continue;
        const QString heading = pressHeading(block.userState());
        if (heading.isEmpty())
            continue;
        const int margin = int(block.blockFormat().topMargin());
        const int textTop = int(box.top()); // the margin lies above the block's box
        const QRect room(int(box.left()), textTop - margin, viewport()->width(), margin);
        if (room.bottom() < 0)
            continue;
        painter.setPen(rule);
        painter.drawLine(room.left(), room.top() + 2, room.right(), room.top() + 2);
        painter.setPen(colour);
        painter.drawText(room.adjusted(0, 3, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
            metrics.elidedText(heading, Qt::ElideRight, room.width()));
    }
}

// The log as the session has it, all anew: the earlier sessions' lines dimmed, the rest as the
// presses printed it.
void LogView::reset()
{
    const bool held = !document()->isEmpty();
    setExtraSelections({});
    m_programEdit = true;
    clear();
    m_programEdit = false;
#ifdef __GLIBC__
    // The log's lines are many small blocks that glibc keeps for reuse; give the pages back so
    // "c" returns the log's memory to the device. (Not for a log that held nothing: the pages
    // would only be taken again, a fault each, by the next press.)
    if (held && m_session->stretches().empty())
        malloc_trim(0);
#endif
    if (m_session->stretches().empty()) {
        followEnd();
        return;
    }
    QTextCharFormat earlier;
    earlier.setForeground(earlierSessionColour(palette()));
    openEdit();
    for (const modcalc::Session::Stretch &stretch : m_session->stretches()) {
        const int first = document()->blockCount() - 1;
        insertUtf8(stretch.text, stretch.earlier ? earlier : QTextCharFormat());
        if (stretch.pressId >= 0)
            markPressStart(document()->findBlockByNumber(first), stretch.pressId);
    }
    closeEdit();
}

QTextBlock LogView::firstBlockOf(int id) const
{
    // The newest presses are the ones looked for most.
    for (QTextBlock block = document()->lastBlock(); block.isValid(); block = block.previous()) {
        if (block.userState() == id)
            return block;
    }
    return {};
}

bool LogView::showPress(int id)
{
    const modcalc::Session::Press *press = m_session ? m_session->findPress(id) : nullptr;
    const QTextBlock first = press ? firstBlockOf(id) : QTextBlock();
    if (!first.isValid())
        return false;
    QTextBlock last = first;
    for (int line = 1; line < press->record.lineCount && last.next().isValid(); ++line)
        last = last.next();
    QTextEdit::ExtraSelection marked;
    marked.cursor = QTextCursor(first);
    // Up to the next line's start, so that the last line is marked across the view too.
    marked.cursor.setPosition(
        last.position() + last.length() - (last.next().isValid() ? 0 : 1), QTextCursor::KeepAnchor);
    marked.format.setBackground(palette().color(QPalette::AlternateBase).darker(110));
    marked.format.setProperty(QTextFormat::FullWidthSelection, true);
    setExtraSelections({marked});
    // The whole log is laid out before the line's place is known.
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    layout->documentSize();
    m_follow = false;
    verticalScrollBar()->setValue(int(layout->blockBoundingRect(first).top()));
    return true;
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

// Inserting in pieces costs less than an insert per line (each finds its format anew) and holds
// less than the whole trace in UTF-16 at once (10 MB for a capped one). A piece ends after a line
// break, or else before a UTF-8 continuation byte, so that no character is split.
void LogView::insertUtf8(std::string_view utf8, const QTextCharFormat &format)
{
    size_t from = 0;
    while (from < utf8.size()) {
        size_t end = std::min(utf8.size(), from + pieceSize);
        if (end < utf8.size()) {
            const size_t lineEnd = utf8.rfind('\n', end - 1);
            if (lineEnd != std::string_view::npos && lineEnd >= from) {
                end = lineEnd + 1;
            } else {
                while (end > from + 1 && (static_cast<unsigned char>(utf8[end]) & 0xc0) == 0x80)
                    --end;
            }
        }
        m_end.insertText(QString::fromUtf8(utf8.data() + from, int(end - from)), format);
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

// The session dropped its oldest lines (it does so once every 10,000 lines: removing lines from
// the top costs Qt's layout a pass over every line that stays, moving it up, some 0.7
// microseconds a line here). The removal runs on its own, before the press's text arrives, so
// that the layout keeps the remaining lines and only moves them (in one edit with the new text it
// would lay them all out again, six times the work). The selection is made with setPosition:
// moving a cursor over the blocks one by one would lay out the text of each of them to find its x
// position, some 600 bytes a line held at once: 110 MB for a capped trace.
void LogView::dropped(int lines, int /*lastPressId*/)
{
    QTextDocument *log = document();
    const QTextBlock kept = log->findBlockByNumber(lines);
    m_programEdit = true;
    log->setUndoRedoEnabled(false);
    QTextCursor oldest(log);
    if (kept.isValid())
        oldest.setPosition(kept.position(), QTextCursor::KeepAnchor);
    else
        oldest.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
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
