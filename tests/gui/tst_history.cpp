// SPDX-License-Identifier: GPL-3.0-or-later
// The record of the work in the window: the history beside the log on the desktop face (a row
// shows its press in the log, Enter puts it back), Ctrl+H, and Ctrl+Z right after "c" wherever
// the focus is, or the notice's button.
#include <QAbstractItemModel>
#include <QDate>
#include <QFile>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <memory>

#include "desktopwindow.h"
#include "history.h"
#include "logview.h"
#include "notice.h"
#include "temporaryhome.h"
#include "windowdriver.h"

namespace {

struct ShownWindow : WindowDriver
{
    explicit ShownWindow(MainWindow::Face face, QSize size = QSize())
        : WindowDriver(face)
    {
        if (size.isValid())
            window().resize(size);
        window().show();
        window().activateWindow();
        if (!QTest::qWaitForWindowActive(&window()))
            qFatal("window not active");
    }
    // Presses calculate on what the fields hold, without emptying the log first.
    void press(const QString &key, const QStringList &fields)
    {
        select(key);
        setFields(fields);
        widget<QPushButton>("calcButton")->click();
    }
    // The rows, each press's without the time it starts with ("21:20:03  ").
    QStringList historyRows()
    {
        static const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d  "));
        QStringList rows;
        const QAbstractItemModel *model = window().history()->list()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            QString text = index.data().toString();
            const bool isPress = index.data(PressHistory::PressIdRole).toInt() >= 0;
            if (isPress && !time.match(text).hasMatch())
                text.prepend(QStringLiteral("<no time> "));
            rows << text.remove(time);
        }
        return rows;
    }
    // The log's line on the top row of its view.
    QString topLine() const { return log()->cursorForPosition(QPoint(4, 4)).block().text(); }
};

} // namespace

class HistoryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { QSettings().clear(); }
    void selectShowsAndEnterPutsBack();
    void ctrlHShowsAndHides();
    void undoClear_data();
    void undoClear();
    void savedHeaderForEachAlgorithm_data();
    void savedHeaderForEachAlgorithm();
    void savedAcrossDaysAndRestarts();
    void rowsStayWhenTheirLinesLeaveTheLog();

private:
    std::unique_ptr<TemporaryHome> m_home;
};

void HistoryTest::initTestCase()
{
    m_home = std::make_unique<TemporaryHome>();
    QCoreApplication::setOrganizationName(QStringLiteral("modcalc"));
}

void HistoryTest::selectShowsAndEnterPutsBack()
{
    ShownWindow shown(MainWindow::Face::Desktop, QSize(1400, 600));
    QListView *list = shown.window().history()->list();
    QVERIFY(list->isVisible());
    QCOMPARE(list->accessibleName(), QStringLiteral("History"));
    shown.press("inverse", {"7", "40"});
    for (int i = 0; i < 40; ++i)
        shown.press("gcd", {"12", QString::number(18 + i)});
    shown.press("power", {"1", "3", "-2", "7"});
    const QStringList rows = shown.historyRows();
    QCOMPARE(rows.size(), 43);
    QCOMPARE(rows.mid(0, 3), QStringList({"This session", "inverse 7, 40 → 23", "gcd 12, 18 → 6"}));
    QVERIFY2(rows.last().startsWith("power 1, 3, -2, 7 → "), qPrintable(rows.last()));

    // Selecting the inverse scrolls the log back to its first line.
    QCOMPARE(shown.topLine() == "40,7,1,0,0,1,0,0", false);
    list->setFocus();
    list->setCurrentIndex(list->model()->index(1, 0));
    QCOMPARE(shown.topLine(), QStringLiteral("40,7,1,0,0,1,0,0"));

    // Enter puts its algorithm and fields back, and calculates nothing; calculate then prints
    // its lines again.
    const QString before = shown.logText();
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(shown.widget<QPushButton>("calcButton")->text(), QStringLiteral("inverse"));
    QCOMPARE(shown.field(1)->text(), QStringLiteral("7"));
    QCOMPARE(shown.field(2)->text(), QStringLiteral("40"));
    QCOMPARE(shown.logText(), before);
    QCOMPARE(shown.historyRows().size(), 43);
    QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(shown.logText(), before);
    shown.widget<QPushButton>("calcButton")->click();
    const QString again = shown.logText().mid(before.size());
    QCOMPARE(again, shown.calculate("inverse", {"7", "40"}));
    QCOMPARE(shown.historyRows().last(), QStringLiteral("inverse 7, 40 → 23"));
}

