// SPDX-License-Identifier: GPL-3.0-or-later
#include "guideexamples.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QHash>
#include <QLabel>
#include <QPixmap>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "catalogue.h"
#include "windowdriver.h"

namespace {

// Each kind of region has its own end marker, so an example closed by the end of a log does not
// count as closed.
const QString exampleEnd = QStringLiteral("<!-- end of example -->");
const QString logEnd = QStringLiteral("<!-- end of log -->");

// "inverse: 7 40" or "inverse: 7 40 | picture from line 1", as a marker or a table cell holds it.
bool readInput(const QString &key, const QString &rest, GuideExample *input)
{
    static const QRegularExpression topLine(QStringLiteral("^\\s*picture from line (\\d+)\\s*$"));
    input->key = key.trimmed();
    const qsizetype bar = rest.indexOf(QLatin1Char('|'));
    input->fields = rest.left(bar).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (bar >= 0) {
        const QRegularExpressionMatch match = topLine.match(rest.mid(bar + 1));
        if (!match.hasMatch())
            return false;
        input->pictureTopLine = match.captured(1).toInt();
        if (input->pictureTopLine < 1)
            return false;
    }
    // The window has four fields, and guideRegion looks up a caption for each text, so a fifth
    // text would have none. No text at all is allowed.
    return !input->key.isEmpty() && input->fields.size() <= 4;
}

// Scrolls the log as a user drags its scroll bar, so that the window stops following the newest
// line, until the given line (counted from 1) is the top one.
void scrollLogToLine(QTextEdit *log, int line)
{
    QCoreApplication::processEvents(); // the log lays out its lines in the event loop
    QTextDocument *document = log->document();
    // Blocks are numbered from 0, the lines of a marker from 1. A line past the end of the log
    // leaves the scroll position as it was.
    const QTextBlock block = document->findBlockByNumber(line - 1);
    if (!block.isValid())
        return;
    // The layout measures in fractions of a pixel, the scroll bar in whole ones, hence the
    // rounding up below: a top of 34.4 becomes 35, where 34 would still show a sliver of the line
    // before. The bar limits the position to its range, so a line near the end may not reach the
    // top.
    const qreal top = document->documentLayout()->blockBoundingRect(block).top();
    QScrollBar *bar = log->verticalScrollBar();
    // Line 1 keeps the margin above it, as the log shows it before any scrolling; a later line
    // goes to the very top, so that nothing of the line above it shows.
    bar->setSliderPosition(line == 1 ? 0 : int(std::ceil(top)));
    // Reports the move through actionTriggered, as a user's own scrolling does; a plain setValue()
    // would not send that signal.
    bar->triggerAction(QAbstractSlider::SliderMove);
    QCoreApplication::processEvents();
}

} // namespace

// Walks through the opening markers once. A bad one is reported and skipped, so the others are
// still found. The begin and end of a result are positions in the text passed in and no longer fit
// once an earlier region has been replaced by one of another length.
QList<GuideExample> findGuideExamples(const QString &guide, QStringList *errors)
{
    // Neither part may contain ">", which keeps a match inside a single HTML comment.
    static const QRegularExpression opening(
        QStringLiteral("<!-- (example|log) ([^:>]*):([^>]*)-->"));
    QList<GuideExample> examples;
    QHash<QString, int> picturesOfKey;
    QRegularExpressionMatchIterator it = opening.globalMatch(guide);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        GuideExample example;
        example.withPicture = match.captured(1) == QLatin1String("example");
        example.begin = match.capturedEnd();
        example.end = guide.indexOf(example.withPicture ? exampleEnd : logEnd, example.begin);
        // If another opening marker comes before the end marker, that end belongs to the other
        // region. Taking it would make this region swallow its neighbour.
        const QRegularExpressionMatch next = opening.match(guide, example.begin);
        if (example.end < 0 || (next.hasMatch() && next.capturedStart() < example.end)) {
            errors->append(QStringLiteral("no end marker: %1").arg(match.captured(0)));
            continue;
        }
        // A log has no picture, so a top line in its marker is an error and not ignored.
        if (!readInput(match.captured(2), match.captured(3), &example)
            || (!example.withPicture && example.pictureTopLine != 0)) {
            errors->append(QStringLiteral("unreadable marker: %1").arg(match.captured(0)));
            continue;
        }
        if (example.withPicture) {
            // A new key starts at 0, so its first picture counts as 1 and gets no number. Logs and
            // rejected markers use up no number, but a new example placed before others of its key
            // renames the later pictures.
            const int count = ++picturesOfKey[example.key];
            example.picture = count == 1
                ? QStringLiteral("guide-%1.png").arg(example.key.toLower())
                : QStringLiteral("guide-%1-%2.png").arg(example.key.toLower()).arg(count);
        }
        examples.append(example);
    }
    return examples;
}

