// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop face: the form's widgets laid out at the zoom, the fields wide enough for any
// 32-bit number, the log taking the rest of the window, a smaller scale in a window too small
// for the zoom, clicks landing on the widgets; the zoom keys, the first size from the screen,
// the zoom and size kept in the settings; and the device face left as the form is.
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QTest>

#include <cmath>
#include <memory>

#include "desktopwindow.h"
#include "history.h"
#include "temporaryhome.h"
#include "windowdriver.h"

namespace {

using Face = MainWindow::Face;

struct ShownDesktop : WindowDriver
{
    // At this zoom, in a window of the size the zoom opens at grown by more (or of exactly
    // size, when that is valid).
    explicit ShownDesktop(double zoom = 0, QSize more = QSize(0, 0), QSize size = QSize())
        : WindowDriver(Face::Desktop)
    {
        if (zoom > 0)
            desktop()->zoomTo(zoom);
        if (size.isValid())
            window().resize(size);
        else
            window().resize(window().size() + more);
        window().show();
        window().activateWindow();
        if (!QTest::qWaitForWindowActive(&window()))
            qFatal("window not active");
    }
    DesktopWindow *desktop() { return window().desktopWindow(); }
    ScaledForm *scaledForm() { return desktop()->scaledForm(); }
    QSize natural(double zoom) { return scaledForm()->naturalSize(zoom); }
    // Clicks the middle of this widget, whatever the window has there.
    void clickAt(const char *name)
    {
        const QWidget *button = widget<QWidget>(name);
        QVERIFY2(button, name);
        const QPoint inWindow = button->mapTo(&window(), button->rect().center());
        QWidget *target = window().childAt(inWindow);
        QCOMPARE(target, button);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&window(), inWindow));
    }
    // Fills the log with presses of calculate, enough to scroll.
    void fillLog()
    {
        setFields({"7", "40"});
        for (int i = 0; i < 12; ++i)
            widget<QPushButton>("calcButton")->click();
    }
    QRect inWindow(const QWidget *widget) const
    {
        return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    }
    // Rows of text the log's view shows.
    int logRows() const
    {
        return log()->viewport()->height() / QFontMetrics(log()->font()).lineSpacing();
    }
};

// The widgets above the log, in the form.
const QStringList topWidgets = {"lineEdit_1", "lineEdit_2", "lineEdit_3", "lineEdit_4", "label_1",
    "label_2", "label_3", "label_4", "pushButton_0", "pushButton_1", "pushButton_2", "pushButton_3",
    "pushButton_4", "pushButton_5", "pushButton_6", "pushButton_7", "pushButton_8", "pushButton_9",
    "forwardButton", "calcButton", "nextAlgoButton", "clearButton", "button_quit"};

// An empty band this wide or wider at the window's edge is a fault.
constexpr int band = 4;

} // namespace

class DesktopFaceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { QSettings().clear(); }
    void deviceFaceIsTheForm();
    void layout_data();
    void layout();
    void logTakesTheRest_data();
    void logTakesTheRest();
    void zoomKeys();
    void defaultZoom_data();
    void defaultZoom();
    void sizeKept();
    void sizeKeptWithoutZoom();

private:
    // Settings of every window here go to this temporary folder, whatever the windows' own.
    std::unique_ptr<TemporaryHome> m_home;
};

void DesktopFaceTest::initTestCase()
{
    m_home = std::make_unique<TemporaryHome>();
    QCoreApplication::setOrganizationName(QStringLiteral("modcalc"));
}

void DesktopFaceTest::deviceFaceIsTheForm()
{
    WindowDriver driver(Face::Device);
    driver.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&driver.window()));
    QVERIFY(driver.window().windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(driver.window().size(), QSize(320, 240));
    QCOMPARE(driver.window().windowTitle(), QStringLiteral("MainWindow"));
    QCOMPARE(driver.window().desktopWindow(), nullptr);
    QCOMPARE(driver.widget<QWidget>("centralWidget")->geometry(), QRect(0, 0, 320, 240));
    QCOMPARE(driver.widget<QWidget>("lineEdit_2")->geometry(), QRect(70, 10, 51, 25));
    QCOMPARE(driver.widget<QWidget>("pushButton_7")->geometry(), QRect(130, 110, 31, 31));
    QCOMPARE(driver.widget<QWidget>("calcButton")->geometry(), QRect(250, 40, 71, 21));
    QCOMPARE(driver.log()->geometry(), QRect(10, 150, 301, 81));
}

