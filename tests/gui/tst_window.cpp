// SPDX-License-Identifier: GPL-3.0-or-later
// The window itself: its widgets, the keypad, the field rotation, clearing, the algorithm
// catalogue, parsing of the fields, and the log that every calculation writes to.
#include <QAccessible>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include "desktopwindow.h"
#include "notice.h"
#include "press.h"
#include "session.h"
#include "windowdriver.h"

// Drives a real main window through WindowDriver and checks what a user would see: widget places
// and texts, the fields, the algorithm shown and the log. A test picks an algorithm, fills the
// four fields, clicks a button or calls the window directly, then compares the log text or widget
// state. The tests that use a window build their own driver, so no state passes from one to the
// next and their order does not matter. Expected algorithms and captions stand in a separate
// table, which is itself compared with the catalogue's keys.
class WindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs private slots as tests. A slot ending in _data only fills a table; the slot of
    // the same name without the suffix then runs once for each row, so the two must keep matching
    // names and column types.
    void widgets_data();
    void widgets();
    void widgetCreationOrder();
    void frameAndTitle();
    void startState();

    void keypad_data();
    void keypad();
    void fieldRotation();
    void clearEmptiesActiveFieldAndLog();
    void addNumberWithoutSender();

    void expectedTableFollowsTheCatalogue();
    void catalogue_data();
    void catalogue();
    void fullCycleReturnsToStart();
    void powerPresetsFieldOne();
    void unknownKeySelectsInverse();

    void parsing_data();
    void parsing();
    void fieldNotAnInteger_data();
    void fieldNotAnInteger();
    void eulerPrintsNothing();
    void fieldsSurviveCalculation();

    void printConcatenates();
    void printLeavesTypedMarkupAlone();
    void printAppendsAtEndWhateverTheCursor();
    void newestLineInViewAfterLongCalculation();
    void errorLine_data();
    void errorLine();
    void runawayTraceIsStopped();
    void undoClearByTouch();
    void noticeShowsAllOfItsText_data();
    void noticeShowsAllOfItsText();
    void ctrlZWithoutClearUndoesTyping();
    void lowerTraceBound();
};

void WindowTest::widgets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text"); // as shown after start-up

    // The widget's name doubles as the row name, so a failure names the widget at once.
    auto row = [](const char *name, const char *cls, QRect geometry, const char *text) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(cls) << geometry
                            << QString::fromLatin1(text);
    };
    row("lineEdit_1", "QLineEdit", {10, 10, 51, 25}, "");
    row("lineEdit_2", "QLineEdit", {70, 10, 51, 25}, "");
    row("lineEdit_3", "QLineEdit", {130, 10, 51, 25}, "");
    row("lineEdit_4", "QLineEdit", {190, 10, 51, 25}, "");
    row("label_1", "QLabel", {10, 40, 51, 16}, "Number");
    row("label_2", "QLabel", {70, 40, 51, 16}, "Euler");
    row("label_3", "QLabel", {130, 40, 51, 16}, "x");
    row("label_4", "QLabel", {190, 40, 51, 16}, "x");
    row("pushButton_0", "QPushButton", {10, 70, 31, 31}, "0");
    row("pushButton_1", "QPushButton", {70, 70, 31, 31}, "1");
    row("pushButton_2", "QPushButton", {130, 70, 31, 31}, "2");
    row("pushButton_3", "QPushButton", {190, 70, 31, 31}, "3");
    row("pushButton_4", "QPushButton", {250, 70, 31, 31}, "4");
    row("pushButton_7", "QPushButton", {130, 110, 31, 31}, "7");
    row("pushButton_5", "QPushButton", {10, 110, 31, 31}, "5");
    row("pushButton_9", "QPushButton", {250, 110, 31, 31}, "9");
    row("pushButton_8", "QPushButton", {190, 110, 31, 31}, "8");
    row("pushButton_6", "QPushButton", {70, 110, 31, 31}, "6");
    row("forwardButton", "QPushButton", {250, 10, 21, 26}, ">");
    row("output", "QTextEdit", {10, 150, 301, 81}, "");
    row("calcButton", "QPushButton", {250, 40, 71, 21}, "inverse");
    row("nextAlgoButton", "QPushButton", {290, 70, 20, 21}, "n");
    row("clearButton", "QPushButton", {290, 10, 20, 21}, "c");
    row("button_quit", "QPushButton", {300, 120, 20, 20}, "q");
}

// Finds the widget by object name as a plain QWidget, so that a wrong class is reported by the
// class check with the actual class name, not as a missing widget.
void WindowTest::widgets()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    WindowDriver driver;
    QWidget *w = driver.window().findChild<QWidget *>(name);
    QVERIFY2(w, qPrintable(name));
    // Of that class or one derived from it: the log is a LogView, which is a QTextEdit.
    QVERIFY2(w->inherits(qPrintable(className)), w->metaObject()->className());
    // Geometry is relative to the parent, so the numbers in the table hold only together with the
    // parent check that follows.
    QCOMPARE(w->geometry(), geometry);
    QCOMPARE(w->parentWidget(), driver.window().centralWidget());

    // The class check above guarantees that one of these branches fits the row; each reads the
    // text by the accessor its class has.
    if (auto *button = qobject_cast<QPushButton *>(w))
        QCOMPARE(button->text(), text);
    else if (auto *label = qobject_cast<QLabel *>(w))
        QCOMPARE(label->text(), text);
    else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        QCOMPARE(edit->text(), text);
        QVERIFY(!edit->isReadOnly());
        // No validator and no shortened length: a field takes any text, and a bad number is
        // reported only when the calculation runs, as the parsing tests expect.
        QVERIFY(!edit->validator());
        // Compared with a fresh QLineEdit, so the test follows Qt's own default and not a copied
        // number.
        QCOMPARE(edit->maxLength(), QLineEdit().maxLength());
    } else if (auto *log = qobject_cast<QTextEdit *>(w)) {
        QCOMPARE(log->toPlainText(), text);
        // The log can be typed into; printLeavesTypedMarkupAlone relies on that.
        QVERIFY(!log->isReadOnly());
    }
}

