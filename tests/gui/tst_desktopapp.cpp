// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop face as a desktop application: the menu bar's actions with their keys (the same
// action for the menu and the key), the guide inside the program (F1 at each algorithm's section,
// every section read whole by Qt's Markdown reader), the Tab order through the window and back,
// Space and Return on the calculate button, the heading of each press in the log (drawn, not
// text), and the hand-held's save that opens no dialog.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSplitter>
#include <QStyle>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include "catalogue.h"
#include "desktopwindow.h"
#include "guidetext.h"
#include "guidewindow.h"
#include "history.h"
#include "logview.h"
#include "windowactions.h"
#include "windowdriver.h"

namespace {

using Face = MainWindow::Face;

struct Desktop : WindowDriver
{
    Desktop()
        : WindowDriver(Face::Desktop)
    {
        window().show();
        window().activateWindow();
        if (!QTest::qWaitForWindowActive(&window()))
            qFatal("window not active");
    }
    QAction *action(const QString &name) const { return widget<QAction>(qPrintable(name)); }
    void key(const QKeySequence &keys) { QTest::keySequence(window().windowHandle(), keys); }
};

// The menu of the bar whose action holds this action, by its title without "&".
QString menuOf(QMenuBar *bar, QAction *action)
{
    for (QAction *entry : bar->actions()) {
        if (QMenu *menu = entry->menu(); menu && menu->actions().contains(action))
            return menu->title().remove(QLatin1Char('&'));
    }
    return {};
}

// The fenced code lines of a section's Markdown: what the guide quotes from the log.
QStringList codeLines(const QString &markdown)
{
    QStringList lines;
    bool code = false;
    for (const QString &line : markdown.split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(QLatin1String("```"))) {
            code = !code;
            continue;
        }
        if (code && !line.trimmed().isEmpty())
            lines << line;
    }
    return lines;
}

} // namespace

class DesktopAppTest : public QObject
{
    Q_OBJECT

private slots:
    void menus_data();
    void menus();
    void keys_data();
    void keys();
    void copy();
    void aboutSaysVersionLicenceAndJournal();
    void guideForEachAlgorithm_data();
    void guideForEachAlgorithm();
    void guideSectionsReadWhole();
    void guideFindsSectionsByHeading();
    void tabOrder_data();
    void tabOrder();
    void tabSelectsAndSpaceCalculates();
    void pressHeadings();
    void historyRowsWhole_data();
    void historyRowsWhole();
    void historyWidthAndPlaceKept();
    void deviceSavesWithoutDialog();
};

void DesktopAppTest::menus_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QKeySequence>("keys");
    const auto row = [](const char *action, const char *menu, const QKeySequence &keys) {
        QTest::newRow(action) << QString::fromLatin1(action) << QString::fromLatin1(menu) << keys;
    };
    row("saveAction", "File", QKeySequence::Save);
    row("quitAction", "File", QKeySequence(QStringLiteral("Ctrl+Q")));
    row("undoAction", "Edit", QKeySequence::Undo);
    row("copyAction", "Edit", QKeySequence::Copy);
    row("clearAction", "Edit", QKeySequence());
    row("historyAction", "View", QKeySequence(QStringLiteral("Ctrl+H")));
    row("zoomInAction", "View", QKeySequence::ZoomIn);
    row("zoomOutAction", "View", QKeySequence::ZoomOut);
    row("actualSizeAction", "View", QKeySequence(QStringLiteral("Ctrl+0")));
    row("fullScreenAction", "View", QKeySequence(Qt::Key_F11));
    row("nextAlgorithmAction", "Algorithm", QKeySequence(QStringLiteral("Ctrl+Down")));
    row("previousAlgorithmAction", "Algorithm", QKeySequence(QStringLiteral("Ctrl+Up")));
    row("guideAction", "Help", QKeySequence(Qt::Key_F1));
    row("wholeGuideAction", "Help", QKeySequence());
    row("aboutAction", "Help", QKeySequence());
    row("aboutQtAction", "Help", QKeySequence());
}

