// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop face: the form's widgets laid out at the zoom, the keypad packed together, the
// fields wide enough for any 32-bit number, the log taking the rest of the window, a smaller
// scale in a window too small for the zoom, clicks landing on the widgets; the first size from
// the screen and the zoom keys inside its available area; the zoom, size and history kept in the
// settings; the list of the algorithms in step with n and the keys; and the device face left as
// the form is.
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStyle>
#include <QTest>

#include <cmath>
#include <memory>

#include "desktopwindow.h"
#include "explain.h"
#include "explanationpane.h"
#include "history.h"
#include "temporaryhome.h"
#include "windowdriver.h"

namespace {

using Face = MainWindow::Face;

struct ShownDesktop : WindowDriver
{
    // Started on a screen with this available area (none: no bound), as a start there lays the
    // window out; then at this zoom, in a window of the size the zoom opens at grown by more (or
    // of exactly size, when that is valid).
    explicit ShownDesktop(
        double zoom = 0, QSize more = QSize(0, 0), QSize size = QSize(), QRect area = QRect())
        : WindowDriver(Face::Desktop)
    {
        desktop()->setAvailableArea(area);
        desktop()->restore();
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
    QSize opening(double zoom) { return desktop()->openingSize(zoom); }
    QComboBox *list() const { return widget<QComboBox>("algorithmList"); }
    QWidget *history() { return window().history(); }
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
    QRect key(int digit) const
    {
        return inWindow(widget<QWidget>(qPrintable(QStringLiteral("pushButton_%1").arg(digit))));
    }
    // Rows of text the log's view shows.
    int logRows() const
    {
        return log()->viewport()->height() / QFontMetrics(log()->font()).lineSpacing();
    }
    // The captions, the calculate button's text and field 1's: what selecting an algorithm sets.
    QStringList selected() const
    {
        QStringList texts {widget<QPushButton>("calcButton")->text(), field(1)->text()};
        for (int number = 1; number <= 4; ++number)
            texts << widget<QLabel>(qPrintable(QStringLiteral("label_%1").arg(number)))->text();
        return texts;
    }
};

// The widgets above the log.
const QStringList topWidgets = {"lineEdit_1", "lineEdit_2", "lineEdit_3", "lineEdit_4", "label_1",
    "label_2", "label_3", "label_4", "pushButton_0", "pushButton_1", "pushButton_2", "pushButton_3",
    "pushButton_4", "pushButton_5", "pushButton_6", "pushButton_7", "pushButton_8", "pushButton_9",
    "forwardButton", "calcButton", "nextAlgoButton", "clearButton", "button_quit", "algorithmList"};

// An empty band this wide or wider at the window's edge is a fault.
constexpr int band = 4;

// The keypad: two rows of five, 0 to 4 and 5 to 9 from the left, square, each key beside the
// one before it with a gap of at most a sixth of a key, and 5 under 0.
void checkKeypad(const ShownDesktop &shown)
{
    for (int digit = 0; digit < 10; ++digit) {
        const QRect key = shown.key(digit);
        const QRect first = shown.key(digit / 5 * 5);
        QCOMPARE(key.top(), first.top());
        QVERIFY(std::abs(key.width() - key.height()) <= 1);
        if (digit % 5 != 0) {
            const int gap = key.left() - shown.key(digit - 1).right() - 1;
            QVERIFY2(gap > 0 && gap <= key.width() / 6,
                qPrintable(QStringLiteral("%1 px between %2 and %3, keys %4 px wide")
                               .arg(gap)
                               .arg(digit - 1)
                               .arg(digit)
                               .arg(key.width())));
        }
    }
    const int rowGap = shown.key(5).top() - shown.key(0).bottom() - 1;
    QCOMPARE(shown.key(5).left(), shown.key(0).left());
    QVERIFY2(
        rowGap > 0 && rowGap <= shown.key(0).height() / 6, qPrintable(QString::number(rowGap)));
}

// The least width of a line edit that shows text whole: the text's advance, one pixel for the
// cursor after it, the 2 pixels a line edit keeps either side of its text, its text and contents
// margins and its frame.
int leastFieldWidth(const QLineEdit *field, const QString &text)
{
    const QMargins textMargins = field->textMargins();
    const QMargins contents = field->contentsMargins();
    const int frame = field->hasFrame()
        ? 2 * field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field)
        : 0;
    return QFontMetrics(field->font()).horizontalAdvance(text) + 1 + 2 * 2 + textMargins.left()
        + textMargins.right() + contents.left() + contents.right() + frame;
}

// Whether the field shows its text whole, not scrolled: drawn the same with the cursor at its
// start and at its end.
bool showsWhole(QLineEdit *field)
{
    field->home(false);
    const QImage atStart = field->grab().toImage();
    field->end(false);
    return field->grab().toImage() == atStart;
}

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
    void fieldsShowTheWidestNumber_data();
    void fieldsShowTheWidestNumber();
    void logTakesTheRest_data();
    void logTakesTheRest();
    void zoomKeys();
    void firstSize_data();
    void firstSize();
    void sizeKept();
    void sizeKeptWithoutZoom();
    void rememberedSizeShrunkToTheScreen();
    void historyAtItsLeastRoom_data();
    void historyAtItsLeastRoom();
    void historyKept_data();
    void historyKept();
    void listSelects_data();
    void listSelects();
    void listFollows_data();
    void listFollows();
    void keysInTheList();
    void explanationPane();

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
    QCOMPARE(driver.window().windowTitle(), QStringLiteral("modcalc"));
    QCOMPARE(driver.window().desktopWindow(), nullptr);
    QCOMPARE(driver.widget<QWidget>("centralWidget")->geometry(), QRect(0, 0, 320, 240));
    QCOMPARE(driver.widget<QWidget>("lineEdit_2")->geometry(), QRect(70, 10, 51, 25));
    QCOMPARE(driver.widget<QWidget>("pushButton_7")->geometry(), QRect(130, 110, 31, 31));
    QCOMPARE(driver.widget<QWidget>("calcButton")->geometry(), QRect(250, 40, 71, 21));
    QCOMPARE(driver.log()->geometry(), QRect(10, 150, 301, 81));
    QCOMPARE(driver.window().findChildren<QComboBox *>().size(), 0);
}