// Reads the central widget's direct children, which Qt lists in the order they were added. Raising
// or lowering a widget moves it in that list, so doing so would also fail here. The digits run 7,
// 5, 9, 8, 6 after 4, not in numeric order.
void WindowTest::widgetCreationOrder()
{
    // Creation order is also the default focus order of the keypad.
    const QStringList expected = {"lineEdit_1", "lineEdit_2", "lineEdit_3", "lineEdit_4", "label_1",
        "label_2", "label_3", "label_4", "pushButton_0", "pushButton_1", "pushButton_2",
        "pushButton_3", "pushButton_4", "pushButton_7", "pushButton_5", "pushButton_9",
        "pushButton_8", "pushButton_6", "forwardButton", "output", "calcButton", "nextAlgoButton",
        "clearButton", "button_quit"};
    WindowDriver driver;
    QWidget *central = driver.window().centralWidget();
    QCOMPARE(central->objectName(), QStringLiteral("centralWidget"));
    QStringList names;
    for (QObject *child : central->children()) {
        // Children that are not widgets, such as a layout, are passed over. A widget without a
        // name would add an empty string and fail the comparison.
        if (child->isWidgetType())
            names << child->objectName();
    }
    QCOMPARE(names, expected);
}

void WindowTest::frameAndTitle()
{
    WindowDriver driver;
    MainWindow &w = driver.window();
    QVERIFY(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(w.isWindow());
    // The program's name, as the desktop face has it: the task list and screen readers read it.
    QCOMPARE(w.windowTitle(), QStringLiteral("modcalc"));
    // Asks the accessibility layer itself, since a screen reader gets its name from there and not
    // from windowTitle().
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&w);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("modcalc"));
    QCOMPARE(w.objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(w.size(), QSize(320, 240));
    // menuWidget() and findChild() only look. QMainWindow's menuBar() and statusBar() create the
    // bar when there is none, so calling them here would make the very thing being ruled out.
    QVERIFY(!w.menuWidget());
    QVERIFY(!w.findChild<QStatusBar *>());
}

// Only the active field is enabled, so the enabled state is how these tests tell which field the
// keypad writes to.
void WindowTest::startState()
{
    WindowDriver driver;
    QVERIFY(driver.field(1)->isEnabled());
    for (int n = 2; n <= 4; ++n)
        QVERIFY(!driver.field(n)->isEnabled());
    for (int n = 1; n <= 4; ++n)
        QVERIFY(driver.field(n)->text().isEmpty());
    QVERIFY(driver.logText().isEmpty());
    // Digits reach field 1 first.
    driver.widget<QPushButton>("pushButton_7")->click();
    QCOMPARE(driver.field(1)->text(), QStringLiteral("7"));
}

// Presses are button object names without the "pushButton_" prefix for digits; ">" and "c" are
// the field-rotation and clear buttons.
void WindowTest::keypad_data()
{
    // Columns: the buttons in order, the texts of fields 1 to 4 afterwards, and the number of the
    // one field left enabled.
    QTest::addColumn<QStringList>("presses");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<int>("active");

    QTest::newRow("4 then 2") << QStringList {"4", "2"} << QStringList {"42", "", "", ""} << 1;
    // Field text is kept as typed and not turned into a number until a calculation, so two zeros
    // stay "00".
    QTest::newRow("leading zeros stay")
        << QStringList {"0", "0"} << QStringList {"00", "", "", ""} << 1;
    QTest::newRow("every digit") << QStringList {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}
                                 << QStringList {"0123456789", "", "", ""} << 1;
    QTest::newRow("one digit per field")
        << QStringList {"1", ">", "2", ">", "3", ">", "4"} << QStringList {"1", "2", "3", "4"} << 4;
    // Four presses of ">" go 1, 2, 3, 4 and back to 1, where the 5 is added behind the 1 already
    // there: "15".
    QTest::newRow("back to field 1 appends")
        << QStringList {"1", ">", ">", ">", ">", "5"} << QStringList {"15", "", "", ""} << 1;
    // The 4 goes to field 1 and the 2 to field 2, which is active when "c" comes, so field 1 keeps
    // its 4 and field 2 stays active.
    QTest::newRow("clear empties only the active field")
        << QStringList {"4", ">", "2", "c"} << QStringList {"4", "", "", ""} << 2;
}