// Starts from a window of its own for each example, so nothing keyed in earlier can show in its
// log or captions.
ExampleRun runGuideExample(const GuideExample &example, const QString &picturePath)
{
    WindowDriver driver;
    MainWindow &window = driver.window();
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        qWarning("the window did not become active; typed signs may be lost");

    auto press = [&driver](const QString &objectName) {
        QTest::mouseClick(driver.widget<QPushButton>(qPrintable(objectName)), Qt::LeftButton);
    };
    auto *calculate = driver.widget<QPushButton>("calcButton");
    const qsizetype algorithms = qsizetype(modcalc::catalogue().size());
    // Tries at most as many steps as the catalogue has algorithms, so an unknown key ends the loop
    // instead of turning the window round for ever.
    for (qsizetype presses = 0; presses < algorithms && calculate->text() != example.key; ++presses)
        press(QStringLiteral("nextAlgoButton"));

    // For "7 40" the presses are clear, 7, forward, clear, 4, 0. Fields beyond the given texts are
    // not touched.
    for (qsizetype i = 0; i < example.fields.size(); ++i) {
        if (i > 0)
            press(QStringLiteral("forwardButton"));
        press(QStringLiteral("clearButton")); // "power" has put a 1 into field 1
        for (const QChar c : example.fields.at(i)) {
            if (c.isDigit())
                press(QStringLiteral("pushButton_") + c);
            else // the keypad has digits only; a minus sign comes from the keyboard
                QTest::keyClick(window.windowHandle(), c.toLatin1());
        }
    }
    // After an unknown key the button shows some other algorithm, and calculating that one would
    // put a wrong log into the guide.
    if (calculate->text() == example.key)
        press(QStringLiteral("calcButton"));

    ExampleRun run;
    for (int n = 1; n <= 4; ++n)
        run.captions
            << driver.widget<QLabel>(qPrintable(QStringLiteral("label_%1").arg(n)))->text();
    // Read before any scrolling, and whole, so the text does not depend on which lines the picture
    // shows.
    run.log = driver.logText();
    if (!picturePath.isEmpty()) {
        if (example.pictureTopLine > 0)
            scrollLogToLine(driver.log(), example.pictureTopLine);
        // A picture that cannot be written does not end the run; the caller learns of it from
        // pictureSaved.
        run.pictureSaved = window.grab().save(picturePath, "PNG");
    }
    return run;
}

QString guidePictureName(const GuideExample &example)
{
    return example.picture;
}

// Builds the text from its arguments alone, so the same example and run give the same region,
// which can then be compared with the guide as it stands.
QString guideRegion(const GuideExample &example, const ExampleRun &run)
{
    QStringList keyed;
    // For "inverse: 7 40" this gives `7` under **Number** and `40` under **Euler**.
    for (qsizetype i = 0; i < example.fields.size(); ++i)
        keyed << QStringLiteral("`%1` under **%2**").arg(example.fields.at(i), run.captions.at(i));
    QString text = QStringLiteral("\nKeyed in: %1; then **%2** pressed.\n\n")
                       .arg(keyed.join(QStringLiteral(", ")), example.key);
    QString log;
    if (run.log.isEmpty()) {
        log = QStringLiteral("The log stays empty.\n");
    } else {
        // The log is appended and never passed through arg(): a line such as "18*18%77=16" has
        // digits after a percent sign, which arg() would take for a place to fill in.
        log = QStringLiteral("```text\n") + run.log;
        // The closing fence counts only at the start of a line.
        if (!run.log.endsWith(QLatin1Char('\n')))
            log += QLatin1Char('\n');
        log += QStringLiteral("```\n");
    }
    if (!example.withPicture)
        return text + log;

    QString alt = QStringLiteral("The window after this example");
    if (example.pictureTopLine == 1)
        alt += QStringLiteral(", its log scrolled to the top");
    else if (example.pictureTopLine > 1)
        alt += QStringLiteral(", its log scrolled down to line %1").arg(example.pictureTopLine);
    // Plain Markdown, no HTML: the program shows the guide through Qt's Markdown reader, which
    // renders an image of its own but not an HTML table around it.
    return text + log + QStringLiteral("\n![%1](%2)\n").arg(alt, guidePictureName(example));
}

