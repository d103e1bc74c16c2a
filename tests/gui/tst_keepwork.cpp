// SPDX-License-Identifier: GPL-3.0-or-later
// The window when the journal cannot keep the work: presses held in memory are counted over the
// log while they are held, closing the desktop window asks first (save elsewhere, quit anyway,
// cancel), and a save that fails says so in a line of the log's own.
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <iostream>
#include <memory>
#include <sstream>

#include "mainwindow.h"
#include "notice.h"
#include "smalldisk.h"
#include "temporaryhome.h"

class KeepWorkTest : public QObject
{
    Q_OBJECT

private slots:
    void heldPressesAreCounted();
    void closingWithHeldPresses_data();
    void closingWithHeldPresses();
    void saveElsewhereNamesWhatItSaved_data();
    void saveElsewhereNamesWhatItSaved();
    void failedSaveIsALineOfTheLog_data();
    void failedSaveIsALineOfTheLog();
};

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The window's journal on a small disk of its own, which fill() fills and empty() frees.
class FullDiskWindow
{
public:
    explicit FullDiskWindow(MainWindow::Face face)
        : m_disk("256k")
    {
        if (!m_disk.isMounted())
            return;
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_disk.path()));
        window = std::make_unique<MainWindow>(nullptr, MainWindow::Journaling::Kept, face);
    }
    bool isReady() const { return window != nullptr; }
    QString journalFile() const { return m_disk.path() + "/modcalc/log.txt"; }

    void fill()
    {
        QFile filler(m_disk.path() + "/filler");
        if (!filler.open(QIODevice::WriteOnly))
            qFatal("no filler file");
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) { }
    }
    void empty() { QFile::remove(m_disk.path() + "/filler"); }

    void press(const char *key, const QStringList &fields)
    {
        QPushButton *next = window->findChild<QPushButton *>("nextAlgoButton");
        QPushButton *calc = window->findChild<QPushButton *>("calcButton");
        for (int i = 0; i < 13 && calc->text() != QLatin1String(key); ++i)
            next->click();
        for (int i = 0; i < fields.size(); ++i)
            window->findChild<QLineEdit *>(QStringLiteral("lineEdit_%1").arg(i + 1))
                ->setText(fields.at(i));
        calc->click();
    }
    QString log() const { return window->findChild<QTextEdit *>("output")->toPlainText(); }

    std::unique_ptr<MainWindow> window;

private:
    TemporaryHome m_home; // the settings; the journal goes on the small disk
    SmallDisk m_disk;
};

} // namespace

void KeepWorkTest::heldPressesAreCounted()
{
    FullDiskWindow held(MainWindow::Face::Device);
    if (!held.isReady())
        QSKIP("mounting a tmpfs needs root");
    TransientNotice *notice = held.window->notice();
    held.window->show();
    held.press("gcd", {"12", "18"});
    QCOMPARE(notice->standing(), QString());
    held.fill();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^modcalc: cannot write "));
    held.press("inverse", {"-10", "7"});
    QCOMPARE(notice->standing(),
        QStringLiteral("1 press is held in memory only: the journal cannot write it (No space "
                       "left on device)"));
    QVERIFY(notice->isVisible());
    held.press("gcd", {"20", "30"});
    QVERIFY2(notice->standing().startsWith("2 presses are held in memory only"),
        qPrintable(notice->standing()));
    // A click takes a short message away, not the standing one.
    QTest::mouseClick(notice, Qt::LeftButton);
    QVERIFY(notice->isVisible());

    held.empty();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is written again$"));
    held.press("gcd", {"6", "4"});
    QCOMPARE(notice->standing(), QString());
    QVERIFY(!notice->isVisible());
    const QByteArray journal = readAll(held.journalFile());
    QVERIFY(journal.contains("Error: no inverse found in 1000 steps"));
    QVERIFY(journal.endsWith("2\n"));
}

void KeepWorkTest::closingWithHeldPresses_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("savePathGiven");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("lost");

    using Choice = MainWindow::CloseChoice;
    QTest::newRow("cancel: the window stays") << int(Choice::Cancel) << false << false << false;
    QTest::newRow("save elsewhere: saved, then closed, nothing lost")
        << int(Choice::SaveElsewhere) << true << true << false;
    QTest::newRow("save elsewhere, no file chosen: the window stays")
        << int(Choice::SaveElsewhere) << false << false << false;
    QTest::newRow("quit anyway: closed, the work lost")
        << int(Choice::QuitAnyway) << false << true << true;
}

void KeepWorkTest::closingWithHeldPresses()
{
    QFETCH(int, choice);
    QFETCH(bool, savePathGiven);
    QFETCH(bool, closes);
    QFETCH(bool, lost);

    FullDiskWindow held(MainWindow::Face::Desktop);
    if (!held.isReady())
        QSKIP("mounting a tmpfs needs root");
    QTemporaryDir elsewhere;
    const QString savePath = elsewhere.path() + "/saved.txt";
    int asked = -1;
    held.window->setQuestions({[&] { return savePathGiven ? savePath : QString(); },
        [&](int presses) {
            asked = presses;
            return MainWindow::CloseChoice(choice);
        }});
    held.window->show();
    held.press("gcd", {"12", "18"});
    held.fill();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^modcalc: cannot write "));
    held.press("inverse", {"-10", "7"});

    QCOMPARE(held.window->close(), closes);
    QCOMPARE(asked, 1);
    QCOMPARE(held.window->isVisible(), !closes);
    QCOMPARE(held.window->lostWork(), lost);
    if (savePathGiven) {
        const QByteArray saved = readAll(savePath);
        QVERIFY(saved.contains("gcd"));
        QVERIFY(saved.contains("Error: no inverse found in 1000 steps"));
    }
    if (!closes)
        QVERIFY(held.window->notice()->standing().startsWith("1 press is held"));
}