// Replays a row's presses as real mouse clicks, then checks all four fields and which one is
// enabled.
void WindowTest::keypad()
{
    QFETCH(QStringList, presses);
    QFETCH(QStringList, fields);
    QFETCH(int, active);

    WindowDriver driver;
    // Text in the log beforehand lets the last check see both sides: "c" must empty it, and digits
    // and ">" must leave it.
    driver.log()->setPlainText(QStringLiteral("earlier lines\n"));
    for (const QString &press : presses) {
        const QString name = press == ">" ? QStringLiteral("forwardButton")
            : press == "c"                ? QStringLiteral("clearButton")
                                          : QStringLiteral("pushButton_") + press;
        QPushButton *button = driver.window().findChild<QPushButton *>(name);
        QVERIFY2(button, qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    for (int n = 1; n <= 4; ++n) {
        QCOMPARE(driver.field(n)->text(), fields.at(n - 1));
        QCOMPARE(driver.field(n)->isEnabled(), n == active);
    }
    // The log is empty exactly when the row pressed "c"; a digit that cleared it would fail as
    // surely as a "c" that did not.
    QCOMPARE(driver.logText().isEmpty(), presses.contains("c"));
}

// Nine presses pass the wrap from field 4 to field 1 twice, and after each one exactly one field
// may be enabled.
void WindowTest::fieldRotation()
{
    WindowDriver driver;
    auto *forward = driver.widget<QPushButton>("forwardButton");
    const int expectedActive[] = {2, 3, 4, 1, 2, 3, 4, 1, 2};
    for (int expected : expectedActive) {
        forward->click();
        for (int n = 1; n <= 4; ++n)
            QCOMPARE(driver.field(n)->isEnabled(), n == expected);
    }
}

void WindowTest::clearEmptiesActiveFieldAndLog()
{
    WindowDriver driver;
    driver.setFields({"11", "22", "33", "44"});
    // An algorithm other than the starting one, so that a clear which also reset the selection
    // would show up in the button and caption checks below.
    driver.select("gcd");
    driver.window().print("some output\n");
    driver.widget<QPushButton>("clearButton")->click();
    // Field 1 is the active one here since ">" was not pressed; the other three must keep their
    // numbers.
    QCOMPARE(driver.field(1)->text(), QString());
    QCOMPARE(driver.field(2)->text(), QStringLiteral("22"));
    QCOMPARE(driver.field(3)->text(), QStringLiteral("33"));
    QCOMPARE(driver.field(4)->text(), QStringLiteral("44"));
    QVERIFY(driver.logText().isEmpty());
    QCOMPARE(driver.widget<QPushButton>("calcButton")->text(), QStringLiteral("gcd"));
    QCOMPARE(driver.widget<QLabel>("label_1")->text(), QStringLiteral("a"));
    QVERIFY(driver.field(1)->isEnabled());

    // Clearing what is already empty changes nothing.
    driver.widget<QPushButton>("clearButton")->click();
    QVERIFY(driver.logText().isEmpty());
    QVERIFY(driver.field(1)->text().isEmpty());
}

void WindowTest::addNumberWithoutSender()
{
    WindowDriver driver;
    driver.field(1)->setText("12");
    driver.window().addNumber(); // a direct call has no sender: nothing to add
    QCOMPARE(driver.field(1)->text(), QStringLiteral("12"));
}

namespace {

// What each algorithm shows, written out again here, not taken from the catalogue, so that the
// window is checked against an independent statement of it.
struct ExpectedAlgorithm
{
    const char *key;
    // For label_1 to label_4 in that order. The caption "x" marks a field the algorithm does not
    // read.
    QStringList captions;
    const char *preset; // what entering it writes into field 1 ("": nothing)
};

// Order matters: it is compared with the catalogue's, and it is the order in which "n" steps.
// Captions are compared letter for letter, so the spellings here must be those the window shows.
const ExpectedAlgorithm expectedAlgorithms[] = {
    {"inverse", {"Number", "Euler", "x", "x"}, ""},
    {"rsa_crypt", {"M", "PK", "modolus", "x"}, ""},
    {"rsa_sign", {"M", "p", "q", "PK"}, ""},
    {"rsa_decrypt", {"M", "p", "q", "PK"}, ""},
    {"euler", {"Number", "x", "x", "x"}, ""},
    {"pocklington", {"Prime", "Factor", "x", "x"}, ""},
    {"gcd", {"a", "b", "x", "x"}, ""},
    {"power", {"Factor", "Number", "Power", "Modulu"}, "1"},
    {"order", {"Element", "Modulu", "Euler", "x"}, ""},
    {"primitiv", {"Euler", "Modulu", "x", "x"}, ""},
    {"RabinCrypt", {"Message", "Modulu", "x", "x"}, ""},
    {"RabinDecrypt", {"Message", "p", "q", "x"}, ""},
    {"isPrime", {"Number", "x", "x", "x"}, ""},
};

// Linear, case-sensitive search by key. Returns a pointer into the static table, or nullptr for a
// key it lacks, which the caller must check before use.
const ExpectedAlgorithm *expectedAlgorithm(const QString &key)
{
    for (const ExpectedAlgorithm &expected : expectedAlgorithms) {
        if (key == QLatin1String(expected.key))
            return &expected;
    }
    return nullptr;
}

// Reads the captions from the labels in the window, in field order, so that they compare directly
// with ExpectedAlgorithm::captions.
QStringList captionsOf(WindowDriver &driver)
{
    QStringList texts;
    for (int n = 1; n <= 4; ++n)
        texts << driver.window().findChild<QLabel *>(QStringLiteral("label_%1").arg(n))->text();
    return texts;
}

} // namespace

// The table above names the catalogue's algorithms in its order: one gained, lost, renamed or
// moved in the catalogue fails here until the table says so too.
void WindowTest::expectedTableFollowsTheCatalogue()
{
    // Keys are gathered in table order and compared as a list, so a wrong order fails just as a
    // wrong name does.
    QStringList keys;
    for (const ExpectedAlgorithm &expected : expectedAlgorithms)
        keys << QLatin1String(expected.key);
    QCOMPARE(keys, catalogueKeys());
}

// "n" pressed k times from the start shows the catalogue's k-th algorithm, with its captions;
// the press that enters it writes its preset into field 1 and leaves the other fields alone.
void WindowTest::catalogue_data()
{
    QTest::addColumn<int>("presses");
    QTest::addColumn<QString>("key");

    const QStringList keys = catalogueKeys();
    // The row index is the number of presses: 0 for "inverse", 7 for "power" in the table's order.
    for (qsizetype i = 0; i < keys.size(); ++i)
        QTest::newRow(qPrintable(keys.at(i))) << int(i) << keys.at(i);
    // With 13 algorithms, the 13th press leaves the last one and must show the first again.
    QTest::newRow("the last wraps to the first") << int(keys.size()) << keys.first();
}

void WindowTest::catalogue()
{
    QFETCH(int, presses);
    QFETCH(QString, key);
    const ExpectedAlgorithm *expected = expectedAlgorithm(key);
    // Stops the row with a readable message for a key the table lacks; the pointer is used below
    // without another check.
    QVERIFY2(expected, qPrintable(key + QLatin1String(" is not in the expected table")));

    WindowDriver driver;
    auto *next = driver.widget<QPushButton>("nextAlgoButton");
    const QStringList fields = {"77", "88", "99", "66"};
    for (int i = 0; i < presses; ++i) {
        // Refilled before each press, so that only the last press can have left its mark. For
        // "order", press 7 enters "power" and writes "1" into field 1; without the refill that 1
        // would still stand after press 8, where 77 is expected.
        driver.setFields(fields);
        QTest::mouseClick(next, Qt::LeftButton);
    }
    QCOMPARE(driver.widget<QPushButton>("calcButton")->text(), key);
    QCOMPARE(captionsOf(driver), expected->captions);
    // With no press the loop did not run and the fields were not filled, so there is nothing to
    // compare.
    if (presses > 0) {
        const QString preset = QLatin1String(expected->preset);
        QCOMPARE(driver.field(1)->text(), preset.isEmpty() ? fields.at(0) : preset);
        for (int n = 2; n <= 4; ++n)
            QCOMPARE(driver.field(n)->text(), fields.at(n - 1));
    }
}

// From each algorithm in turn, a full round of presses must restore both key and captions. The
// extra press at the end of the loop moves on to the next start, so 13 algorithms take 13 * 14 =
// 182 presses.
void WindowTest::fullCycleReturnsToStart()
{
    WindowDriver driver;
    auto *next = driver.widget<QPushButton>("nextAlgoButton");
    auto *calc = driver.widget<QPushButton>("calcButton");
    const qsizetype algorithms = catalogueKeys().size();
    for (qsizetype start = 0; start < algorithms; ++start) {
        const QString key = calc->text();
        const QStringList before = captionsOf(driver);
        for (qsizetype i = 0; i < algorithms; ++i)
            next->click();
        QCOMPARE(calc->text(), key);
        QCOMPARE(captionsOf(driver), before);
        next->click();
    }
}

// The preset belongs to entering "power", not to being in it: a value typed afterwards survives
// leaving, and the next entry overwrites it. Fields 2 and 4 are checked to show that only field 1
// is touched.
void WindowTest::powerPresetsFieldOne()
{
    WindowDriver driver;
    driver.setFields({"77", "88", "99", "66"});
    driver.select("power");
    QCOMPARE(driver.field(1)->text(), QStringLiteral("1"));
    QCOMPARE(driver.field(2)->text(), QStringLiteral("88"));

    driver.field(1)->setText("5");
    driver.widget<QPushButton>("nextAlgoButton")->click(); // leaving "power" keeps the fields
    QCOMPARE(driver.field(1)->text(), QStringLiteral("5"));
    driver.select("power"); // and every entry presets again
    QCOMPARE(driver.field(1)->text(), QStringLiteral("1"));
    QCOMPARE(driver.field(4)->text(), QStringLiteral("66"));
}

// Keys are matched with regard to case, so "Inverse" is unknown. The button shows the text it was
// given, while captions, calculation and the next step of "n" are those of "inverse".
void WindowTest::unknownKeySelectsInverse()
{
    WindowDriver driver;
    driver.select("gcd");
    driver.window().changeState(QStringLiteral("Inverse"));
    QCOMPARE(driver.widget<QPushButton>("calcButton")->text(), QStringLiteral("Inverse"));
    QCOMPARE(driver.widget<QLabel>("label_1")->text(), QStringLiteral("Number"));
    QCOMPARE(driver.widget<QLabel>("label_2")->text(), QStringLiteral("Euler"));
    // It calculates as "inverse" does, and "n" goes on to "rsa_crypt".
    driver.setFields({"7", "40"});
    // 7 * 23 = 161 = 4 * 40 + 1, so 23 is the inverse of 7 modulo 40. Only the end is compared,
    // because the trace comes before the result.
    QVERIFY(driver.calculate().endsWith(QStringLiteral("Inverse: 23\n")));
    driver.widget<QPushButton>("nextAlgoButton")->click();
    QCOMPARE(driver.widget<QPushButton>("calcButton")->text(), QStringLiteral("rsa_crypt"));
}

// A field's text becomes its number; an empty field is 0, and any other text that is not a
// decimal integer in range stops the calculation with one error line. "gcd" with 0 in field 2
// echoes the magnitude of what field 1 parsed to.
void WindowTest::parsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("log");

    const QString notAnInteger = QStringLiteral("Error: field 1 is not a 32-bit integer\n");
    QTest::newRow("empty") << ""
                           << "0\n";
    QTest::newRow("digits") << "1234"
                            << "1234\n";
    // Read as decimal, not octal, which would give 34.
    QTest::newRow("leading zeros") << "0042"
                                   << "42\n";
    QTest::newRow("largest int") << "2147483647"
                                 << "2147483647\n";
    // The magnitude, 2147483648, is one more than the largest 32-bit int, so this row also checks
    // that the result is not squeezed back into one.
    QTest::newRow("smallest int") << "-2147483648"
                                  << "2147483648\n";
    QTest::newRow("plus sign") << "+5"
                               << "5\n";
    // Spaces around a number are ignored, but spaces inside it, or spaces with no number at all,
    // are errors, as the last two rows show.
    QTest::newRow("surrounding spaces") << " 9 "
                                        << "9\n";
    // Together with the largest and smallest int above, this row and the next pin both ends of the
    // range to the exact number.
    QTest::newRow("one past largest") << "2147483648" << notAnInteger;
    QTest::newRow("one below smallest") << "-2147483649" << notAnInteger;
    QTest::newRow("eleven digits") << "12345678901" << notAnInteger;
    QTest::newRow("letters") << "abc" << notAnInteger;
    QTest::newRow("trailing letter") << "12a" << notAnInteger;
    QTest::newRow("hexadecimal") << "0x10" << notAnInteger;
    QTest::newRow("exponent") << "1e3" << notAnInteger;
    QTest::newRow("decimal point") << "2.0" << notAnInteger;
    QTest::newRow("minus sign alone") << "-" << notAnInteger;
    QTest::newRow("two minus signs") << "--5" << notAnInteger;
    QTest::newRow("space inside") << "1 2" << notAnInteger;
    QTest::newRow("only spaces") << "  " << notAnInteger;
}

void WindowTest::parsing()
{
    QFETCH(QString, text);
    QFETCH(QString, log);

    WindowDriver driver;
    // Field 2 is 0 and gcd(n, 0) is the magnitude of n, so the output is the parsed number without
    // its sign, or the error line alone.
    QCOMPARE(driver.calculate("gcd", {text, "0"}), log);
}

// Which field the error names, and that nothing of the calculation is printed before it.
void WindowTest::fieldNotAnInteger_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("log");

    QTest::newRow("field 4") << "power" << QStringList {"1", "3", "4", "99999999999"}
                             << "Error: field 4 is not a 32-bit integer\n";
    // Fields 3 and 4 are both bad; only the lower one is named, so the check goes in field order
    // and stops at the first.
    QTest::newRow("first of two bad fields") << "rsa_sign" << QStringList {"4", "3", "x1", "y"}
                                             << "Error: field 3 is not a 32-bit integer\n";
    // "primitiv" prints two lines before it checks anything; they do not appear.
    QTest::newRow("nothing printed before")
        << "primitiv" << QStringList {"6", "7a"} << "Error: field 2 is not a 32-bit integer\n";
    // Empty fields count as 0 and pass; the error names field 3, not the empty ones before it.
    QTest::newRow("empty fields beside a bad one")
        << "order" << QStringList {"", "", "6-"} << "Error: field 3 is not a 32-bit integer\n";
    // Fields captioned "x" are not read, whatever they hold.
    QTest::newRow("unread fields")
        << "isPrime" << QStringList {"97", "junk", "2147483648", "-"} << "Is Prime: 1\n";
    // Field 4 is not read by "RabinDecrypt", so the whole trace appears. In it 23 % 7 = 2 gives r
    // = 2 ^ 2 = 4, and 23 % 11 = 1 gives s = 1. The four roots modulo 77 come in pairs that add up
    // to it: 67 + 10 and 45 + 32. The root taken is 45, binary 101101, whose halves 101 and 101
    // are both 5.
    QTest::newRow("unread field 4")
        << "RabinDecrypt" << QStringList {"23", "7", "11", "no"}
        << lines({"7 * 8 + 11 * -5 = 1", "1*23 ^ 2 % 7 = 4", "1*23 ^ 3 % 11 = 1", "a 8 / b -5",
               "r 4 / s 1", "x: 67 / 1000011", "ix: 10 / 1010", "y: 45 / 101101", "iy: 32 / 100000",
               "number: 45 / 101101", "front: 5 / 101", "back: 5 / 101", "Rabin DeCrypt: 5"});
}