void DesktopFaceTest::layout_data()
{
    QTest::addColumn<double>("zoom");
    // Than the size the zoom opens at; when the scale is 0, than the least size it lays out in.
    QTest::addColumn<QSize>("more");
    QTest::addColumn<double>("scale");
    QTest::newRow("1x") << 1.0 << QSize(0, 0) << 1.0;
    QTest::newRow("2x") << 2.0 << QSize(0, 0) << 2.0;
    QTest::newRow("3x") << 3.0 << QSize(0, 0) << 3.0;
    QTest::newRow("2x wide") << 2.0 << QSize(500, 0) << 2.0;
    QTest::newRow("2x tall") << 2.0 << QSize(0, 400) << 2.0;
    QTest::newRow("3x narrower than it needs") << 3.0 << QSize(-300, 0) << 0.0;
    QTest::newRow("3x lower than it needs") << 3.0 << QSize(0, -100) << 0.0;
}

// At every zoom and in every shape: the font times the scale, the keypad packed, nothing overlaps
// or leaves the window, the log reaches the window's right and bottom edges, and the inverse
// keyed by clicks on the widgets prints what it prints on the device. A window smaller than the
// zoom needs gets a smaller scale (0 in the table), not overlapping widgets.
void DesktopFaceTest::layout()
{
    QFETCH(double, zoom);
    QFETCH(QSize, more);
    QFETCH(double, scale);

    ShownDesktop shown(zoom);
    const QSize size
        = (scale > 0 ? shown.opening(zoom) : shown.scaledForm()->leastSize(zoom)) + more;
    shown.window().resize(size);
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
            !QRect(QPoint(0, 0), shown.window().centralWidget()->size())
                 .contains(QRect(QPoint(0, 0), shown.scaledForm()->leastSize(shownScale + 0.05))));
    }
    const QFont formFont = QApplication::font();
    QCOMPARE(shown.field(1)->font().pointSizeF(), formFont.pointSizeF() * shownScale);
    QCOMPARE(shown.list()->font().pointSizeF(), formFont.pointSizeF() * shownScale);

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
    checkKeypad(shown);
    if (QTest::currentTestFailed())
        return;
    // The list is beside the calculate button, right under it, and n beside the list.
    const QRect list = shown.inWindow(shown.list());
    const QRect calculate = shown.inWindow(shown.widget<QWidget>("calcButton"));
    const QRect next = shown.inWindow(shown.widget<QWidget>("nextAlgoButton"));
    QVERIFY(list.top() > calculate.bottom() && list.top() - calculate.bottom() <= 10 * shownScale);
    QVERIFY(list.left() <= calculate.left() && list.right() > calculate.left());
    QCOMPARE(next.top(), list.top());
    QVERIFY(next.left() > list.right() && next.left() - list.right() <= 10 * shownScale + 2);
    // The log reaches the right edge, or the history beside it does, past the splitter's handle.
    const QWidget *history = shown.history();
    const QRect right = history->isVisible() ? shown.inWindow(history) : log;
    const int handle
        = history->isVisible() ? shown.desktop()->area()->splitter()->handleWidth() : 0;
    QVERIFY(right.left() - log.right() <= band + handle);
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