namespace {

// The rows of the hand-written table between "<!-- NAME -->" and "<!-- end of NAME -->".
QList<GuideErrorRow> findTableRows(const QString &guide, const QString &name, QStringList *errors)
{
    const QString tableBegin = QStringLiteral("<!-- %1 -->").arg(name);
    const QString tableEnd = QStringLiteral("<!-- end of %1 -->").arg(name);
    const qsizetype begin = guide.indexOf(tableBegin);
    // The end is looked for from the table's beginning onwards. A missing beginning gives -1,
    // which indexOf would count from the end of the text, so it is raised to 0 and reported below.
    const qsizetype end = guide.indexOf(tableEnd, std::max<qsizetype>(begin, 0));
    if (begin < 0 || end < 0) {
        errors->append(QStringLiteral("the guide has no %1 between %2 and %3")
                           .arg(name, tableBegin, tableEnd));
        return {};
    }
    static const QRegularExpression codeSpan(QStringLiteral("^`([^`]+)`$"));
    // Needs a colon after the key, so other code spans in the same cell are passed over.
    static const QRegularExpression inputSpan(QStringLiteral("`([A-Za-z_]+):([^`]*)`"));
    QList<GuideErrorRow> rows;
    const QStringList tableLines = guide.mid(begin, end - begin).split(QLatin1Char('\n'));
    bool pastHeader = false; // the rows follow the header's |---| rule
    for (const QString &tableLine : tableLines) {
        if (!tableLine.startsWith(QLatin1Char('|')))
            continue;
        if (!pastHeader) {
            // The rule must start with exactly "|---"; everything up to and including it is
            // skipped.
            pastHeader = tableLine.startsWith(QLatin1String("|---"));
            continue;
        }
        QStringList cells = tableLine.split(QLatin1Char('|'));
        cells.removeFirst(); // before the opening bar
        // The closing bar leaves an empty piece behind it, which would otherwise be taken for the
        // last cell, where the inputs stand.
        if (!cells.isEmpty() && cells.last().trimmed().isEmpty())
            cells.removeLast();
        const QRegularExpressionMatch line
            = codeSpan.match(cells.isEmpty() ? QString() : cells.first().trimmed());
        if (!line.hasMatch() || cells.size() < 2) {
            errors->append(QStringLiteral("%1 row without its line: %2").arg(name, tableLine));
            continue;
        }
        GuideErrorRow row;
        row.line = line.captured(1);
        // Only the last cell is searched, so the cells between the line and the inputs may hold
        // free text with code spans of their own.
        QRegularExpressionMatchIterator it = inputSpan.globalMatch(cells.last());
        while (it.hasNext()) {
            const QRegularExpressionMatch span = it.next();
            GuideExample input;
            // An unreadable input costs only itself; the row stays as long as one other input can
            // be read.
            if (!readInput(span.captured(1), span.captured(2), &input) || input.pictureTopLine)
                errors->append(QStringLiteral("unreadable input %1").arg(span.captured(0)));
            else
                row.inputs.append(input);
        }
        if (row.inputs.isEmpty())
            errors->append(QStringLiteral("no input prints %1").arg(row.line));
        else
            rows.append(row);
    }
    return rows;
}

} // namespace

QList<GuideTable> guideTables()
{
    // Each name is also the text of the table's markers in the guide, so the two have to change
    // together.
    return {{"error table", false}, {"decisions table", false}, {"checks table", false},
        {"two meanings table", true}, {"steps table", false}, {"answers table", false}};
}

QList<GuideErrorRow> findGuideTableRows(
    const QString &guide, const QString &name, QStringList *errors)
{
    return findTableRows(guide, name, errors);
}