// Runs one calculation and compares its full output, then runs a second with good numbers under
// the same algorithm to show that an error leaves nothing blocked.
void WindowTest::fieldNotAnInteger()
{
    QFETCH(QString, key);
    QFETCH(QStringList, fields);
    QFETCH(QString, log);

    WindowDriver driver;
    QCOMPARE(driver.calculate(key, fields), log);
    // The fields keep their texts, to be corrected, and the window goes on calculating.
    QCOMPARE(driver.field(1)->text(), fields.at(0));
    // All four are valid integers, whichever fields the row's algorithm reads.
    driver.setFields({"23", "7", "11", "7"});
    driver.widget<QPushButton>("calcButton")->click();
    // The second calculation writes behind the first, so the old log must still be the beginning;
    // only the text after it is searched for an error.
    QVERIFY(driver.logText().startsWith(log));
    QVERIFY(!driver.logText().mid(log.size()).contains(QLatin1String("Error")));
}

void WindowTest::eulerPrintsNothing()
{
    WindowDriver driver;
    driver.select("euler");
    driver.setFields({"12", "", "", ""});
    // Seeding the log catches more than an empty log would: both a printed line and an unwanted
    // clearing would change "kept".
    driver.log()->setPlainText("kept\n");
    driver.widget<QPushButton>("calcButton")->click();
    QCOMPARE(driver.logText(), QStringLiteral("kept\n"));
}