// Every action is in its menu with its keys shown; the device face has no menu bar.
void DesktopAppTest::menus()
{
    QFETCH(QString, action);
    QFETCH(QString, menu);
    QFETCH(QKeySequence, keys);
    Desktop desktop;
    QAction *found = desktop.action(action);
    QVERIFY(found);
    QCOMPARE(menuOf(desktop.window().menuBar(), found), menu);
    QCOMPARE(found->shortcut(), keys);

    WindowDriver device;
    QVERIFY(!device.window().menuWidget());
}

void DesktopAppTest::keys_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("effect");
    QTest::newRow("Ctrl+S saves") << QKeySequence(QKeySequence::Save) << "saved";
    QTest::newRow("Ctrl+Z takes the c back") << QKeySequence(QKeySequence::Undo) << "undone";
    QTest::newRow("Ctrl+H hides the history")
        << QKeySequence(QStringLiteral("Ctrl+H")) << "history hidden";
    QTest::newRow("Ctrl+Plus zooms in") << QKeySequence(QKeySequence::ZoomIn) << "zoom 1.5";
    QTest::newRow("Ctrl+= zooms in") << QKeySequence(QStringLiteral("Ctrl+=")) << "zoom 1.5";
    QTest::newRow("Ctrl+Minus zooms out") << QKeySequence(QKeySequence::ZoomOut) << "zoom 1";
    QTest::newRow("Ctrl+0 back to the first size")
        << QKeySequence(QStringLiteral("Ctrl+0")) << "zoom default";
    QTest::newRow("F11 full screen") << QKeySequence(Qt::Key_F11) << "full screen";
    QTest::newRow("Ctrl+Down next") << QKeySequence(QStringLiteral("Ctrl+Down")) << "algorithm 1";
    QTest::newRow("Ctrl+PgDown next")
        << QKeySequence(QStringLiteral("Ctrl+PgDown")) << "algorithm 1";
    QTest::newRow("Ctrl+Up previous") << QKeySequence(QStringLiteral("Ctrl+Up")) << "algorithm 12";
    QTest::newRow("F1 the guide") << QKeySequence(Qt::Key_F1) << "guide inverse";
}

// Each key does what its action does, with the focus on the calculate button (no widget of its
// own takes the key there).
void DesktopAppTest::keys()
{
    QFETCH(QKeySequence, keys);
    QFETCH(QString, effect);
    Desktop desktop;
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("saved.txt"));
    desktop.window().setQuestions({[path] { return path; }, {}});
    desktop.calculate("inverse", {"7", "40"});
    // A screen with room for the zoom's steps.
    desktop.window().desktopWindow()->setAvailableArea(QRect(0, 0, 1920, 1080));
    desktop.window().desktopWindow()->zoomTo(1.0);
    if (effect == QLatin1String("zoom 1"))
        desktop.window().desktopWindow()->zoomTo(1.5);
    if (effect == QLatin1String("undone"))
        desktop.widget<QPushButton>("clearButton")->click();
    desktop.widget<QPushButton>("calcButton")->setFocus();
    const double defaultZoom = desktop.window().desktopWindow()->defaultZoom();
    QVERIFY(desktop.window().history()->isVisible());

    desktop.key(keys);

    DesktopWindow *window = desktop.window().desktopWindow();
    if (effect == QLatin1String("saved")) {
        QVERIFY(QFile::exists(path));
    } else if (effect == QLatin1String("undone")) {
        QVERIFY(desktop.logText().endsWith(QStringLiteral("Inverse: 23\n")));
    } else if (effect == QLatin1String("history hidden")) {
        QTRY_VERIFY(!desktop.window().history()->isVisible());
        QVERIFY(!desktop.action(QStringLiteral("historyAction"))->isChecked());
    } else if (effect.startsWith(QLatin1String("zoom "))) {
        const QString zoom = effect.mid(5);
        QCOMPARE(window->scaledForm()->zoom(),
            zoom == QLatin1String("default") ? defaultZoom : zoom.toDouble());
    } else if (effect == QLatin1String("full screen")) {
        QTRY_VERIFY(desktop.window().isFullScreen());
        QVERIFY(desktop.action(QStringLiteral("fullScreenAction"))->isChecked());
    } else if (effect.startsWith(QLatin1String("algorithm "))) {
        const int index = effect.mid(10).toInt();
        QCOMPARE(desktop.widget<QPushButton>("calcButton")->text(), catalogueKeys().at(index));
        QVERIFY(desktop.window().actions()->algorithms.at(size_t(index))->isChecked());
        QCOMPARE(desktop.widget<QComboBox>("algorithmList")->currentIndex(), index);
    } else if (effect == QLatin1String("guide inverse")) {
        auto *guide = desktop.window().findChild<GuideWindow *>();
        QVERIFY(guide);
        QTRY_VERIFY(guide->isVisible());
        QCOMPARE(guide->sections().at(size_t(guide->shownSection())).title, "inverse");
    } else {
        QFAIL(qPrintable(effect));
    }
}