// Ctrl+H: the history a first start shows hides and gives its width back; shown again, it widens
// the window that has no room beside the form; the form keeps its scale.
void HistoryTest::ctrlHShowsAndHides()
{
    ShownWindow shown(MainWindow::Face::Desktop);
    // The first size on a screen with room for the history.
    shown.window().desktopWindow()->setAvailableArea(QRect(0, 0, 1920, 1080));
    shown.window().desktopWindow()->resetZoom();
    const int wide = shown.window().width();
    QWidget *history = shown.window().history();
    QTRY_VERIFY(history->isVisible());
    const double scale = shown.window().desktopWindow()->scaledForm()->scale();
    QTest::keyClick(&shown.window(), Qt::Key_H, Qt::ControlModifier);
    QTRY_VERIFY(!history->isVisible());
    const int width = shown.window().width();
    QVERIFY(width <= wide - DesktopArea::minSideWidth);
    QTest::keyClick(&shown.window(), Qt::Key_H, Qt::ControlModifier);
    QTRY_VERIFY(history->isVisible());
    QVERIFY(shown.window().width() >= width + DesktopArea::minSideWidth);
    QCOMPARE(shown.window().desktopWindow()->scaledForm()->scale(), scale);
    QTest::keyClick(&shown.window(), Qt::Key_H, Qt::ControlModifier);
    QTRY_COMPARE(shown.window().width(), width);
    QVERIFY(!history->isVisible());
}

void HistoryTest::undoClear_data()
{
    QTest::addColumn<QString>("focus"); // the widget that has the focus when Ctrl+Z comes
    QTest::addColumn<bool>("calculateFirst"); // a calculation between "c" and Ctrl+Z
    QTest::newRow("focus in the log") << "output" << false;
    QTest::newRow("focus in the active field") << "lineEdit_2" << false;
    QTest::newRow("focus on a button") << "calcButton" << false;
    QTest::newRow("the notice's button") << "" << false;
    QTest::newRow("a calculation after c: nothing back") << "output" << true;
}

void HistoryTest::undoClear()
{
    QFETCH(QString, focus);
    QFETCH(bool, calculateFirst);
    ShownWindow shown(MainWindow::Face::Desktop, QSize(1400, 600));
    shown.press("inverse", {"7", "40"});
    shown.press("gcd", {"12", "18"});
    shown.widget<QPushButton>("forwardButton")->click(); // field 2 active, holding 18
    const QString log = shown.logText();
    const QStringList rows = shown.historyRows();

    shown.widget<QPushButton>("clearButton")->click();
    QCOMPARE(shown.logText(), QString());
    QCOMPARE(shown.field(2)->text(), QString());
    TransientNotice *notice = shown.window().notice();
    QVERIFY(notice->actionButton()->isVisible());
    if (calculateFirst)
        shown.widget<QPushButton>("calcButton")->click();
    if (focus.isEmpty()) {
        notice->actionButton()->click();
    } else {
        QWidget *target = shown.widget<QWidget>(qPrintable(focus));
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
    }
    if (calculateFirst) {
        // gcd of 12 and the emptied field 2.
        QCOMPARE(shown.logText(), QStringLiteral("12\n"));
        QCOMPARE(shown.historyRows(), QStringList({"This session", "gcd 12, (empty) → 12"}));
        return;
    }
    QCOMPARE(shown.logText(), log);
    QCOMPARE(shown.field(2)->text(), QStringLiteral("18"));
    QCOMPARE(shown.historyRows(), rows);
    QVERIFY(!notice->isVisible());
    // Once: a second Ctrl+Z is the log's own undo again, and changes nothing here.
    QTest::keyClick(shown.log(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(shown.logText(), log);
}

// The saved document names each press by the algorithm and the fields it read, captions as the
// window shows them, above the lines the log shows.
void HistoryTest::savedHeaderForEachAlgorithm_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("header"); // after the time; empty: no press is recorded
    const struct
    {
        const char *key;
        const char *header;
    } rows[] = {{"inverse", "inverse  Number 11, Euler 3"},
        {"rsa_crypt", "rsa_crypt  M 11, PK 3, modolus 5"},
        {"rsa_sign", "rsa_sign  M 11, p 3, q 5, PK 7"},
        {"rsa_decrypt", "rsa_decrypt  M 11, p 3, q 5, PK 7"}, {"euler", ""},
        {"pocklington", "pocklington  Prime 11, Factor 3"}, {"gcd", "gcd  a 11, b 3"},
        {"power", "power  Factor 11, Number 3, Power 5, Modulu 7"},
        {"order", "order  Element 11, Modulu 3, Euler 5"},
        {"primitiv", "primitiv  Euler 11, Modulu 3"},
        {"RabinCrypt", "RabinCrypt  Message 11, Modulu 3"},
        {"RabinDecrypt", "RabinDecrypt  Message 11, p 3, q 5"}, {"isPrime", "isPrime  Number 11"}};
    for (const auto &row : rows)
        QTest::newRow(row.key) << QString::fromLatin1(row.key) << QString::fromUtf8(row.header);
}

void HistoryTest::savedHeaderForEachAlgorithm()
{
    QFETCH(QString, key);
    QFETCH(QString, header);
    WindowDriver driver;
    driver.select(key);
    driver.setFields({"11", "3", "5", "7"});
    driver.widget<QPushButton>("calcButton")->click();
    const QTemporaryDir dir;
    const QString path = dir.path() + "/saved.txt";
    QString error;
    QString note;
    QVERIFY2(driver.window().saveSession(path, &error, &note), qPrintable(error));
    QCOMPARE(note, QString());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString document = QString::fromUtf8(file.readAll());
    const QString title
        = "modcalc session of " + QDate::currentDate().toString(Qt::ISODate) + "\n\n";
    if (header.isEmpty()) {
        QCOMPARE(document, title + driver.logText());
        return;
    }
    const QRegularExpression headed(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(title)
            + "── \\d\\d:\\d\\d:\\d\\d  " + QRegularExpression::escape(header) + " ──\n"
            + QRegularExpression::escape(driver.logText())));
    QVERIFY2(headed.match(document).hasMatch(), qPrintable(document));
}