void DesktopFaceTest::fieldsShowTheWidestNumber_data()
{
    QTest::addColumn<double>("zoom");
    for (double zoom : DesktopWindow::zoomSteps)
        QTest::addRow("%gx", zoom) << zoom;
}

// At every zoom each field is at least as wide as the longest 32-bit number's advance and the
// line edit's margins, and shows it whole; a line edit of the field's font and style one pixel
// narrower than that no longer does, so a field one pixel short fails here.
void DesktopFaceTest::fieldsShowTheWidestNumber()
{
    QFETCH(double, zoom);

    ShownDesktop shown(zoom);
    QCOMPARE(shown.scaledForm()->scale(), zoom);
    for (int number = 1; number <= 4; ++number) {
        QLineEdit *field = shown.field(number);
        field->setText(ScaledForm::widestNumber);
        field->clearFocus();
        const int least = leastFieldWidth(field, ScaledForm::widestNumber);
        QVERIFY2(field->width() >= least,
            qPrintable(QStringLiteral("field %1: %2 px wide, %3 px needed")
                           .arg(number)
                           .arg(field->width())
                           .arg(least)));
        QVERIFY2(showsWhole(field), qPrintable(QString::number(number)));
    }
    // The bound is the least: one pixel less and the number scrolls.
    QLineEdit probe;
    probe.setFont(shown.field(1)->font());
    probe.setText(ScaledForm::widestNumber);
    probe.resize(leastFieldWidth(&probe, ScaledForm::widestNumber), shown.field(1)->height());
    QVERIFY(showsWhole(&probe));
    probe.resize(probe.width() - 1, probe.height());
    QVERIFY(!showsWhole(&probe));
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
    QVERIFY2(natural.logRows() >= ScaledForm::openingLogRows,
        qPrintable(QString::number(natural.logRows())));

    ShownDesktop tall(zoom, QSize(0, 300));
    QCOMPARE(tall.scaledForm()->scale(), zoom);
    QVERIFY2(
        tall.logRows() >= natural.logRows() + 300 / tall.log()->fontMetrics().lineSpacing() - 1,
        qPrintable(QStringLiteral("%1 rows, %2 in the shorter window")
                       .arg(tall.logRows())
                       .arg(natural.logRows())));
    ShownDesktop wide(zoom, QSize(300, 0));
    wide.desktop()->area()->setSideWanted(false);
    QVERIFY(!wide.history()->isVisible());
    QVERIFY(wide.log()->viewport()->width() >= natural.log()->viewport()->width() + 300 - band);
    // With the history: the history reaches the right edge, the log reaches the history.
    wide.desktop()->area()->setSideWanted(true);
    QWidget *history = wide.history();
    QVERIFY(history->isVisible());
    const QRect side = wide.inWindow(history);
    QVERIFY(wide.window().width() - 1 - side.right() < band);
    QVERIFY(side.left() - wide.inWindow(wide.log()).right()
        <= band + wide.desktop()->area()->splitter()->handleWidth());
    QCOMPARE(wide.scaledForm()->scale(), zoom);
}