// Copy: the log's selection when there is one, else the last press's lines, wherever the focus
// is; a field with a selection keeps its own copy.
void DesktopAppTest::copy()
{
    Desktop desktop;
    desktop.calculate("isPrime", {"7"});
    desktop.calculate("inverse", {"7", "40"});
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    desktop.widget<QPushButton>("calcButton")->setFocus();
    desktop.key(QKeySequence::Copy);
    QCOMPARE(clipboard->text(), desktop.window().lastPressText());
    QVERIFY(clipboard->text().endsWith(QStringLiteral("Inverse: 23\n")));
    QVERIFY(!clipboard->text().contains(QStringLiteral("Is Prime")));

    // In the log with nothing selected: the same.
    clipboard->clear();
    desktop.log()->setFocus();
    QTRY_VERIFY(desktop.log()->hasFocus());
    QTest::keySequence(desktop.log(), QKeySequence::Copy);
    QVERIFY(clipboard->text().endsWith(QStringLiteral("Inverse: 23\n")));

    // A selection in the log.
    QTextCursor cursor(desktop.log()->document());
    cursor.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
    desktop.log()->setTextCursor(cursor);
    QTest::keySequence(desktop.log(), QKeySequence::Copy);
    QCOMPARE(clipboard->text(), cursor.selectedText());

    // The menu's entry, with a selection in the active field.
    desktop.log()->setTextCursor(QTextCursor(desktop.log()->document()));
    desktop.field(1)->selectAll();
    desktop.action(QStringLiteral("copyAction"))->trigger();
    QCOMPARE(clipboard->text(), QStringLiteral("7"));
}

void DesktopAppTest::aboutSaysVersionLicenceAndJournal()
{
    Desktop desktop;
    desktop.action(QStringLiteral("aboutAction"))->trigger();
    auto *box = desktop.window().findChild<QMessageBox *>(QStringLiteral("aboutBox"));
    QVERIFY(box);
    QTRY_VERIFY(box->isVisible());
    QVERIFY(box->text().contains(QCoreApplication::applicationVersion()));
    QVERIFY(box->informativeText().contains(QStringLiteral("General Public License")));
    QVERIFY(box->informativeText().contains(QDir::toNativeSeparators(
        QString::fromLocal8Bit(qgetenv("XDG_STATE_HOME")) + QStringLiteral("/modcalc"))));
    box->close();
}

void DesktopAppTest::guideForEachAlgorithm_data()
{
    QTest::addColumn<QString>("key");
    for (const QString &key : catalogueKeys())
        QTest::newRow(qPrintable(key)) << key;
}