void WindowTest::fieldsSurviveCalculation()
{
    WindowDriver driver;
    driver.select("isPrime");
    driver.setFields({"97", "5", "6", "7"});
    driver.widget<QPushButton>("calcButton")->click();
    driver.widget<QPushButton>("calcButton")->click();
    // Successive calculations accumulate in the log; fields and state stay.
    QCOMPARE(driver.logText(), QStringLiteral("Is Prime: 1\nIs Prime: 1\n"));
    QCOMPARE(driver.field(1)->text(), QStringLiteral("97"));
    QCOMPARE(driver.field(4)->text(), QStringLiteral("7"));
    QCOMPARE(driver.widget<QPushButton>("calcButton")->text(), QStringLiteral("isPrime"));
}

// print() adds no line break of its own, so callers must supply it. "a" and "b" join to "ab", and
// an empty string changes nothing, not even by starting a line.
void WindowTest::printConcatenates()
{
    WindowDriver driver;
    driver.window().print("a");
    driver.window().print("b");
    QCOMPARE(driver.logText(), QStringLiteral("ab"));
    driver.window().print("");
    QCOMPARE(driver.logText(), QStringLiteral("ab"));
    driver.window().print("\nc\n");
    QCOMPARE(driver.logText(), QStringLiteral("ab\nc\n"));
}

