// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the face, on the device and on the desktop: every caption and the calculate button's
// key whole, inside the part of its widget that is on the screen; the numbers in the fields
// drawn with enough contrast; a name for every control.
#include <QAccessible>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include "catalogue.h"
#include "desktopwindow.h"
#include "fieldlook.h"
#include "textfit.h"
#include "windowdriver.h"

namespace {

using Face = MainWindow::Face;

// A shown window: on the desktop at a zoom, in the window the zoom opens at grown by more (less
// when negative, and the face then has a smaller scale).
struct ShownFace : WindowDriver
{
    ShownFace(Face face, double zoom, QSize more)
        : WindowDriver(face)
    {
        if (face == Face::Desktop) {
            window().desktopWindow()->zoomTo(zoom);
            window().resize(window().size() + more);
        }
        window().show();
        if (!QTest::qWaitForWindowExposed(&window()))
            qFatal("window not exposed");
    }
    QWidget *form() const { return widget<QWidget>("centralWidget"); }
};

// The part of a widget's rectangle (in the window) that the screen shows: inside the window and
// inside the face.
QRect shownPart(const QWidget *widget, QRect rect, const QWidget *face)
{
    const QWidget *window = widget->window();
    rect.translate(widget->mapTo(window, QPoint(0, 0)));
    const QRect faceRect(face->mapTo(window, QPoint(0, 0)), face->size());
    return rect.intersected(faceRect).intersected(window->rect());
}

// How wide a text may be: a label's from its left edge, a button's centred on its contents.
int roomFor(const QWidget *widget, const QWidget *face)
{
    if (const auto *button = qobject_cast<const QPushButton *>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.features = button->autoDefault() ? QStyleOptionButton::AutoDefaultButton
                                                : QStyleOptionButton::None;
        const QRect contents
            = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const QRect shown = shownPart(button, contents, face);
        const QRect whole = contents.translated(button->mapTo(button->window(), QPoint(0, 0)));
        const double centre = whole.left() + whole.width() / 2.0;
        return int(2 * std::min(centre - shown.left(), shown.left() + shown.width() - centre));
    }
    return shownPart(widget, widget->contentsRect(), face).width();
}

int advance(const QWidget *widget, const QString &text)
{
    return QFontMetrics(widget->font()).horizontalAdvance(text);
}

QString accessible(QWidget *widget, QAccessible::Text text)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(widget);
    return interface ? interface->text(text) : QString();
}

void addFaceRows(const char *column)
{
    QTest::addColumn<Face>("face");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QSize>("more");
    QTest::addColumn<QString>(column);
    for (const QString &key : catalogueKeys()) {
        QTest::addRow("device, %s", qPrintable(key)) << Face::Device << 0.0 << QSize() << key;
        QTest::addRow("desktop 1x, %s", qPrintable(key))
            << Face::Desktop << 1.0 << QSize(0, 0) << key;
        QTest::addRow("desktop 2x, %s", qPrintable(key))
            << Face::Desktop << 2.0 << QSize(0, 0) << key;
        QTest::addRow("desktop 3x, wide, %s", qPrintable(key))
            << Face::Desktop << 3.0 << QSize(400, 0) << key;
        QTest::addRow("desktop 3x, narrowed, %s", qPrintable(key))
            << Face::Desktop << 3.0 << QSize(-250, 0) << key;
    }
}

} // namespace

Q_DECLARE_METATYPE(MainWindow::Face)

class LegibilityTest : public QObject
{
    Q_OBJECT

private slots:
    void textsFit_data() { addFaceRows("key"); }
    void textsFit();
    void deviceTextsKeepTheirPlaces();
    void fieldsReadable_data();
    void fieldsReadable();
    void fieldPaletteFromTheWindows_data();
    void fieldPaletteFromTheWindows();
    void accessibleNames_data() { addFaceRows("key"); }
    void accessibleNames();
};