// F1 opens the guide at the section of the algorithm chosen; the whole guide is one click away.
void DesktopAppTest::guideForEachAlgorithm()
{
    QFETCH(QString, key);
    Desktop desktop;
    desktop.select(key);
    desktop.key(QKeySequence(Qt::Key_F1));
    auto *guide = desktop.window().findChild<GuideWindow *>();
    QVERIFY(guide);
    QTRY_VERIFY(guide->isVisible());
    QVERIFY(guide->shownSection() > 0);
    const guide::Section &section = guide->sections().at(size_t(guide->shownSection()));
    QCOMPARE(section.title, key);
    const QString shown = guide->browser()->toPlainText();
    QVERIFY2(shown.startsWith(key), qPrintable(shown.left(80)));
    QVERIFY(shown.contains(QStringLiteral("What it computes")));

    guide->findChild<QPushButton *>(QStringLiteral("wholeGuideButton"))->click();
    QCOMPARE(guide->shownSection(), -1);
    const QString whole = guide->browser()->toPlainText();
    QVERIFY(whole.startsWith(QStringLiteral("modcalc guide")));
    for (const QString &other : catalogueKeys())
        QVERIFY2(
            whole.contains(QStringLiteral("\n") + other + QStringLiteral("\n")), qPrintable(other));
}

// Each section, as Qt's Markdown reader lays it out, holds every line the guide quotes from the
// log, its headings and its last words, and no raw HTML.
void DesktopAppTest::guideSectionsReadWhole()
{
    const std::vector<guide::Section> sections = guide::sections(guide::text());
    QVERIFY(qsizetype(sections.size()) > catalogueKeys().size());
    QTextDocument document;
    for (const guide::Section &section : sections) {
        document.setMarkdown(section.markdown);
        const QString shown = document.toPlainText();
        for (const QString &line : codeLines(section.markdown))
            QVERIFY2(shown.contains(line), qPrintable(section.title + ": " + line));
        for (const char *html : {"<table", "<img", "<!--", "</td>"})
            QVERIFY2(!shown.contains(QLatin1String(html)), qPrintable(section.title));
        QVERIFY2(shown.startsWith(section.title), qPrintable(section.title));
        // The last word of its text, past every table and picture.
        static const QRegularExpression word(QStringLiteral("(\\w+)\\W*$"));
        const QString lastWord = word.match(section.markdown).captured(1);
        QVERIFY2(!lastWord.isEmpty() && shown.contains(lastWord), qPrintable(section.title));
    }
}

// Sections are found by their headings, however the text around them changes.
void DesktopAppTest::guideFindsSectionsByHeading()
{
    const QString markdown = QStringLiteral(
        "# Title\n\nintro [link](#two-words)\n\n## `inverse`\n\ntext\n\n```text\n## not a "
        "heading\n```\n\n<!-- example inverse: 7 40 -->\n<table><tr><td>\n\n```text\nInverse: "
        "23\n```\n\n</td><td><img src=\"guide-inverse.png\" alt=\"The window\"></td></tr>"
        "</table>\n<!-- end of example -->\n\n## Two words\n\n### Sub part\n\n## isPrime: "
        "primes\n");
    const std::vector<guide::Section> sections = guide::sections(markdown);
    QCOMPARE(sections.size(), size_t(4));
    QCOMPARE(sections[0].title, QStringLiteral("Title"));
    QCOMPARE(guide::sectionFor(sections, QStringLiteral("inverse")), 1);
    QCOMPARE(guide::sectionFor(sections, QStringLiteral("isPrime")), 3);
    QCOMPARE(guide::sectionFor(sections, QStringLiteral("gcd")), -1);
    QCOMPARE(guide::sectionWithAnchor(sections, QStringLiteral("sub-part")), 2);
    QCOMPARE(guide::sectionWithAnchor(sections, QStringLiteral("two-words")), 2);
    QVERIFY(sections[1].markdown.contains(QStringLiteral("## not a heading")));
    QVERIFY(sections[1].markdown.contains(QStringLiteral("![The window](guide-inverse.png)")));
    QVERIFY(!sections[1].markdown.contains(QLatin1Char('<')));
}

void DesktopAppTest::tabOrder_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("fieldsRead");
    for (const char *key : {"inverse", "rsa_crypt", "rsa_sign", "euler", "isPrime"}) {
        const modcalc::Algorithm *algorithm = modcalc::findAlgorithm(key);
        QTest::newRow(key) << QString::fromLatin1(key) << algorithm->fieldsRead;
    }
}