// The log holds plain text whether typed or printed. Tags taken as markup would vanish from
// logText(), so each comparison would fail if typing, a calculation or print() treated them as
// HTML.
void WindowTest::printLeavesTypedMarkupAlone()
{
    WindowDriver driver;
    driver.log()->setFocus();
    QTest::keyClicks(driver.log(), "<b>typed");
    QTest::keyClick(driver.log(), Qt::Key_Return);
    QTest::keyClicks(driver.log(), "second line & more");
    QTest::keyClick(driver.log(), Qt::Key_Return);
    const QString typed = driver.logText();
    QCOMPARE(typed, QStringLiteral("<b>typed\nsecond line & more\n"));

    driver.select("isPrime");
    driver.setFields({"9"});
    driver.widget<QPushButton>("calcButton")->click();
    driver.window().print("<i>x</i>\n");
    QCOMPARE(driver.logText(), typed + "Is Prime: 0\n<i>x</i>\n");
    QVERIFY(!driver.log()->toHtml().contains("<b>typed</b>"));
}

// Printing must neither go in at the user's cursor nor replace or drop the selection.
void WindowTest::printAppendsAtEndWhateverTheCursor()
{
    WindowDriver driver;
    driver.window().print("first\nsecond\n");
    QTextCursor cursor = driver.log()->textCursor();
    cursor.setPosition(2);
    // Positions 2 to 8 cover "rst", the line break and "se", so a print at the cursor would
    // overwrite parts of both lines.
    cursor.setPosition(8, QTextCursor::KeepAnchor); // a selection in the middle
    driver.log()->setTextCursor(cursor);
    driver.window().print("third\n");
    QCOMPARE(driver.logText(), QStringLiteral("first\nsecond\nthird\n"));
    // Both sides come from selectedText(), which gives a line break as a paragraph separator and
    // not as "\n", so comparing with a literal would need a conversion.
    QCOMPARE(driver.log()->textCursor().selectedText(), cursor.selectedText());
}

void WindowTest::newestLineInViewAfterLongCalculation()
{
    WindowDriver driver;
    driver.window().show();
    // Scrolling depends on a real layout, which the log gets only once the window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&driver.window()));
    driver.select("inverse");
    driver.setFields({"-10", "7"}); // a table of 1000 rows
    driver.widget<QPushButton>("calcButton")->click();
    QScrollBar *bar = driver.log()->verticalScrollBar();
    // Makes sure the text is taller than the log; otherwise the newest line would be in view
    // without any scrolling.
    QVERIFY(bar->maximum() > 0);
    // The layout of the table goes on in the event loop; the log follows it.
    QTRY_VERIFY(newestLineOnBottomRow(driver.log()));
    QVERIFY(driver.logText().endsWith("Error: no inverse found in 1000 steps\n"));

    // A single print outside a calculation scrolls as well.
    bar->setValue(0);
    driver.window().print("one more\n");
    QTRY_VERIFY(newestLineOnBottomRow(driver.log()));
}

// An operation that stops the calculation leaves its earlier lines, one error line and no
// result line; the window goes on working.
void WindowTest::errorLine_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("expected");

    // The error always stands on a line of its own: a break is put in front only when the log ends
    // in the middle of a line, so a log that already ends with one gets no blank line.
    QTest::newRow("empty log") << ""
                               << "Error: division by zero\n";
    QTest::newRow("log ends with a line break") << "earlier\n"
                                                << "earlier\nError: division by zero\n";
    QTest::newRow("log ends mid-line") << "earlier"
                                       << "earlier\nError: division by zero\n";
}

void WindowTest::errorLine()
{
    QFETCH(QString, before);
    QFETCH(QString, expected);

    WindowDriver driver;
    driver.select("power");
    // Field 4 is the modulus, and 0 there makes the calculation stop with a division by zero.
    driver.setFields({"1", "3", "4", "0"});
    driver.log()->setPlainText(before);
    driver.widget<QPushButton>("calcButton")->click();
    QCOMPARE(driver.logText(), expected);

    driver.setFields({"1", "3", "4", "7"});
    driver.widget<QPushButton>("calcButton")->click();
    // 3 ^ 4 = 81 = 11 * 7 + 4, so the result is 4. It follows the error line directly, which shows
    // that the error ended with its own line break.
    QCOMPARE(driver.logText(), expected + "1*3 ^ 4 % 7 = 4\nPower: 4\n");
}