void DesktopFaceTest::layout_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QSize>("more"); // than the size the zoom opens at
    QTest::addColumn<double>("scale");
    QTest::newRow("1x") << 1.0 << QSize(0, 0) << 1.0;
    QTest::newRow("2x") << 2.0 << QSize(0, 0) << 2.0;
    QTest::newRow("3x") << 3.0 << QSize(0, 0) << 3.0;
    QTest::newRow("2x wide") << 2.0 << QSize(500, 0) << 2.0;
    QTest::newRow("2x tall") << 2.0 << QSize(0, 400) << 2.0;
    QTest::newRow("3x narrower than it needs") << 3.0 << QSize(-300, 0) << 0.0;
    QTest::newRow("3x lower than it needs") << 3.0 << QSize(0, -250) << 0.0;
}

// At every zoom and in every shape: the font times the scale, the fields show the longest 32-bit
// number whole, the keypad keeps its rows and order, nothing overlaps or leaves the window, the
// log reaches the window's right and bottom edges, and the inverse keyed by clicks on the
// widgets prints what it prints on the device. A window smaller than the zoom needs gets a
// smaller scale (0 in the table), not overlapping widgets.
void DesktopFaceTest::layout()
{
    QFETCH(double, zoom);
    QFETCH(QSize, more);
    QFETCH(double, scale);

    ShownDesktop shown(zoom, more);
    const QSize size = shown.natural(zoom) + more;
    QTRY_COMPARE(shown.window().size(), size);
    QCOMPARE(shown.window().windowTitle(), QStringLiteral("modcalc"));
    QVERIFY(!shown.window().windowIcon().pixmap(32, 32).isNull());
    QVERIFY(!(shown.window().windowFlags() & Qt::FramelessWindowHint));
    QCOMPARE(shown.scaledForm()->zoom(), zoom);
    const double shownScale = shown.scaledForm()->scale();
    if (scale > 0) {
        QCOMPARE(shownScale, scale);
    } else {
        QVERIFY2(shownScale < zoom && shownScale >= 1.0, qPrintable(QString::number(shownScale)));
        // Not much smaller than the window allows.
        QVERIFY(
            !QRect(QPoint(0, 0), size)
                 .contains(QRect(QPoint(0, 0), shown.scaledForm()->leastSize(shownScale + 0.05))));
    }
    const QFont formFont = QApplication::font();
    QCOMPARE(shown.field(1)->font().pointSizeF(), formFont.pointSizeF() * shownScale);

    for (int number = 1; number <= 4; ++number) {
        QLineEdit *field = shown.field(number);
        field->setText(ScaledForm::widestNumber);
        const int text = QFontMetrics(field->font()).horizontalAdvance(field->text());
        QVERIFY2(text <= field->contentsRect().width(),
            qPrintable(QStringLiteral("field %1: %2 px of text, %3 px wide")
                           .arg(number)
                           .arg(text)
                           .arg(field->contentsRect().width())));
        // Whole, not scrolled: drawn the same with the cursor at its start and at its end.
        field->clearFocus();
        field->home(false);
        const QImage atStart = field->grab().toImage();
        field->end(false);
        QVERIFY2(field->grab().toImage() == atStart, qPrintable(QString::number(number)));
        field->clear();
    }

    const QRect window = shown.window().rect();
    const QRect log = shown.inWindow(shown.log());
    for (int i = 0; i < topWidgets.size(); ++i) {
        const QRect rect = shown.inWindow(shown.widget<QWidget>(qPrintable(topWidgets[i])));
        QVERIFY2(window.contains(rect), qPrintable(topWidgets[i]));
        QVERIFY2(rect.bottom() < log.top(), qPrintable(topWidgets[i]));
        for (int j = 0; j < i; ++j)
            QVERIFY2(
                !rect.intersects(shown.inWindow(shown.widget<QWidget>(qPrintable(topWidgets[j])))),
                qPrintable(topWidgets[i] + " on " + topWidgets[j]));
    }
    // The keypad: two rows of five, 0 to 4 and 5 to 9 from the left, square.
    for (int digit = 0; digit < 10; ++digit) {
        const QRect key = shown.inWindow(
            shown.widget<QWidget>(qPrintable(QStringLiteral("pushButton_%1").arg(digit))));
        const QRect first = shown.inWindow(
            shown.widget<QWidget>(qPrintable(QStringLiteral("pushButton_%1").arg(digit / 5 * 5))));
        QCOMPARE(key.top(), first.top());
        QVERIFY(std::abs(key.width() - key.height()) <= 1);
        if (digit % 5 != 0) {
            const QRect left = shown.inWindow(
                shown.widget<QWidget>(qPrintable(QStringLiteral("pushButton_%1").arg(digit - 1))));
            QVERIFY(key.left() > left.right());
        }
    }
    // The log reaches the right edge, or the history beside it does.
    const QWidget *history = shown.window().history();
    const QRect right = history->isVisible() ? shown.inWindow(history) : log;
    QVERIFY(right.left() - log.right() <= band);
    QVERIFY(window.right() - right.right() < band);
    QVERIFY(window.bottom() - log.bottom() < band);

    // 7, >, 4, 0, calculate: the inverse of 7 modulo 40.
    for (const char *button :
        {"pushButton_7", "forwardButton", "pushButton_4", "pushButton_0", "calcButton"})
        shown.clickAt(button);
    QCOMPARE(shown.logText(),
        lines({"40,7,1,0,0,1,0,0", "7,5,0,1,1,-5,5,5", "5,2,1,-5,-1,6,1,2", "2,1,-1,6,3,-17,2,1",
            "Inverse: 23"}));
}