// Tab goes through the fields the algorithm reads, the calculate button, the list, the log and
// the history, and round; Shift+Tab the same way back. Nothing holds the focus.
void DesktopAppTest::tabOrder()
{
    QFETCH(QString, key);
    QFETCH(int, fieldsRead);
    Desktop desktop;
    // A screen with room for the history beside the form.
    desktop.window().desktopWindow()->setAvailableArea(QRect(0, 0, 1920, 1080));
    desktop.window().desktopWindow()->resetZoom();
    QTRY_VERIFY(desktop.window().history()->isVisible());
    desktop.select(key);
    QList<QWidget *> chain;
    for (int number = 1; number <= fieldsRead; ++number)
        chain << desktop.field(number);
    chain << desktop.widget<QWidget>("calcButton") << desktop.widget<QWidget>("algorithmList")
          << desktop.log() << desktop.window().history()->list();
    chain.first()->setFocus(Qt::OtherFocusReason);
    if (fieldsRead > 0)
        desktop.field(1)->setEnabled(true);
    QTRY_COMPARE(QApplication::focusWidget(), chain.first());
    for (int step = 1; step <= chain.size(); ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), chain.at(step % chain.size()));
    }
    for (int step = chain.size() - 1; step >= 0; --step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), chain.at(step));
    }
    // The field with the focus is the active one.
    for (int number = 1; number <= 4; ++number)
        QCOMPARE(desktop.field(number)->isEnabled(), number == 1);
}

// Tab into a field selects its text, so typing replaces it; Space and Return on the focused
// calculate button calculate.
void DesktopAppTest::tabSelectsAndSpaceCalculates()
{
    Desktop desktop;
    desktop.select(QStringLiteral("inverse"));
    desktop.setFields({"3120", "17"});
    desktop.field(1)->setFocus();
    QTRY_VERIFY(desktop.field(1)->hasFocus());
    QTest::keyClick(desktop.field(1), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), desktop.field(2));
    QCOMPARE(desktop.field(2)->selectedText(), QStringLiteral("17"));
    QTest::keyClicks(desktop.field(2), QStringLiteral("40"));
    QCOMPARE(desktop.field(2)->text(), QStringLiteral("40"));
    QTest::keyClick(desktop.field(2), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(desktop.field(1)->selectedText(), QStringLiteral("3120"));
    QTest::keyClicks(desktop.field(1), QStringLiteral("7"));

    QTest::keyClick(desktop.field(1), Qt::Key_Tab);
    QTest::keyClick(desktop.field(2), Qt::Key_Tab);
    QPushButton *calculate = desktop.widget<QPushButton>("calcButton");
    QCOMPARE(QApplication::focusWidget(), calculate);
    QTest::keyClick(calculate, Qt::Key_Space);
    QCOMPARE(desktop.logText(),
        lines({"40,7,1,0,0,1,0,0", "7,5,0,1,1,-5,5,5", "5,2,1,-5,-1,6,1,2", "2,1,-1,6,3,-17,2,1",
            "Inverse: 23"}));
    QTest::keyClick(calculate, Qt::Key_Return);
    QCOMPARE(desktop.window().session().presses().size(), size_t(2));
}

