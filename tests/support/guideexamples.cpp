// SPDX-License-Identifier: GPL-3.0-or-later
#include "guideexamples.h"

#include <QLabel>
#include <QPixmap>
#include <QRegularExpression>
#include <QTest>
#include <QWindow>

#include "windowdriver.h"

namespace {

const QString endMarker = QStringLiteral("<!-- end of example -->");

} // namespace

QList<GuideExample> findGuideExamples(const QString &guide, QStringList *errors)
{
    static const QRegularExpression opening(QStringLiteral("<!-- example ([^:]*):([^>]*)-->"));
    QList<GuideExample> examples;
    QRegularExpressionMatchIterator it = opening.globalMatch(guide);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        GuideExample example;
        example.key = match.captured(1).trimmed();
        example.fields = match.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        example.begin = match.capturedEnd();
        example.end = guide.indexOf(endMarker, example.begin);
        const qsizetype nextOpening = guide.indexOf(QStringLiteral("<!-- example "), example.begin);
        if (example.end < 0 || (nextOpening >= 0 && nextOpening < example.end)) {
            errors->append(QStringLiteral("example %1 has no end marker").arg(example.key));
            continue;
        }
        if (example.key.isEmpty() || example.fields.size() > 4)
            errors->append(QStringLiteral("unreadable marker: %1").arg(match.captured(0)));
        else
            examples.append(example);
    }
    return examples;
}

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
    for (int presses = 0; presses < 13 && calculate->text() != example.key; ++presses)
        press(QStringLiteral("nextAlgoButton"));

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
    if (calculate->text() == example.key)
        press(QStringLiteral("calcButton"));

    ExampleRun run;
    for (int n = 1; n <= 4; ++n)
        run.captions
            << driver.widget<QLabel>(qPrintable(QStringLiteral("label_%1").arg(n)))->text();
    run.log = driver.logText();
    if (!picturePath.isEmpty())
        run.pictureSaved = window.grab().save(picturePath, "PNG");
    return run;
}

QString guidePictureName(const GuideExample &example)
{
    return QStringLiteral("guide-%1.png").arg(example.key.toLower());
}

QString guideRegion(const GuideExample &example, const ExampleRun &run)
{
    QStringList keyed;
    for (qsizetype i = 0; i < example.fields.size(); ++i)
        keyed << QStringLiteral("`%1` under **%2**").arg(example.fields.at(i), run.captions.at(i));
    QString text = QStringLiteral("\nKeyed in: %1; then **%2** pressed.\n\n<table><tr><td>\n\n")
                       .arg(keyed.join(QStringLiteral(", ")), example.key);
    if (run.log.isEmpty()) {
        text += QStringLiteral("The log stays empty.\n");
    } else {
        text += QStringLiteral("```text\n") + run.log;
        if (!run.log.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
        text += QStringLiteral("```\n");
    }
    text += QStringLiteral("\n</td><td><img src=\"%1\" width=\"320\" height=\"240\" "
                           "alt=\"The window after this example\"></td></tr></table>\n")
                .arg(guidePictureName(example));
    return text;
}