void LegibilityTest::textsFit()
{
    QFETCH(Face, face);
    QFETCH(double, zoom);
    QFETCH(QSize, more);
    QFETCH(QString, key);

    ShownFace shown(face, zoom, more);
    shown.select(key);
    QWidget *faceWidget = shown.form();
    auto *button = shown.widget<QPushButton>("calcButton");
    QCOMPARE(button->text(), key);
    QList<QWidget *> fitted = {button};
    for (const char *name : {"label_1", "label_2", "label_3", "label_4"})
        fitted << shown.widget<QLabel>(name);
    for (QWidget *widget : fitted) {
        const QString text = widget == button ? key : static_cast<QLabel *>(widget)->text();
        const int room = roomFor(widget, faceWidget);
        QVERIFY2(advance(widget, text) <= room,
            qPrintable(QStringLiteral("%1 \"%2\" is %3 px wide at %4 pt, the widget shows %5 px")
                           .arg(widget->objectName(), text)
                           .arg(advance(widget, text))
                           .arg(widget->font().pointSizeF())
                           .arg(room)));
        // Smaller only when the face's own font does not fit.
        if (QFontMetrics(faceWidget->font()).horizontalAdvance(text) <= room)
            QCOMPARE(widget->font(), faceWidget->font());
        else
            QVERIFY(widget->font().pointSizeF() < faceWidget->font().pointSizeF());
        QVERIFY(widget->font().pointSizeF() >= textfit::smallestPointSize);
        // The largest size that fits: half a point more would not (unless that is the face's).
        if (widget->font() != faceWidget->font()
            && widget->font().pointSizeF() > textfit::smallestPointSize) {
            QFont larger = widget->font();
            larger.setPointSizeF(widget->font().pointSizeF() + 0.5);
            QVERIFY2(QFontMetrics(larger).horizontalAdvance(text) > room,
                qPrintable(QStringLiteral("%1 \"%2\" would fit at %3 pt")
                               .arg(widget->objectName(), text)
                               .arg(larger.pointSizeF())));
        }
    }
}

// On the device the form is unchanged: the widgets keep the form's places and sizes, the texts
// their words.
void LegibilityTest::deviceTextsKeepTheirPlaces()
{
    ShownFace shown(Face::Device, 0, QSize());
    shown.select("RabinDecrypt");
    QCOMPARE(shown.window().size(), QSize(320, 240));
    QCOMPARE(shown.widget<QPushButton>("calcButton")->geometry(), QRect(250, 40, 71, 21));
    QCOMPARE(shown.widget<QLabel>("label_1")->geometry(), QRect(10, 40, 51, 16));
    QCOMPARE(shown.widget<QLabel>("label_1")->text(), QStringLiteral("Message"));
    QCOMPARE(shown.widget<QPushButton>("calcButton")->text(), QStringLiteral("RabinDecrypt"));
}

void LegibilityTest::fieldsReadable_data()
{
    QTest::addColumn<Face>("face");
    QTest::addColumn<double>("zoom");
    QTest::newRow("device") << Face::Device << 0.0;
    QTest::newRow("desktop 1x") << Face::Desktop << 1.0;
    QTest::newRow("desktop 3x") << Face::Desktop << 3.0;
}

// Every field's numbers, the active one's and the others', at 4.5:1 or better against their
// ground, as the palette says and as the field is drawn; the active field's ground differs.
void LegibilityTest::fieldsReadable()
{
    QFETCH(Face, face);
    QFETCH(double, zoom);

    ShownFace shown(face, zoom, QSize(0, 0));
    shown.widget<QPushButton>("forwardButton")->click(); // field 2 active
    shown.setFields({"777", "888", "999", "444"});
    QVERIFY(shown.field(2)->isEnabled());
    const QPalette active = shown.field(2)->palette();
    for (int number = 1; number <= 4; ++number) {
        QLineEdit *field = shown.field(number);
        QCOMPARE(field->isEnabled(), number == 2);
        const QPalette::ColorGroup group
            = field->isEnabled() ? QPalette::Active : QPalette::Disabled;
        const QColor text = field->palette().color(group, QPalette::Text);
        const QColor ground = field->palette().color(group, QPalette::Base);
        QVERIFY2(fieldlook::contrast(text, ground) >= 4.5,
            qPrintable(
                QStringLiteral("field %1: %2 on %3").arg(number).arg(text.name(), ground.name())));
        if (number != 2)
            QVERIFY(fieldlook::contrast(ground, active.color(QPalette::Active, QPalette::Base))
                >= 1.15);

        // As drawn: the darkest pixel of the digits against the ground right of them.
        const QImage image = field->grab().toImage();
        const QColor drawnGround = image.pixelColor(image.width() - 6, image.height() / 2);
        QColor darkest = drawnGround;
        for (int y = 4; y < image.height() - 4; ++y)
            for (int x = 4; x < image.width() / 2; ++x)
                if (image.pixelColor(x, y).lightness() < darkest.lightness())
                    darkest = image.pixelColor(x, y);
        QVERIFY2(fieldlook::contrast(darkest, drawnGround) >= 4.5,
            qPrintable(QStringLiteral("field %1 drawn %2 on %3")
                           .arg(number)
                           .arg(darkest.name(), drawnGround.name())));
    }
}