// On the desktop each press starts under a heading with its history row's text, drawn above its
// first line and no text of the log; the device face draws none.
void DesktopAppTest::pressHeadings()
{
    Desktop desktop;
    desktop.calculate("isPrime", {"7"});
    desktop.widget<QPushButton>("calcButton")->click();
    const auto &presses = desktop.window().session().presses();
    QCOMPARE(presses.size(), size_t(2));
    auto *log = qobject_cast<LogView *>(desktop.log());
    QVERIFY(log->pressHeadings());
    for (const auto &press : presses) {
        const std::string row = modcalc::historyRowText(press);
        QCOMPARE(log->pressHeading(press.id), QString::fromUtf8(row.data(), int(row.size())));
        QVERIFY(log->pressHeading(press.id).contains(QStringLiteral("isPrime 7")));
    }
    QCOMPARE(desktop.logText(), QStringLiteral("Is Prime: 1\nIs Prime: 1\n"));
    int withRoom = 0;
    for (QTextBlock block = log->document()->firstBlock(); block.isValid(); block = block.next())
        withRoom += block.blockFormat().topMargin() > 0 ? 1 : 0;
    QCOMPARE(withRoom, 2);
    // The room follows the zoom.
    const qreal before = log->document()->firstBlock().blockFormat().topMargin();
    desktop.window().desktopWindow()->zoomTo(2.0);
    QVERIFY(log->document()->firstBlock().blockFormat().topMargin() > before);

    WindowDriver device;
    device.calculate("isPrime", {"7"});
    auto *deviceLog = qobject_cast<LogView *>(device.log());
    QVERIFY(!deviceLog->pressHeadings());
    QCOMPARE(deviceLog->document()->firstBlock().blockFormat().topMargin(), 0.0);
}

// Ctrl+S on the hand-held: no dialog, a dated file in the documents folder, and a line of the
// log's own that says where.
void DesktopAppTest::deviceSavesWithoutDialog()
{
    WindowDriver device;
    const QTemporaryDir documents;
    QFile dirs(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs");
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(documents.path()) + "\"\n");
    dirs.close();
    device.window().show();
    device.window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&device.window()));
    device.calculate("isPrime", {"7"});
    QTest::keySequence(device.window().windowHandle(), QKeySequence::Save);
    QVERIFY(!QApplication::activeModalWidget());
    const QStringList saved = QDir(documents.path()).entryList(QDir::Files);
    QCOMPARE(saved.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^modcalc-\\d{4}-\\d\\d-\\d\\d-\\d{6}\\.txt$"))
                 .match(saved.first())
                 .hasMatch(),
        qPrintable(saved.first()));
    const QString path = documents.filePath(saved.first());
    QVERIFY(device.logText().endsWith("[saved to " + QDir::toNativeSeparators(path) + "]\n"));
    // A second save within the second goes to a file of its own.
    QTest::keySequence(device.window().windowHandle(), QKeySequence::Save);
    QCOMPARE(QDir(documents.path()).entryList(QDir::Files).size(), 2);
}

void DesktopAppTest::historyRowsWhole_data()
{
    QTest::addColumn<QRect>("area");
    QTest::newRow("1366x768") << QRect(0, 0, 1366, 740);
    QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1050);
    QTest::newRow("2560x1440") << QRect(0, 0, 2560, 1410);
    QTest::newRow("3840x2160") << QRect(0, 0, 3840, 2130);
}