// Ctrl+Plus and Ctrl+Minus step the zoom, from 1x to 4x where the screen has room, each a window
// of the size the zoom opens at; Ctrl+0 returns to the first start's zoom.
void DesktopFaceTest::zoomKeys()
{
    ShownDesktop shown(1.0, QSize(0, 0), QSize(), QRect(0, 0, 3840, 2160));
    QTRY_COMPARE(shown.window().size(), shown.opening(1.0));
    const auto key = [&shown](int key) {
        QTest::keyClick(&shown.window(), Qt::Key(key), Qt::ControlModifier);
    };
    key(Qt::Key_Minus);
    QTRY_COMPARE(shown.window().size(), shown.opening(1.0));
    key(Qt::Key_Plus);
    QTRY_COMPARE(shown.window().size(), shown.opening(1.5));
    QCOMPARE(shown.scaledForm()->scale(), 1.5);
    key(Qt::Key_Equal);
    QTRY_COMPARE(shown.window().size(), shown.opening(2.0));
    QVERIFY(shown.opening(2.0).width() > shown.opening(1.5).width());
    key(Qt::Key_Minus);
    QTRY_COMPARE(shown.window().size(), shown.opening(1.5));
    for (int i = 0; i < 8; ++i)
        key(Qt::Key_Plus);
    QTRY_COMPARE(shown.window().size(), shown.opening(4.0));
    QCOMPARE(shown.scaledForm()->scale(), 4.0);
    key(Qt::Key_0);
    const double first = shown.desktop()->defaultZoom();
    QVERIFY(first > 1.0);
    QTRY_COMPARE(shown.window().size(), shown.opening(first));
    QCOMPARE(shown.scaledForm()->zoom(), first);
    // Keys with Ctrl type nothing into the fields.
    QCOMPARE(shown.field(1)->text(), QString());
}

void DesktopFaceTest::firstSize_data()
{
    QTest::addColumn<QRect>("area"); // the screen's available area
    QTest::newRow("1366x768 with a 48-pixel panel") << QRect(0, 0, 1366, 720);
    QTest::newRow("1366x768") << QRect(0, 0, 1366, 768);
    QTest::newRow("1280x800 right of another") << QRect(1920, 0, 1280, 800);
    QTest::newRow("1600x900") << QRect(0, 0, 1600, 900);
    QTest::newRow("1920x1080 with a panel") << QRect(0, 40, 1920, 1040);
    QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080);
    QTest::newRow("2560x1440") << QRect(0, 0, 2560, 1440);
    QTest::newRow("3840x2160") << QRect(0, 0, 3840, 2160);
}

// A first start: a window inside the screen's available area, at the text's own size or larger,
// the keypad packed, at least 15 rows of log and the history beside it. Ctrl+Plus then goes up
// to the largest zoom at which the window is laid out inside the area, and no further.
void DesktopFaceTest::firstSize()
{
    QFETCH(QRect, area);

    ShownDesktop shown(0, QSize(0, 0), QSize(), area);
    const auto inside = [&shown, area] {
        const QSize outer = shown.window().frameGeometry().size();
        return outer.width() <= area.width() && outer.height() <= area.height();
    };
    QVERIFY(inside());
    const double zoom = shown.scaledForm()->zoom();
    QCOMPARE(zoom, shown.desktop()->defaultZoom());
    QCOMPARE(shown.scaledForm()->scale(), zoom);
    QVERIFY(shown.log()->font().pointSizeF() >= QApplication::font().pointSizeF());
    QVERIFY2(shown.logRows() >= 15, qPrintable(QString::number(shown.logRows())));
    QVERIFY(shown.history()->isVisible());
    checkKeypad(shown);
    if (QTest::currentTestFailed())
        return;

    for (int i = 0; i < int(DesktopWindow::zoomSteps.size()); ++i) {
        QTest::keyClick(&shown.window(), Qt::Key_Plus, Qt::ControlModifier);
        QVERIFY(inside());
        QCOMPARE(shown.scaledForm()->scale(), shown.scaledForm()->zoom());
        QVERIFY(shown.history()->isVisible());
    }
    const double last = shown.scaledForm()->zoom();
    QVERIFY(last >= zoom);
    if (last < DesktopWindow::zoomSteps.back()) {
        // One step more would not be laid out whole inside the area.
        shown.desktop()->zoomTo(last + 0.5);
        QVERIFY(inside());
        QVERIFY(shown.scaledForm()->scale() < last + 0.5 || !shown.history()->isVisible());
    }
}