void LegibilityTest::accessibleNames()
{
    QFETCH(Face, face);
    QFETCH(double, zoom);
    QFETCH(QSize, more);
    QFETCH(QString, key);

    ShownFace shown(face, zoom, more);
    shown.select(key);
    const bool tooltips = face == Face::Desktop;

    auto *button = shown.widget<QPushButton>("calcButton");
    QVERIFY(accessible(button, QAccessible::Name).contains(key));
    for (int number = 1; number <= 4; ++number) {
        const QString caption
            = shown.widget<QLabel>(qPrintable(QStringLiteral("label_%1").arg(number)))->text();
        // A field the algorithm does not read ("x") is named as unused.
        QCOMPARE(accessible(shown.field(number), QAccessible::Name),
            caption == QLatin1String("x") ? QStringLiteral("Field %1, not used").arg(number)
                                          : caption);
    }
    // The buttons whose texts are one sign say what they do.
    const struct
    {
        const char *button;
        const char *name;
        const char *says;
    } commands[] = {{"clearButton", "Clear", "active field and the log"},
        {"forwardButton", "Next field", "next input field"},
        {"nextAlgoButton", "Next algorithm", "next algorithm"}, {"button_quit", "Quit", "Quits"}};
    for (const auto &command : commands) {
        QWidget *widget = shown.widget<QWidget>(command.button);
        QCOMPARE(accessible(widget, QAccessible::Name), QString::fromLatin1(command.name));
        QVERIFY(accessible(widget, QAccessible::Description).contains(command.says));
        QCOMPARE(widget->toolTip().contains(command.says), tooltips);
    }
    for (QWidget *widget : shown.form()->findChildren<QWidget *>()) {
        if (!qobject_cast<QPushButton *>(widget) && !qobject_cast<QLineEdit *>(widget))
            continue;
        QVERIFY2(
            !accessible(widget, QAccessible::Name).isEmpty(), qPrintable(widget->objectName()));
        QCOMPARE(widget->toolTip().isEmpty(), !tooltips);
    }
}

void LegibilityTest::fieldPaletteFromTheWindows_data()
{
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("base");
    QTest::newRow("light") << QColor(Qt::black) << QColor(Qt::white);
    QTest::newRow("dark") << QColor(0xee, 0xee, 0xee) << QColor(0x1e, 0x1e, 0x1e);
    QTest::newRow("dark blue") << QColor(0xd0, 0xe0, 0xff) << QColor(0x10, 0x18, 0x30);
    QTest::newRow("a pair too close") << QColor(0x80, 0x80, 0x80) << QColor(0x60, 0x60, 0x60);
}

// The fields take their colours from the window's palette, light or dark: the active one its
// text and ground, the others a grey of the same scheme; every text at 4.5:1 or better.
void LegibilityTest::fieldPaletteFromTheWindows()
{
    QFETCH(QColor, text);
    QFETCH(QColor, base);
    QPalette window;
    window.setColor(QPalette::Text, text);
    window.setColor(QPalette::Base, base);
    const QPalette field = fieldlook::palette(window);
    const QColor activeText = field.color(QPalette::Active, QPalette::Text);
    const QColor activeBase = field.color(QPalette::Active, QPalette::Base);
    const QColor greyText = field.color(QPalette::Disabled, QPalette::Text);
    const QColor grey = field.color(QPalette::Disabled, QPalette::Base);
    QVERIFY2(fieldlook::contrast(activeText, activeBase) >= 4.5, qPrintable(activeText.name()));
    QVERIFY2(fieldlook::contrast(greyText, grey) >= 4.5, qPrintable(greyText.name()));
    QVERIFY(fieldlook::contrast(grey, activeBase) >= 1.15);
    if (fieldlook::contrast(text, base) >= 4.5) {
        QCOMPARE(activeText, text);
        QCOMPARE(activeBase, base);
    }
    // Of the same scheme: a dark palette's fields stay dark.
    QCOMPARE(grey.lightnessF() < 0.5, activeBase.lightnessF() < 0.5);
}

QTEST_MAIN(LegibilityTest)
#include "tst_legibility.moc"