// At the first size and at every zoom step the screen has room for, the history shows each row
// whole (its text and the item's margins inside the list), and the window stays inside the
// available area, also after zooming in as far as it goes.
void DesktopAppTest::historyRowsWhole()
{
    QFETCH(QRect, area);
    Desktop desktop;
    DesktopWindow *window = desktop.window().desktopWindow();
    window->setAvailableArea(area);
    desktop.calculate("inverse", {"3120", "17"});
    desktop.calculate("rsa_decrypt", {"-2147483648", "2147483647", "65539", "65537"});
    window->resetZoom();
    QListView *list = desktop.window().history()->list();
    const auto rowsWhole = [&] {
        QTRY_VERIFY(list->isVisible());
        // The splitter lays the panel out once the window's new size reaches it.
        QTRY_VERIFY(list->viewport()->width() + list->frameWidth() * 2
            >= window->area()->splitter()->widget(1)->width() - 30);
        const QFontMetrics metrics(list->font());
        const int margins
            = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            QFont font = list->font();
            font.setBold(index.data(PressHistory::PressIdRole).toInt() < 0);
            const int needed = QFontMetrics(font).horizontalAdvance(index.data().toString());
            QVERIFY2(needed + margins <= list->viewport()->width(),
                qPrintable(QStringLiteral("%1 at %2x: %3 px in %4")
                               .arg(index.data().toString())
                               .arg(window->scaledForm()->zoom())
                               .arg(needed + margins)
                               .arg(list->viewport()->width())));
        }
    };
    for (double zoom : DesktopWindow::zoomSteps) {
        if (!window->fits(zoom))
            break;
        window->zoomTo(zoom);
        QVERIFY(area.contains(QRect(
            desktop.window().pos(), desktop.window().size() + DesktopWindow::frameAllowance)));
        // Where the screen has the room for the form and the history's widest row.
        const int wanted = window->scaledForm()->naturalSize(zoom).width()
            + window->area()->openingSideWidth(zoom) + window->area()->splitter()->handleWidth();
        if (wanted <= area.width() - DesktopWindow::frameAllowance.width())
            rowsWhole();
        if (QTest::currentTestFailed())
            return;
    }
    // A row longer than any before, at the first size: the history widens for it.
    window->resetZoom();
    desktop.calculate("rsa_decrypt", {"-2147483647", "-2147483646", "-65537", "-1"});
    const double zoom = window->scaledForm()->zoom();
    const int wanted = window->scaledForm()->leastSize(zoom).width()
        + window->area()->openingSideWidth(zoom) + window->area()->splitter()->handleWidth();
    if (wanted <= area.width() - DesktopWindow::frameAllowance.width()) {
        QTRY_VERIFY(
            desktop.window().history()->width() >= desktop.window().history()->sizeHint().width());
        rowsWhole();
    }
    // Zoomed from a place near the screen's bottom right corner, as far as it goes.
    window->zoomTo(1.0);
    const QPoint corner = area.bottomRight() - QPoint(desktop.window().width(), 0) / 2
        - QPoint(0, desktop.window().height() / 2);
    desktop.window().move(corner);
    for (int press = 0; press < int(DesktopWindow::zoomSteps.size()) + 1; ++press)
        desktop.key(QKeySequence::ZoomIn);
    QVERIFY(area.contains(
        QRect(desktop.window().pos(), desktop.window().size() + DesktopWindow::frameAllowance)));
    // And a zoom that leaves the window inside leaves it where it is.
    const QPoint place = desktop.window().pos();
    desktop.key(QKeySequence::ZoomOut);
    QCOMPARE(desktop.window().pos(), place);
}

// The width the user narrows the history to, and the window's place and size, are there again at
// the next start.
void DesktopAppTest::historyWidthAndPlaceKept()
{
    Desktop desktop;
    DesktopArea *area = desktop.window().desktopWindow()->area();
    QWidget *history = desktop.window().history();
    // Room for the history and to narrow it, inside the screen, at 1x.
    desktop.window().desktopWindow()->zoomTo(1.0);
    const int width = desktop.window().desktopWindow()->scaledForm()->leastSize(1.0).width() + 260;
    if (!desktop.window().desktopWindow()->availableArea().contains(
            QRect(QPoint(30, 40), QSize(width, 500) + DesktopWindow::frameAllowance)))
        QSKIP("this screen has no room for the form and the history at 1x");
    desktop.window().setGeometry(QRect(QPoint(30, 40), QSize(width, 500)));
    QTRY_COMPARE(area->width(), width);
    QTRY_VERIFY(history->isVisible());
    const int before = history->width();
    QSplitterHandle *handle = area->splitter()->handle(1);
    const QPoint grip = handle->rect().center();
    // A drag: the move with the button held, which QTest::mouseMove does not say.
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    const QPoint to = grip + QPoint(40, 0);
    QMouseEvent drag(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(handle, &drag);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
    QTRY_COMPARE(history->width(), before - 40);
    const QRect geometry = desktop.window().geometry();
    desktop.window().close();

    desktop.restart();
    desktop.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&desktop.window()));
    QCOMPARE(desktop.window().geometry(), geometry);
    QTRY_COMPARE(desktop.window().history()->width(), before - 40);
}

QTEST_MAIN(DesktopAppTest)
#include "tst_desktopapp.moc"