// The zoom and size a window is closed at are those the next one opens at; without settings,
// the default zoom.
void DesktopFaceTest::sizeKept()
{
    QSize size;
    {
        ShownDesktop first;
        QCOMPARE(first.scaledForm()->zoom(), first.desktop()->defaultZoom());
        QTRY_COMPARE(first.window().size(), first.opening(first.scaledForm()->zoom()));
        first.desktop()->zoomTo(2.5);
        size = first.opening(2.5) + QSize(40, 30);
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
        first.desktop()->toggleSidePanel(); // kept without the history, as before it was
        first.window().resize(640, 480);
        first.window().close();
    }
    QSettings().remove(QStringLiteral("window/zoom"));
    ShownDesktop second;
    QTRY_COMPARE(second.window().size(), QSize(640, 480));
    QCOMPARE(second.scaledForm()->zoom(), 2.0);
    const QSize least = second.scaledForm()->leastSize(second.scaledForm()->scale());
    QVERIFY(least.width() <= 640 && least.height() <= 480);
}

// A size and zoom kept on a large screen, restarted on a laptop's: the window shrinks inside the
// laptop's available area, at the largest zoom laid out whole there, the history beside it.
void DesktopFaceTest::rememberedSizeShrunkToTheScreen()
{
    {
        ShownDesktop first(3.5, QSize(), QSize(2400, 1350), QRect(0, 0, 2560, 1440));
        QTRY_COMPARE(first.window().size(), QSize(2400, 1350));
        first.window().move(100, 50);
        first.window().close();
    }
    const QRect laptop(0, 0, 1366, 720);
    ShownDesktop second(0, QSize(0, 0), QSize(), laptop);
    QVERIFY(laptop.contains(second.window().frameGeometry()));
    const double zoom = second.scaledForm()->zoom();
    QVERIFY(zoom < 3.5);
    QCOMPARE(second.scaledForm()->scale(), zoom);
    QVERIFY(second.history()->isVisible());
}

void DesktopFaceTest::historyAtItsLeastRoom_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("room"); // beside what the form needs
    QTest::addColumn<bool>("shown");
    QTest::newRow("1x, the least room") << 1.0 << DesktopArea::minSideWidth << true;
    QTest::newRow("1x, a pixel less") << 1.0 << DesktopArea::minSideWidth - 1 << false;
    QTest::newRow("2x, the least room") << 2.0 << DesktopArea::minSideWidth << true;
    QTest::newRow("2x, a pixel less") << 2.0 << DesktopArea::minSideWidth - 1 << false;
}

// The history stands beside the form when the room the form leaves is its least width or more.
void DesktopFaceTest::historyAtItsLeastRoom()
{
    QFETCH(double, zoom);
    QFETCH(int, room);
    QFETCH(bool, shown);

    ShownDesktop window(zoom);
    const QSize least = window.scaledForm()->leastSize(zoom);
    window.window().resize(least.width() + room, window.window().height());
    QTRY_COMPARE(window.window().width(), least.width() + room);
    QCOMPARE(window.history()->isVisible(), shown);
    QCOMPARE(window.scaledForm()->scale(), zoom);
    // The splitter's handle takes its share of the room.
    if (shown)
        QCOMPARE(
            window.history()->width(), room - window.desktop()->area()->splitter()->handleWidth());
}