// The window started on a journal an earlier day left, a press, the window closed and started
// again, a press, saved: the earlier day's press has its date, an empty line parts the presses,
// and a line marks where each run began; the log shows none of it.
void HistoryTest::savedAcrossDaysAndRestarts()
{
    WindowDriver driver(
        MainWindow::Face::Device, "\x1epress 2001-02-03 09:15:00 gcd result 1 line|a=12|b=18\n6\n");
    QCOMPARE(driver.logText(), QStringLiteral("6\n"));
    driver.select("isPrime");
    driver.setFields({"7"});
    driver.widget<QPushButton>("calcButton")->click();
    driver.restart();
    driver.select("isPrime");
    driver.setFields({"4"});
    driver.widget<QPushButton>("calcButton")->click();
    QCOMPARE(driver.logText(), QStringLiteral("6\nIs Prime: 1\nIs Prime: 0\n"));

    const QTemporaryDir dir;
    const QString path = dir.path() + "/saved.txt";
    QString error;
    QString note;
    QVERIFY2(driver.window().saveSession(path, &error, &note), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString document = QString::fromUtf8(file.readAll());
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString restart = "--- modcalc started again at " + today + " \\d\\d:\\d\\d:\\d\\d ---\n";
    const QRegularExpression expected(QRegularExpression::anchoredPattern("modcalc session of "
        + today + "\n\n" + "── 2001-02-03 09:15:00  gcd  a 12, b 18 ──\n6\n\n" + restart + "\n"
        + "── \\d\\d:\\d\\d:\\d\\d  isPrime  Number 7 ──\nIs Prime: 1\n\n" + restart + "\n"
        + "── \\d\\d:\\d\\d:\\d\\d  isPrime  Number 4 ──\nIs Prime: 0\n"));
    QVERIFY2(expected.match(document).hasMatch(), qPrintable(document));
}

// A press longer than the log takes every earlier line out of it: the earlier presses keep their
// rows, each puts its fields back, and its row says where its lines are.
void HistoryTest::rowsStayWhenTheirLinesLeaveTheLog()
{
    ShownWindow shown(MainWindow::Face::Desktop, QSize(1400, 600));
    QListView *list = shown.window().history()->list();
    for (int i = 0; i < 3; ++i)
        shown.press("gcd", {"12", QString::number(18 + i)});
    shown.press("primitiv", {"400000", "1000000"});
    const QStringList rows = shown.historyRows();
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows.mid(0, 4),
        QStringList({"This session", "gcd 12, 18 → 6", "gcd 12, 19 → 1", "gcd 12, 20 → 4"}));
    QVERIFY(!shown.logText().contains(QStringLiteral("\n6\n")));
    list->setFocus();
    for (int row = 1; row <= 3; ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        QVERIFY2(
            index.data(Qt::ToolTipRole)
                .toString()
                .contains(QStringLiteral("have left the log: the journal and the saved document")),
            qPrintable(index.data(Qt::ToolTipRole).toString()));
        list->setCurrentIndex(index);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(shown.widget<QPushButton>("calcButton")->text(), QStringLiteral("gcd"));
        QCOMPARE(shown.field(1)->text(), QStringLiteral("12"));
        QCOMPARE(shown.field(2)->text(), QString::number(17 + row));
    }
    // The press the log holds says nothing more than its row.
    const QModelIndex capped = list->model()->index(4, 0);
    QCOMPARE(capped.data(Qt::ToolTipRole).toString(), capped.data().toString());
}

QTEST_MAIN(HistoryTest)
#include "tst_history.moc"