void DesktopFaceTest::logTakesTheRest_data()
{
    QTest::addColumn<double>("zoom");
    QTest::newRow("1x") << 1.0;
    QTest::newRow("2x") << 2.0;
    QTest::newRow("3x") << 3.0;
}

// The log grows with the window, in rows and in length, and its scroll bar with the zoom; the
// history beside it reaches the window's right edge.
void DesktopFaceTest::logTakesTheRest()
{
    QFETCH(double, zoom);

    ShownDesktop natural(zoom);
    natural.fillLog();
    const QScrollBar *bar = natural.log()->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    const int barWidth = bar->width();
    const int plainBar = natural.log()->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QVERIFY2(std::abs(barWidth - plainBar * zoom) <= 1,
        qPrintable(
            QStringLiteral("%1 px at %2x, %3 px at 1x").arg(barWidth).arg(zoom).arg(plainBar)));

    ShownDesktop tall(zoom, QSize(0, 300));
    QCOMPARE(tall.scaledForm()->scale(), zoom);
    QVERIFY2(
        tall.logRows() >= natural.logRows() + 300 / tall.log()->fontMetrics().lineSpacing() - 1,
        qPrintable(QStringLiteral("%1 rows, %2 in the shorter window")
                       .arg(tall.logRows())
                       .arg(natural.logRows())));
    ShownDesktop wide(zoom, QSize(300, 0));
    wide.window().history()->hide();
    wide.desktop()->area()->setSideWanted(false);
    QVERIFY(wide.log()->viewport()->width() >= natural.log()->viewport()->width() + 300 - band);
    // With the history: the history reaches the right edge, the log reaches the history.
    wide.desktop()->area()->setSideWanted(true);
    QWidget *history = wide.window().history();
    QVERIFY(history->isVisible());
    const QRect side = wide.inWindow(history);
    QVERIFY(wide.window().width() - 1 - side.right() < band);
    QVERIFY(side.left() - wide.inWindow(wide.log()).right() <= band);
    QCOMPARE(wide.scaledForm()->scale(), zoom);
}