void DesktopFaceTest::historyKept_data()
{
    QTest::addColumn<bool>("hide"); // Ctrl+H before closing
    QTest::addColumn<double>("zoomKept"); // the zoom the settings then say (0: as closed)
    QTest::addColumn<bool>("shown");
    QTest::newRow("shown") << false << 0.0 << true;
    QTest::newRow("hidden") << true << 0.0 << false;
    QTest::newRow("shown, the kept width leaving no room") << false << 2.5 << true;
}

// Whether the history is shown is kept, and the next start shows it or not as it was, widening
// the window when the kept size leaves no room for it.
void DesktopFaceTest::historyKept()
{
    QFETCH(bool, hide);
    QFETCH(double, zoomKept);
    QFETCH(bool, shown);

    const QRect area(0, 0, 1920, 1040);
    {
        ShownDesktop first(2.0, QSize(0, 0), QSize(), area);
        QVERIFY(first.history()->isVisible());
        if (hide) {
            QTest::keyClick(&first.window(), Qt::Key_H, Qt::ControlModifier);
            QTRY_VERIFY(!first.history()->isVisible());
        }
        first.window().close();
    }
    QCOMPARE(QSettings().value(QStringLiteral("window/history")).toBool(), shown);
    if (zoomKept > 0)
        QSettings().setValue(QStringLiteral("window/zoom"), zoomKept);
    ShownDesktop second(0, QSize(0, 0), QSize(), area);
    QCOMPARE(second.history()->isVisible(), shown);
    QCOMPARE(second.scaledForm()->scale(), second.scaledForm()->zoom());
    QVERIFY(second.window().frameGeometry().width() <= area.width());
}

void DesktopFaceTest::listSelects_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("key");
    const QStringList keys = catalogueKeys();
    QCOMPARE(keys.size(), 13);
    for (int index = 0; index < keys.size(); ++index)
        QTest::newRow(qPrintable(keys[index])) << index << keys[index];
}

// Choosing an entry of the list (from "power", whose preset is in field 1) sets what pressing n
// until its algorithm comes sets: the calculate button's text, field 1 and the captions; and the
// calculation is that algorithm's.
void DesktopFaceTest::listSelects()
{
    QFETCH(int, index);
    QFETCH(QString, key);

    WindowDriver byN(Face::Device);
    byN.select(QStringLiteral("power"));
    byN.select(key);
    ShownDesktop shown;
    shown.select(QStringLiteral("power"));
    QComboBox *list = shown.list();
    QCOMPARE(list->count(), 13);
    QCOMPARE(list->itemText(index), key);
    list->showPopup();
    QAbstractItemView *view = list->view();
    QTRY_VERIFY(view->isVisible());
    view->setCurrentIndex(view->model()->index(index, 0));
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(list->currentIndex(), index);
    QCOMPARE(shown.widget<QPushButton>("calcButton")->text(), key);
    QStringList selected = shown.selected();
    QStringList expected {key, byN.field(1)->text()};
    for (int number = 1; number <= 4; ++number)
        expected << byN.widget<QLabel>(qPrintable(QStringLiteral("label_%1").arg(number)))->text();
    QCOMPARE(selected, expected);
    QCOMPARE(
        shown.calculate(key, {"7", "40", "3", "11"}), byN.calculate(key, {"7", "40", "3", "11"}));
}

void DesktopFaceTest::listFollows_data()
{
    QTest::addColumn<QString>("keys"); // "n" clicks the next-algorithm button
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("index");
    QTest::newRow("n") << "n" << 1 << 1;
    QTest::newRow("n five times") << "n" << 5 << 5;
    QTest::newRow("n thirteen times") << "n" << 13 << 0;
    QTest::newRow("Ctrl+Down") << "Ctrl+Down" << 3 << 3;
    QTest::newRow("Ctrl+PgDown") << "Ctrl+PgDown" << 1 << 1;
    QTest::newRow("Ctrl+Up from the first") << "Ctrl+Up" << 1 << 12;
    QTest::newRow("Ctrl+PgUp") << "Ctrl+PgUp" << 2 << 11;
}