// A press held while the disk is full is saved on closing only if the document has it: the
// document is the session since the last "c", so a press held before a "c" is in no file, and
// standard error says so, has its lines and the status is 1.
void KeepWorkTest::saveElsewhereNamesWhatItSaved_data()
{
    // x: a press too long for the room left, which stops the journal; i: a press held after it,
    // c: "c".
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("lost");
    // The line over the lines on standard error; %1 the file saved, %2 the journal's cause.
    QTest::addColumn<QString>("said");
    QTest::addColumn<QStringList>("followed"); // the results among the lines under it
    QTest::addColumn<QStringList>("saved"); // the results in the document

    const QString x = QStringLiteral("Error: no inverse found in 1000 steps");
    const QString i = QStringLiteral("Inverse: 23");
    QTest::newRow("two held presses, both saved")
        << "xi" << false
        << "2 presses could not be written to the journal (%2) and are saved in %1; their lines "
           "follow"
        << QStringList {x, i} << QStringList {"6", x, i};
    QTest::newRow("a held press, c, a held press: one saved, one in no file")
        << "xci" << true
        << "2 presses could not be written to the journal (%2); 1 is saved in %1, 1 from before "
           "the last \"c\" is in no file; its lines follow"
        << QStringList {x} << QStringList {i};
    QTest::newRow("two held presses, c: none saved")
        << "xic" << true << "2 presses could not be written to the journal (%2); their lines follow"
        << QStringList {x, i} << QStringList {};
}

void KeepWorkTest::saveElsewhereNamesWhatItSaved()
{
    QFETCH(QString, steps);
    QFETCH(bool, lost);
    QFETCH(QString, said);
    QFETCH(QStringList, followed);
    QFETCH(QStringList, saved);

    FullDiskWindow held(MainWindow::Face::Desktop);
    if (!held.isReady())
        QSKIP("mounting a tmpfs needs root");
    QTemporaryDir elsewhere;
    const QString savePath = elsewhere.path() + "/saved.txt";
    held.window->setQuestions(
        {[&] { return savePath; }, [](int) { return MainWindow::CloseChoice::SaveElsewhere; }});
    held.window->show();
    held.press("gcd", {"12", "18"}); // written
    held.fill();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^modcalc: cannot write "));
    for (const QChar step : steps) {
        if (step == 'x')
            held.press("inverse", {"-10", "7"});
        else if (step == 'i')
            held.press("inverse", {"7", "40"});
        else
            held.window->findChild<QPushButton *>("clearButton")->click();
    }
    std::ostringstream err;
    std::streambuf *const standardError = std::cerr.rdbuf(err.rdbuf());
    const bool closed = held.window->close();
    std::cerr.rdbuf(standardError);
    QVERIFY(closed);
    QCOMPARE(held.window->lostWork(), lost);

    const QString lines = QString::fromStdString(err.str());
    const QString cause = held.journalFile() + ": No space left on device";
    QCOMPARE(lines.section('\n', 0, 0),
        "modcalc: " + QString(said).replace("%1", savePath).replace("%2", cause));
    const QStringList results = lines.section('\n', 1).split('\n').filter(
        QRegularExpression("^(Inverse: |Error: |\\d+$)"));
    QCOMPARE(results, followed);
    const QStringList document = QString::fromUtf8(readAll(savePath))
                                     .split('\n')
                                     .filter(QRegularExpression("^(Inverse: |Error: |\\d+$)"));
    QCOMPARE(document, saved);
}

void KeepWorkTest::failedSaveIsALineOfTheLog_data()
{
    QTest::addColumn<QString>("path"); // under the state folder: %1
    QTest::addColumn<QString>("said");

    QTest::newRow("a folder that is not there") << "%1/no/such/folder/saved.txt"
                                                << "[not saved: %1/no/such/folder/saved.txt: ";
    QTest::newRow("the journal's own file") << "%1/modcalc/log.txt"
                                            << "[not saved: %1/modcalc/log.txt: that is the "
                                               "journal's folder";
}

void KeepWorkTest::failedSaveIsALineOfTheLog()
{
    QFETCH(QString, path);
    QFETCH(QString, said);
    TemporaryHome home;
    MainWindow window;
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    QTextEdit *log = window.findChild<QTextEdit *>("output");
    window.findChild<QPushButton *>("calcButton")->click(); // inverse of nothing: an error line
    const QString before = log->toPlainText();
    QVERIFY(!window.saveTo(path.arg(state)));
    const QString after = log->toPlainText();
    QVERIFY2(after.startsWith(before), qPrintable(after));
    QVERIFY2(after.mid(before.size()).startsWith(said.arg(state)), qPrintable(after));
    QVERIFY(after.endsWith("]\n"));
    // The journal has the calculations, not the window's own line.
    QCOMPARE(QString::fromUtf8(readAll(state + "/modcalc/log.txt")).contains("not saved"), false);
}

QTEST_MAIN(KeepWorkTest)
#include "tst_keepwork.moc"