// Ctrl+Plus and Ctrl+Minus step the zoom, from 1x to 4x, each a window of the size the zoom
// opens at; Ctrl+0 returns to the first start's zoom.
void DesktopFaceTest::zoomKeys()
{
    ShownDesktop shown(1.0);
    QTRY_COMPARE(shown.window().size(), shown.natural(1.0));
    const auto key = [&shown](int key) {
        QTest::keyClick(&shown.window(), Qt::Key(key), Qt::ControlModifier);
    };
    key(Qt::Key_Minus);
    QTRY_COMPARE(shown.window().size(), shown.natural(1.0));
    key(Qt::Key_Plus);
    QTRY_COMPARE(shown.window().size(), shown.natural(1.5));
    QCOMPARE(shown.scaledForm()->scale(), 1.5);
    key(Qt::Key_Equal);
    QTRY_COMPARE(shown.window().size(), shown.natural(2.0));
    key(Qt::Key_Minus);
    QTRY_COMPARE(shown.window().size(), shown.natural(1.5));
    for (int i = 0; i < 8; ++i)
        shown.desktop()->zoomIn();
    QTRY_COMPARE(shown.window().size(), shown.natural(4.0));
    QCOMPARE(shown.scaledForm()->scale(), 4.0);
    key(Qt::Key_0);
    const double first
        = DesktopWindow::defaultZoom(shown.window().screen()->availableGeometry().height());
    QTRY_COMPARE(shown.window().size(), shown.natural(first));
    QCOMPARE(shown.scaledForm()->zoom(), first);
    // Keys with Ctrl type nothing into the fields.
    QCOMPARE(shown.field(1)->text(), QString());
}

void DesktopFaceTest::defaultZoom_data()
{
    QTest::addColumn<int>("availableHeight");
    QTest::addColumn<double>("zoom");
    QTest::newRow("no screen") << 0 << 1.0;
    QTest::newRow("480") << 480 << 1.0;
    QTest::newRow("768 with a 48-pixel panel") << 720 << 2.0;
    QTest::newRow("768") << 768 << 2.0;
    QTest::newRow("1080 with a panel") << 1040 << 2.5;
    QTest::newRow("1080") << 1080 << 3.0;
    QTest::newRow("1440 with a panel") << 1400 << 3.5;
    QTest::newRow("2160") << 2160 << 4.0;
}

void DesktopFaceTest::defaultZoom()
{
    QFETCH(int, availableHeight);
    QFETCH(double, zoom);
    QCOMPARE(DesktopWindow::defaultZoom(availableHeight), zoom);
}

// The zoom and size a window is closed at are those the next one opens at; without settings,
// the default zoom.
void DesktopFaceTest::sizeKept()
{
    QSize size;
    {
        ShownDesktop first;
        const double zoom
            = DesktopWindow::defaultZoom(first.window().screen()->availableGeometry().height());
        QCOMPARE(first.scaledForm()->zoom(), zoom);
        QTRY_COMPARE(first.window().size(), first.natural(zoom));
        first.desktop()->zoomTo(2.5);
        size = first.natural(2.5) + QSize(40, 30);
        first.window().resize(size);
        QTRY_COMPARE(first.window().size(), size);
        first.window().close();
    }
    QVERIFY(QSettings().contains(QStringLiteral("window/geometry")));
    ShownDesktop second;
    QTRY_COMPARE(second.window().size(), size);
    QCOMPARE(second.scaledForm()->zoom(), 2.5);
    QCOMPARE(second.scaledForm()->scale(), 2.5);
}

// Settings that keep a size and no zoom (the window's size was its zoom): the size comes back,
// with the largest zoom it held whole, at a scale that fits.
void DesktopFaceTest::sizeKeptWithoutZoom()
{
    {
        ShownDesktop first(1.0, QSize(), QSize(640, 480));
        QTRY_COMPARE(first.window().size(), QSize(640, 480));
        first.window().close();
    }
    QSettings().remove(QStringLiteral("window/zoom"));
    ShownDesktop second;
    QTRY_COMPARE(second.window().size(), QSize(640, 480));
    QCOMPARE(second.scaledForm()->zoom(), 2.0);
    const QSize least = second.scaledForm()->leastSize(second.scaledForm()->scale());
    QVERIFY(least.width() <= 640 && least.height() <= 480);
}

QTEST_MAIN(DesktopFaceTest)
#include "tst_desktopface.moc"
