// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop face: the form scaled with the window, 4:3 and centred, clicks landing on the
// buttons they land on at 320x240, the zoom keys, the size kept in the settings; and the device
// face left as the form is.
#include <QSettings>
#include <QTest>

#include <cmath>
#include <memory>

#include "desktopface.h"
#include "temporaryhome.h"
#include "windowdriver.h"

namespace {

using Face = MainWindow::Face;

struct ShownDesktop : WindowDriver
{
    explicit ShownDesktop(QSize size = QSize())
        : WindowDriver(Face::Desktop)
    {
        if (size.isValid())
            window().resize(size);
        window().show();
        window().activateWindow();
        if (!QTest::qWaitForWindowActive(&window()))
            qFatal("window not active");
    }
    QWidget *form() const { return widget<QWidget>("centralWidget"); }
    // Clicks whatever is at this point of the 320x240 form, scaled and placed as the form is.
    void clickAtFormPoint(QPoint atForm)
    {
        const double scale = window().desktopWindow()->scaledForm()->scale();
        const QPoint inForm(int(atForm.x() * scale), int(atForm.y() * scale));
        const QPoint inWindow = form()->mapTo(&window(), inForm);
        QWidget *target = window().childAt(inWindow);
        QVERIFY2(target, "nothing at the point");
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&window(), inWindow));
    }
};

// 7, >, 4, 0, calculate: the inverse of 7 modulo 40, at the buttons' places in the form.
const QList<QPoint> keyedInverse = {{145, 125}, {260, 22}, {265, 85}, {25, 85}, {285, 50}};

} // namespace

class DesktopFaceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { QSettings().clear(); }
    void deviceFaceIsTheForm();
    void faceScalesCentred_data();
    void faceScalesCentred();
    void zoomKeys();
    void defaultZoom_data();
    void defaultZoom();
    void sizeKept();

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
    QCOMPARE(driver.widget<QWidget>("pushButton_7")->geometry(), QRect(130, 110, 31, 31));
    QCOMPARE(driver.log()->geometry(), QRect(10, 150, 301, 81));
}

void DesktopFaceTest::faceScalesCentred_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QRect>("face");
    QTest::newRow("1x") << QSize(320, 240) << 1.0 << QRect(0, 0, 320, 240);
    QTest::newRow("2x") << QSize(640, 480) << 2.0 << QRect(0, 0, 640, 480);
    QTest::newRow("2x in a wide window") << QSize(800, 480) << 2.0 << QRect(80, 0, 640, 480);
    QTest::newRow("1.5x in a tall window") << QSize(480, 500) << 1.5 << QRect(0, 70, 480, 360);
}

// The face's widgets and font grow with the window; keyed by clicks at the scaled places, the
// inverse prints what it prints at 1x.
void DesktopFaceTest::faceScalesCentred()
{
    QFETCH(QSize, size);
    QFETCH(double, scale);
    QFETCH(QRect, face);

    ShownDesktop shown(size);
    QTRY_COMPARE(shown.window().size(), size);
    QCOMPARE(shown.window().windowTitle(), QStringLiteral("modcalc"));
    QVERIFY(!shown.window().windowIcon().pixmap(32, 32).isNull());
    QVERIFY(!(shown.window().windowFlags() & Qt::FramelessWindowHint));
    QCOMPARE(shown.window().desktopWindow()->scaledForm()->scale(), scale);
    QCOMPARE(QRect(shown.form()->mapTo(&shown.window(), QPoint(0, 0)), shown.form()->size()), face);
    const auto scaled = [scale](int length) { return int(std::lround(length * scale)); };
    QCOMPARE(shown.widget<QWidget>("pushButton_7")->geometry(),
        QRect(scaled(130), scaled(110), scaled(161) - scaled(130), scaled(141) - scaled(110)));
    QCOMPARE(shown.log()->geometry(),
        QRect(scaled(10), scaled(150), scaled(311) - scaled(10), scaled(231) - scaled(150)));
    const QFont formFont = QApplication::font();
    QCOMPARE(shown.field(1)->font().pointSizeF(), formFont.pointSizeF() * scale);

    for (const QPoint &point : keyedInverse)
        shown.clickAtFormPoint(point);
    QCOMPARE(shown.logText(),
        lines({"40,7,1,0,0,1,0,0", "7,5,0,1,1,-5,5,5", "5,2,1,-5,-1,6,1,2", "2,1,-1,6,3,-17,2,1",
            "Inverse: 23"}));
}

// Ctrl+Plus and Ctrl+Minus step the size, 4:3, from 1x to 4x; Ctrl+0 returns to the first
// start's size (1x on the offscreen screen, which is less than 960 pixels high).
void DesktopFaceTest::zoomKeys()
{
    ShownDesktop shown(QSize(320, 240));
    QTRY_COMPARE(shown.window().size(), QSize(320, 240));
    const auto key = [&shown](int key) {
        QTest::keyClick(&shown.window(), Qt::Key(key), Qt::ControlModifier);
    };
    key(Qt::Key_Minus);
    QTRY_COMPARE(shown.window().size(), QSize(320, 240));
    key(Qt::Key_Plus);
    QTRY_COMPARE(shown.window().size(), QSize(480, 360));
    key(Qt::Key_Equal);
    QTRY_COMPARE(shown.window().size(), QSize(640, 480));
    key(Qt::Key_Minus);
    QTRY_COMPARE(shown.window().size(), QSize(480, 360));
    for (int i = 0; i < 8; ++i)
        shown.window().desktopWindow()->zoomIn();
    QTRY_COMPARE(shown.window().size(), QSize(1280, 960));
    key(Qt::Key_0);
    QTRY_COMPARE(shown.window().size(), QSize(320, 240));
    // Keys with Ctrl type nothing into the fields.
    QCOMPARE(shown.field(1)->text(), QString());
}

void DesktopFaceTest::defaultZoom_data()
{
    QTest::addColumn<int>("screenHeight");
    QTest::addColumn<double>("zoom");
    QTest::newRow("no screen") << 0 << 1.0;
    QTest::newRow("768") << 768 << 1.0;
    QTest::newRow("959") << 959 << 1.0;
    QTest::newRow("960") << 960 << 2.0;
    QTest::newRow("2160") << 2160 << 2.0;
}

void DesktopFaceTest::defaultZoom()
{
    QFETCH(int, screenHeight);
    QFETCH(double, zoom);
    QCOMPARE(DesktopWindow::defaultZoom(screenHeight), zoom);
}

// The size a window is closed at is the size the next one opens at; without settings, the
// default zoom.
void DesktopFaceTest::sizeKept()
{
    {
        ShownDesktop first;
        QTRY_COMPARE(first.window().size(), QSize(320, 240));
        first.window().resize(560, 420);
        QTRY_COMPARE(first.window().size(), QSize(560, 420));
        first.window().close();
    }
    QVERIFY(QSettings().contains(QStringLiteral("window/geometry")));
    ShownDesktop second;
    QTRY_COMPARE(second.window().size(), QSize(560, 420));
    QCOMPARE(second.window().desktopWindow()->scaledForm()->scale(), 1.75);
}

QTEST_MAIN(DesktopFaceTest)
#include "tst_desktopface.moc"