// n and the keys that step through the algorithms move the list's choice with them, including
// when the list has the focus.
void DesktopFaceTest::listFollows()
{
    QFETCH(QString, keys);
    QFETCH(int, presses);
    QFETCH(int, index);

    for (bool listFocused : {false, true}) {
        ShownDesktop shown;
        QComboBox *list = shown.list();
        QCOMPARE(list->currentIndex(), 0);
        if (listFocused) {
            list->setFocus(Qt::MouseFocusReason);
            QTRY_VERIFY(list->hasFocus());
        }
        for (int i = 0; i < presses; ++i) {
            if (keys == QLatin1String("n"))
                shown.widget<QPushButton>("nextAlgoButton")->click();
            else
                QTest::keySequence(listFocused ? static_cast<QWidget *>(list) : &shown.window(),
                    QKeySequence(keys));
        }
        QCOMPARE(list->currentIndex(), index);
        QCOMPARE(list->currentText(), shown.widget<QPushButton>("calcButton")->text());
        QCOMPARE(list->currentText(), catalogueKeys().at(index));
    }
}

// With the focus in the list, digits, "-" and Backspace go to the active field, Tab goes on to
// the log and Shift+Tab back to the list, and Return calculates.
void DesktopFaceTest::keysInTheList()
{
    ShownDesktop shown;
    QComboBox *list = shown.list();
    list->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClicks(list, QStringLiteral("-71"));
    QTest::keyClick(list, Qt::Key_Backspace);
    QTest::keyClick(list, Qt::Key_Backspace);
    QTest::keyClick(list, Qt::Key_Backspace);
    QTest::keyClicks(list, QStringLiteral("7"));
    QCOMPARE(shown.field(1)->text(), QStringLiteral("7"));
    QCOMPARE(list->currentIndex(), 0);
    QTest::keyClick(list, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), shown.log());
    shown.widget<QPushButton>("forwardButton")->click();
    QVERIFY(shown.field(2)->isEnabled());
    QTest::keyClicks(shown.field(2), QStringLiteral("40"));
    QTest::keyClick(shown.log(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(shown.logText().endsWith(QStringLiteral("Inverse: 23\n")));
}

// Ctrl+E shows the explanation of the latest press beside the log, also of one made while it was
// hidden, and follows each press while shown; the log is the same with it as without.
void DesktopFaceTest::explanationPane()
{
    ShownDesktop shown;
    ExplanationPane *pane = shown.window().explanationPane();
    QVERIFY(pane && !pane->isVisible());
    QCOMPARE(shown.calculate("inverse", {"7", "40"}),
        QStringLiteral("40,7,1,0,0,1,0,0\n7,5,0,1,1,-5,5,5\n5,2,1,-5,-1,6,1,2\n2,1,-1,6,3,-17,2,"
                       "1\nInverse: 23\n"));
    QTest::keyClick(&shown.window(), Qt::Key_E, Qt::ControlModifier);
    QTRY_VERIFY(pane->isVisible());
    QVERIFY(pane->toggleAction()->isChecked());
    const auto explained = [](const char *key, const modcalc::FieldTexts &fields) {
        return QString::fromStdString(modcalc::explanationText(modcalc::explain(key, fields)));
    };
    QVERIFY2(pane->text().contains(QStringLiteral("7 · 23 = 161 = 4 · 40 + 1")),
        qPrintable(pane->text()));
    QVERIFY(pane->text().contains(explained("inverse", {"7", "40", "", ""}).section('\n', 0, 0)));
    // MODCALC_SCREENSHOT_DIR=<folder>: the window with its pane, for the README.
    if (const QString folder = qEnvironmentVariable("MODCALC_SCREENSHOT_DIR"); !folder.isEmpty()) {
        shown.window().resize(1500, 640);
        QTest::qWait(200);
        QVERIFY(shown.window().grab().save(folder + QStringLiteral("/explanation.png")));
    }

    shown.calculate("gcd", {"1071", "462"});
    QVERIFY(pane->text().contains(QStringLiteral("1071 = 2 · 462 + 147")));
    QTest::keyClick(&shown.window(), Qt::Key_E, Qt::ControlModifier);
    QTRY_VERIFY(!pane->isVisible());
}

QTEST_MAIN(DesktopFaceTest)
#include "tst_desktopface.moc"
