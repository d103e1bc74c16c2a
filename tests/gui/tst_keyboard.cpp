// SPDX-License-Identifier: GPL-3.0-or-later
// Typing on a physical keyboard. Key events go to the shown window the way the window system
// delivers them (to whichever widget has the focus), after buttons were clicked with the mouse,
// which gives them the focus.
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

#include "windowdriver.h"

namespace {

// A window that is shown and active, so that clicks move the focus and keys reach it.
class ShownWindow : public WindowDriver
{
public:
    ShownWindow()
    {
        window().show();
        window().activateWindow();
        m_active = QTest::qWaitForWindowActive(&window());
    }
    bool isActive() const { return m_active; }

    void click(const char *objectName)
    {
        QTest::mouseClick(widget<QWidget>(objectName), Qt::LeftButton);
    }
    // Keys: each character is typed as it is, except "\b" (Backspace), "\n" (Return),
    // "\r" (Enter on the keypad), "\t" (Tab), "\v" (Shift+Tab) and "\x1b" (Escape).
    void type(const QString &keys)
    {
        for (const QChar c : keys) {
            if (c == QLatin1Char('\b'))
                press(Qt::Key_Backspace);
            else if (c == QLatin1Char('\n'))
                press(Qt::Key_Return);
            else if (c == QLatin1Char('\r'))
                press(Qt::Key_Enter, Qt::KeypadModifier);
            else if (c == QLatin1Char('\t'))
                press(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
            else if (c == QLatin1Char('\v'))
                press(Qt::Key_Backtab, Qt::ShiftModifier);
            else if (c == QLatin1Char('\x1b'))
                press(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
            else
                QTest::keyClick(window().windowHandle(), c.toLatin1());
        }
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
        const QString &text = QString())
    {
        QTest::sendKeyEvent(QTest::Click, window().windowHandle(), key, text, modifiers);
    }
    QStringList fieldTexts() const
    {
        return {field(1)->text(), field(2)->text(), field(3)->text(), field(4)->text()};
    }

private:
    bool m_active = false;
};

} // namespace

class KeyboardTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void typing_data();
    void typing();
    void returnCalculatesInTheFocusedField();
    void noKeyQuitsClearsOrSwitches_data();
    void noKeyQuitsClearsOrSwitches();
    void logKeepsItsKeys();
    void algorithmKeys_data();
    void algorithmKeys();
    void clickMakesAFieldActive_data();
    void clickMakesAFieldActive();
};

namespace {
bool allTestsRan = false;
}

// A key that reached "q" would end the process with status 0 in the middle of the suite; that
// must not pass for success.
void KeyboardTest::initTestCase()
{
    std::atexit([] {
        if (!allTestsRan) {
            std::fputs("the process was ended before all tests ran\n", stderr);
            std::_Exit(1);
        }
    });
}

void KeyboardTest::cleanupTestCase()
{
    allTestsRan = true;
}

// Columns: the fields' texts to start with, the buttons clicked, the keys typed, then the fields'
// texts and the log.
void KeyboardTest::typing_data()
{
    QTest::addColumn<QStringList>("start");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("log");

    const QStringList empty = {"", "", "", ""};
    QTest::newRow("digits after a digit button")
        << empty << QStringList {"pushButton_1"} << "234" << QStringList {"1234", "", "", ""} << "";
    QTest::newRow("minus and digits after >")
        << empty << QStringList {"forwardButton"} << "-56" << QStringList {"", "-56", "", ""} << "";
    QTest::newRow("Backspace takes the last character")
        << QStringList {"123", "", "", ""} << QStringList {"nextAlgoButton"} << "\b"
        << QStringList {"12", "", "", ""} << "";
    QTest::newRow("Backspace on an empty field")
        << QStringList {"", "9", "", ""} << QStringList {"calcButton"} << "\b\b1"
        << QStringList {"1", "9", "", ""} << "gcd(0,9) != 1 (9)Inverse: 0\n";
    QTest::newRow("Backspace in the active field only")
        << QStringList {"11", "22", "33", "44"} << QStringList {"forwardButton", "forwardButton"}
        << "\b\b\b5" << QStringList {"11", "22", "5", "44"} << "";
    QTest::newRow("letters and other signs are not typed")
        << empty << QStringList {"pushButton_7"} << "a+.x 8" << QStringList {"78", "", "", ""}
        << "";
    QTest::newRow("Return calculates")
        << empty << QStringList {"pushButton_7", "forwardButton", "pushButton_4"} << "0\n"
        << QStringList {"7", "40", "", ""}
        << lines({"40,7,1,0,0,1,0,0", "7,5,0,1,1,-5,5,5", "5,2,1,-5,-1,6,1,2", "2,1,-1,6,3,-17,2,1",
               "Inverse: 23"});
    QTest::newRow("Enter calculates, after c")
        << QStringList {"9", "", "", ""} << QStringList {"clearButton"} << "13\r"
        << QStringList {"13", "", "", ""} << "gcd(13,0) != 1 (13)Inverse: 0\n";
    QTest::newRow("nothing has the focus")
        << QStringList {"7", "40", "", ""} << QStringList {"pushButton_2", "(no focus)"} << "\b3\n"
        << QStringList {"73", "40", "", ""}
        << lines({"40,73,1,0,0,1,0,0", "40,33,0,1,1,-1,1,33", "33,7,1,-1,-1,2,1,7",
               "7,5,-1,2,5,-9,4,5", "5,2,5,-9,-6,11,1,2", "2,1,-6,11,17,-31,2,1", "Inverse: 17"});
    // Tab and Shift+Tab move the active field as ">" does, and back.
    QTest::newRow("Tab to the next field")
        << empty << QStringList {"pushButton_7"} << "\t40\n"
        << QStringList {"7", "40", "", ""}
        << lines({"40,7,1,0,0,1,0,0", "7,5,0,1,1,-5,5,5", "5,2,1,-5,-1,6,1,2", "2,1,-1,6,3,-17,2,1",
               "Inverse: 23"});
    // Tab goes round the fields the algorithm reads (inverse: two), ">" round all four.
    QTest::newRow("Tab round the fields read")
        << empty << QStringList {"pushButton_1"} << "\t2\t3\t4" << QStringList {"13", "24", "", ""}
        << "";
    QTest::newRow("Shift+Tab back, from field 1 to the last field read")
        << empty << QStringList {"forwardButton"} << "\v8\v9" << QStringList {"8", "9", "", ""}
        << "";
    QTest::newRow("Tab from a field not read, to the first one read")
        << empty << QStringList {"forwardButton", "forwardButton", "forwardButton"} << "\t6"
        << QStringList {"6", "", "", ""} << "";
    QTest::newRow("Shift+Tab from a field not read, to the last one read")
        << empty << QStringList {"forwardButton", "forwardButton"} << "\v6"
        << QStringList {"", "6", "", ""} << "";
    QTest::newRow("every digit types, 9 too")
        << empty << QStringList {"pushButton_0"} << "123456789"
        << QStringList {"0123456789", "", "", ""} << "";
    QTest::newRow("Escape empties the active field only")
        << QStringList {"11", "22", "", ""} << QStringList {"forwardButton"} << "\x1b" "3"
        << QStringList {"11", "3", "", ""} << "";
    QTest::newRow("Tab with nothing focused")
        << QStringList {"6", "", "", ""} << QStringList {"(no focus)"} << "\t1"
        << QStringList {"6", "1", "", ""} << "";
    // The algorithm is switched with the mouse; the keys then fill and calculate it.
    QTest::newRow("Return after n calculates the new algorithm")
        << QStringList {"4", "", "33", ""} << QStringList {"nextAlgoButton", "forwardButton"}
        << "7\n"
        << QStringList {"4", "7", "33", ""}
        << lines({"Message 4 ^ 7 % 33 = 16", "RSA Crypted Message: 16"});
}

void KeyboardTest::typing()
{
    QFETCH(QStringList, start);
    QFETCH(QStringList, clicks);
    QFETCH(QString, keys);
    QFETCH(QStringList, fields);
    QFETCH(QString, log);

    ShownWindow w;
    QVERIFY(w.isActive());
    w.setFields(start);
    for (const QString &name : clicks) {
        if (name == QLatin1String("(no focus)")) {
            QApplication::focusWidget()->clearFocus();
            QVERIFY(!QApplication::focusWidget());
        } else {
            w.click(qPrintable(name));
        }
    }
    w.type(keys);
    QCOMPARE(w.fieldTexts(), fields);
    QCOMPARE(w.logText(), log);
}

// The active field itself can take the focus (it has it at start); it edits as a line edit
// does, and Return calculates from there too.
void KeyboardTest::returnCalculatesInTheFocusedField()
{
    ShownWindow w;
    QVERIFY(w.isActive());
    w.select("isPrime");
    w.setFields({""});
    w.field(1)->setFocus();
    QCOMPARE(QApplication::focusWidget(), w.field(1));
    w.type("97\n");
    QCOMPARE(w.field(1)->text(), QStringLiteral("97"));
    QCOMPARE(w.logText(), QStringLiteral("Is Prime: 1\n"));
    w.type("\b\b89\r");
    QCOMPARE(w.field(1)->text(), QStringLiteral("89"));
    QCOMPARE(w.logText(), QStringLiteral("Is Prime: 1\nIs Prime: 1\n"));
}

// With the focus on any command button, no key presses it: the window stays, keeps its fields,
// log and algorithm.
void KeyboardTest::noKeyQuitsClearsOrSwitches_data()
{
    QTest::addColumn<QString>("button");
    for (const char *name : {"button_quit", "clearButton", "nextAlgoButton", "forwardButton",
             "calcButton", "pushButton_3"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void KeyboardTest::noKeyQuitsClearsOrSwitches()
{
    QFETCH(QString, button);

    ShownWindow w;
    QVERIFY(w.isActive());
    w.select("gcd");
    w.setFields({"12", "18", "", ""});
    w.window().print(QStringLiteral("kept\n"));
    // Clicking would press it; the focus is what a click leaves behind.
    w.widget<QWidget>(qPrintable(button))->setFocus(Qt::MouseFocusReason);
    QCOMPARE(QApplication::focusWidget(), w.widget<QWidget>(qPrintable(button)));

    const struct
    {
        Qt::Key key;
        const char *text;
    } keys[] = {{Qt::Key_Space, " "}, {Qt::Key_Select, ""}, {Qt::Key_Q, "q"}, {Qt::Key_C, "c"},
        {Qt::Key_N, "n"}, {Qt::Key_X, "x"}, {Qt::Key_Greater, ">"}, {Qt::Key_Plus, "+"},
        {Qt::Key_Delete, "\x7f"}, {Qt::Key_Clear, ""}, {Qt::Key_F1, ""}, {Qt::Key_F4, ""},
        {Qt::Key_Back, ""}, {Qt::Key_Close, ""}, {Qt::Key_Exit, ""}, {Qt::Key_Cancel, ""}};
    for (const auto &k : keys) {
        w.press(k.key, Qt::NoModifier, QString::fromLatin1(k.text));
        w.press(k.key, Qt::ShiftModifier, QString::fromLatin1(k.text).toUpper());
        w.press(k.key, Qt::ControlModifier);
        w.press(k.key, Qt::AltModifier);
    }
    // Digits with Ctrl or Alt are shortcuts elsewhere; they type nothing here.
    w.press(Qt::Key_5, Qt::ControlModifier, QStringLiteral("5"));
    w.press(Qt::Key_5, Qt::AltModifier, QStringLiteral("5"));
    QCOMPARE(w.fieldTexts(), (QStringList {"12", "18", "", ""}));
    QCOMPARE(w.logText(), QStringLiteral("kept\n"));
    QCOMPARE(w.widget<QPushButton>("calcButton")->text(), QStringLiteral("gcd"));
    QCOMPARE(w.widget<QLabel>("label_1")->text(), QStringLiteral("a"));
    QVERIFY(w.field(1)->isEnabled());
    QVERIFY(w.window().isVisible());
}

// A click into the log gives it the focus; keys then edit the log and nothing else.
void KeyboardTest::logKeepsItsKeys()
{
    ShownWindow w;
    QVERIFY(w.isActive());
    w.setFields({"7", "40", "", ""});
    QTest::mouseClick(w.log()->viewport(), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), w.log());
    w.type("12-3\b\n4\r\t");
    QCOMPARE(w.logText(), QStringLiteral("12-\n4\n\t"));
    QCOMPARE(w.fieldTexts(), (QStringList {"7", "40", "", ""}));
    QVERIFY(w.field(1)->isEnabled()); // Tab stayed in the log

    // After a click on a button, the keys go to the active field again.
    w.click("pushButton_0");
    w.type("5");
    QCOMPARE(w.field(1)->text(), QStringLiteral("705"));
    QCOMPARE(w.logText(), QStringLiteral("12-\n4\n\t"));
}

// The algorithms from the keyboard, from wherever the focus is but the log's own keys.
void KeyboardTest::algorithmKeys_data()
{
    QTest::addColumn<QString>("focus");
    QTest::newRow("a button") << "calcButton";
    QTest::newRow("the active field") << "lineEdit_1";
    QTest::newRow("the log") << "output";
}

void KeyboardTest::algorithmKeys()
{
    QFETCH(QString, focus);
    ShownWindow w;
    QVERIFY(w.isActive());
    w.widget<QWidget>(qPrintable(focus))->setFocus();
    const QStringList keys = catalogueKeys();
    const auto shownKey = [&w] { return w.widget<QPushButton>("calcButton")->text(); };
    QCOMPARE(shownKey(), keys.first());
    w.press(Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(shownKey(), keys.at(1));
    w.press(Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(shownKey(), keys.at(2));
    w.press(Qt::Key_Up, Qt::ControlModifier);
    w.press(Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(shownKey(), keys.first());
    // Round the catalogue, backwards too; the captions follow.
    w.press(Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(shownKey(), keys.last());
    QCOMPARE(w.log()->toPlainText(), QString());
}

void KeyboardTest::clickMakesAFieldActive_data()
{
    QTest::addColumn<bool>("desktop");
    QTest::newRow("device face") << false;
    QTest::newRow("desktop face") << true;
}

// A click on a field that is not active makes it the active one: the keys and the keypad then go
// there, not into the field that was active.
void KeyboardTest::clickMakesAFieldActive()
{
    QFETCH(bool, desktop);
    WindowDriver w(desktop ? MainWindow::Face::Desktop : MainWindow::Face::Device);
    w.window().show();
    w.window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.window()));
    w.setFields({"7", "", "", ""});
    for (int number : {3, 2, 4, 1}) {
        QLineEdit *field = w.field(number);
        QVERIFY(number == 1 || !field->isEnabled());
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        QVERIFY(field->isEnabled());
        QTest::mouseClick(w.widget<QPushButton>("pushButton_9"), Qt::LeftButton);
        QTest::keyClick(w.window().windowHandle(), '5');
        for (int other = 1; other <= 4; ++other)
            QCOMPARE(w.field(other)->isEnabled(), other == number);
    }
    QCOMPARE(w.field(1)->text(), QStringLiteral("795"));
    QCOMPARE(w.field(2)->text(), QStringLiteral("95"));
    QCOMPARE(w.field(3)->text(), QStringLiteral("95"));
    QCOMPARE(w.field(4)->text(), QStringLiteral("95"));
}

QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