// Checks the upper bound on a trace in two places: the log, which shows only its newest lines, and
// the saved document, which must hold every line up to the bound.
void WindowTest::runawayTraceIsStopped()
{
    // Modulo 2 every odd candidate has order 1, so the search for an element of order
    // 2147483647 prints one line per odd candidate and never finds one.
    WindowDriver driver;
    const QString log = driver.calculate("primitiv", {"2147483647", "2"});
    // The log shows the newest lines under one of its own; the saved document has them all.
    const QStringList shown = log.split('\n');
    // split() gives an empty last item after the final line break, hence the + 1.
    QCOMPARE(shown.size(), modcalc::Session::keptLines + 1); // and the empty tail
    // The calculation wrote maxTraceLines lines and one error line. The log shows keptLines lines,
    // one of them this note, so keptLines - 1 real ones remain and the rest are counted as hidden.
    QCOMPARE(shown.front(),
        QStringLiteral("[%1 earlier lines of this calculation are not shown here: the journal "
                       "and the saved document keep them]")
            .arg(modcalc::maxTraceLines + 1 - (modcalc::Session::keptLines - 1)));
    QTemporaryDir dir;
    const QString path = dir.filePath("saved.txt");
    QString error;
    QString note;
    QVERIFY2(driver.window().saveSession(path, &error, &note), qPrintable(error));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QString document = QString::fromUtf8(saved.readAll());
    // The note stands only in the log, so it is dropped first; the other shown lines must be the
    // document's very end, character for character.
    QVERIFY(document.endsWith(shown.mid(1).join('\n')));
    QStringList lines = document.split('\n');
    // Cuts off whatever the document has before this calculation, so that the indexes below count
    // from the first trace line.
    lines = lines.mid(
        lines.indexOf(QStringLiteral("Number of Primitive Elements = Euler(Euler(Prime)).")));
    QCOMPARE(lines.size(), modcalc::maxTraceLines + 2); // the error line and the empty tail
    // Two heading lines take indexes 0 and 1, and the candidates start with 3 at index 2. Index k
    // holds candidate 2k - 1, so the last line, index 99999, holds 199997.
    QCOMPARE(lines.at(2), QStringLiteral("1*3 ^ 1 % 2 = 1"));
    QCOMPARE(lines.at(modcalc::maxTraceLines - 1), QStringLiteral("1*199997 ^ 1 % 2 = 1"));
    QCOMPARE(
        lines.at(modcalc::maxTraceLines), QStringLiteral("Error: trace longer than 100000 lines"));

    // A stopped calculation must not use up the bound for the next one.
    QCOMPARE(driver.calculate("isPrime", {"7"}), QStringLiteral("Is Prime: 1\n"));
}

void WindowTest::undoClearByTouch()
{
    // On the hand-held "c" is the only touch way to correct a field: right after it, a button
    // over the log, inside the screen, brings the log and the field back; the form stays put.
    WindowDriver driver;
    MainWindow &window = driver.window();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    driver.calculate("gcd", {"12", "18"});
    const QString log = driver.logText();
    // Geometry of each named widget before the clear, keyed by object name, to prove afterwards
    // that the undo button pushed nothing aside.
    QHash<QString, QRect> places;
    for (const QWidget *widget : window.findChildren<QWidget *>()) {
        if (!widget->objectName().isEmpty())
            places.insert(widget->objectName(), widget->geometry());
    }
    driver.widget<QPushButton>("clearButton")->click();
    QCOMPARE(driver.logText(), QString());
    QCOMPARE(driver.field(1)->text(), QString());

    QPushButton *undo = window.notice()->actionButton();
    QVERIFY(undo->isVisible());
    // The window's whole area, in the window's own coordinates. The log and the button are mapped
    // into the same coordinates below, since their geometry is relative to different parents.
    const QRect screen(0, 0, 320, 240);
    const QRect logArea(driver.log()->mapTo(&window, QPoint(0, 0)), driver.log()->size());
    const QRect button(undo->mapTo(&window, QPoint(0, 0)), undo->size());
    // The button must be wholly inside, as a part beyond the edge could not be touched; on failure
    // the message gives its place and size.
    QVERIFY2(screen.contains(button),
        qPrintable(QStringLiteral("%1,%2 %3x%4")
                       .arg(button.x())
                       .arg(button.y())
                       .arg(button.width())
                       .arg(button.height())));
    QVERIFY(logArea.contains(button));
    for (auto place = places.cbegin(); place != places.cend(); ++place) {
        const QWidget *widget = window.findChild<QWidget *>(place.key());
        QVERIFY2(widget && widget->geometry() == place.value(), qPrintable(place.key()));
    }
    // One click brings back both things "c" removed, the log and the active field's text, and then
    // takes the notice away.
    QTest::mouseClick(undo, Qt::LeftButton);
    QCOMPARE(driver.logText(), log);
    QCOMPARE(driver.field(1)->text(), QStringLiteral("12"));
    QVERIFY(!window.notice()->isVisible());

    // A calculation after "c" ends its undo, and the button goes with it.
    driver.widget<QPushButton>("clearButton")->click();
    QVERIFY(undo->isVisible());
    driver.widget<QPushButton>("calcButton")->click();
    QVERIFY(!undo->isVisible());
}

void WindowTest::ctrlZWithoutClearUndoesTyping()
{
    // Ctrl+Z is the window's only right after "c"; otherwise the field's own undo.
    WindowDriver driver;
    MainWindow &window = driver.window();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QLineEdit *field = driver.field(1);
    field->setFocus();
    // Focus arrives through the event loop, so it is waited for; the key events below are meant
    // for a field that has it.
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, "123");
    QCOMPARE(field->text(), QStringLiteral("123"));
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    // Only a change is required: how many typed characters one undo takes back is up to QLineEdit.
    QVERIFY2(field->text() != QStringLiteral("123"), qPrintable(field->text()));
}

void WindowTest::lowerTraceBound()
{
    WindowDriver driver;
    driver.select("order");
    // The order of 2 modulo 11 is sought among the divisors of 10: the powers 1, 2 and 5 give 2, 4
    // and 10, none of them 1, so the order is 10 after three lines.
    driver.setFields({"2", "11", "10"}); // three trace lines
    // A bound equal to the number of lines is not yet passed: all three are printed and no note
    // appears.
    driver.window().setTraceLineLimit(3);
    const QStringList trace = {"1*2 ^ 1 % 11 = 2", "1*2 ^ 2 % 11 = 4", "1*2 ^ 5 % 11 = 10"};
    QCOMPARE(driver.calculate(), lines(trace + QStringList {"Order: 10"}));
    // Past the bound the calculation goes on unprinted, up to ten times the bound in lines.
    driver.window().setTraceLineLimit(2);
    QCOMPARE(driver.calculate(),
        lines(trace.mid(0, 2)
            + QStringList {
                "[the trace stops here after 2 lines; 1 more line was not printed]", "Order: 10"}));
    // Modulo 2 no element has order 40, and each odd candidate costs a line: 21 in all.
    driver.select("primitiv");
    driver.setFields({"40", "2"});
    // With the bound at 2, ten times it is 20 lines, and the 21st stops the calculation. The two
    // heading lines use up the printed part, and the error takes the place of both the note on
    // unprinted lines and a result.
    QCOMPARE(driver.calculate(),
        lines({"Number of Primitive Elements = Euler(Euler(Prime)).",
            "% of Primitives Elements = Above Number / Euler(Prim).",
            "Error: trace longer than 2 lines"}));
}

// The notice over the log wraps its text to the log's width and grows to show every line of it:
// nothing cut at its right edge nor, when it takes two lines or more, at its top.
void WindowTest::noticeShowsAllOfItsText_data()
{
    // The face travels as an int, which Qt Test can store without registering the enum; the test
    // casts it back.
    QTest::addColumn<int>("face");
    QTest::addColumn<QString>("standing");
    QTest::addColumn<QString>("when"); // "start": set before the window shows; "zoom": zoomed after
    QTest::addColumn<bool>("undo"); // the short message with its button, over the standing one

    const QString onePress = QStringLiteral("1 press is held in memory only: the journal cannot "
                                            "write it (No space left on device)");
    const QString manyPresses = QStringLiteral(
        "12345 presses are held in memory only: the journal cannot write them (Disk quota "
        "exceeded)");
    // The two faces differ in how the window is shown, so the notice is measured in each. The rows
    // that zoom use the desktop face, as zooming goes through desktopWindow().
    const int device = int(MainWindow::Face::Device);
    const int desktop = int(MainWindow::Face::Desktop);
    QTest::newRow("device, one press held") << device << onePress << "" << false;
    QTest::newRow("device, a long cause, at the start")
        << device << manyPresses << "start" << false;
    QTest::newRow("device, the undo of c") << device << onePress << "" << true;
    QTest::newRow("desktop, one press held, at the start")
        << desktop << onePress << "start" << false;
    QTest::newRow("desktop, a long cause, at the start")
        << desktop << manyPresses << "start" << false;
    QTest::newRow("desktop, a long cause, zoomed in") << desktop << manyPresses << "zoom" << false;
    QTest::newRow("desktop, the undo of c, zoomed in") << desktop << onePress << "zoom" << true;
}

// Brings the notice up in the way the row asks, then measures three things from the outside in:
// the notice inside the log, the label inside the notice, and the wrapped text inside the label.
void WindowTest::noticeShowsAllOfItsText()
{
    QFETCH(int, face);
    QFETCH(QString, standing);
    QFETCH(QString, when);
    QFETCH(bool, undo);
    WindowDriver driver {MainWindow::Face(face)};
    MainWindow &window = driver.window();
    TransientNotice *notice = window.notice();
    // Set before the window is shown, so the notice has to get its size right when the log is laid
    // out later, not when the text arrives.
    if (when == "start")
        notice->setStanding(standing);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (when != "start")
        notice->setStanding(standing);
    // The action does nothing, since only the size and place of message and button matter here.
    if (undo)
        notice->showMessage(
            QStringLiteral("The log is cleared."), QStringLiteral("Undo clear"), [] {});
    if (when == "zoom") {
        // Two steps after the notice is already up, so it has to follow a change of scale and not
        // just start at the right size.
        window.desktopWindow()->zoomIn();
        window.desktopWindow()->zoomIn();
    }
    // Lets pending layout and resize events run, so that the sizes below are the settled ones.
    QCoreApplication::processEvents();
    QVERIFY(notice->isVisible());
    const QWidget *host = notice->parentWidget();
    // A child's geometry is in its parent's coordinates, so it is compared with the parent's
    // rect() and not with its geometry().
    QVERIFY2(host->rect().contains(notice->geometry()),
        qPrintable(QStringLiteral("a notice of %1x%2 over a log of %3x%4")
                       .arg(notice->width())
                       .arg(notice->height())
                       .arg(host->width())
                       .arg(host->height())));
    QCOMPARE(notice->width(), host->width());
    const QLabel *text = nullptr;
    // Picks the label by visibility, because a label that is hidden at the moment says nothing
    // about the text on show.
    for (const QLabel *label : notice->findChildren<QLabel *>()) {
        if (label->isVisible())
            text = label;
    }
    QVERIFY(text);
    QVERIFY2(notice->contentsRect().contains(text->geometry()),
        qPrintable(QStringLiteral("text at %1,%2 %3x%4 in a notice of %5x%6")
                       .arg(text->x())
                       .arg(text->y())
                       .arg(text->width())
                       .arg(text->height())
                       .arg(notice->width())
                       .arg(notice->height())));
    // heightForWidth() is the height the wrapped text needs at the label's present width. A label
    // lower than that would cut lines even though it lies wholly inside the notice.
    QVERIFY2(text->heightForWidth(text->width()) <= text->height(),
        qPrintable(QStringLiteral("%1 pixels high, %2 needed")
                       .arg(text->height())
                       .arg(text->heightForWidth(text->width()))));
    if (undo) {
        const QPushButton *button = notice->actionButton();
        QVERIFY(button->isVisible());
        // The button shares the notice with the text, so it too must lie inside and not be pushed
        // over the edge by a long message.
        QVERIFY(notice->contentsRect().contains(button->geometry()));
    }
}

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(WindowTest)
#include "tst_window.moc"
