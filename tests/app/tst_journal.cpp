// SPDX-License-Identifier: GPL-3.0-or-later
// The journal on its own: what it writes, what it reads back on start, how it rotates, saves and
// locks, and that every failure leaves one line on stderr and a journal that is simply off.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "journal.h"
#include "journalfiles.h"
#include "session.h"
#include "sessionjournal.h"
#include "smalldisk.h"

class JournalTest : public QObject
{
    Q_OBJECT

private slots:
    void defaultFolder_data();
    void defaultFolder();
    void appendsExactly();
    void restoredText_data();
    void restoredText();
    void restoreReadsOnlyTheEnd();
    void startOverKeepsGenerations();
    void sizeBound_data();
    void sizeBound();
    void rotationKeepsTheSessionWithinTheTotalBound();
    void secondJournalIsLockedOut();
    void lockOfAnEndedProcessIsTaken_data();
    void lockOfAnEndedProcessIsTaken();
    void cannotOpen_data();
    void cannotOpen();
    void filesArePrivate_data();
    void filesArePrivate();
    void fullDiskIsSurvived();
    void fullDiskKeepsTheNewestLines();
    void unwrittenLinesBound_data();
    void unwrittenLinesBound();
    void saveDocumentToBadPath();
    void saveNeverTargetsTheJournal_data();
    void saveNeverTargetsTheJournal();
    void restore_data();
    void restore();
    void restoreAcrossRotations_data();
    void restoreAcrossRotations();
    void tornRecords_data();
    void tornRecords();
    void fullDiskKeepsRecordsWithTheirLines();
    void undoStartOver();
    void undoStartOverRefused_data();
    void undoStartOverRefused();
    void documentAcrossRotations();
    void sessionJournalKeepsPresses();
    void restartAfterRotationsShowsTheSession();
    void undoOfAClearWithTheJournalOff();
    void heldLinesGoWithTheirSession_data();
    void heldLinesGoWithTheirSession();
    void savedAcrossDaysAndRestarts();
    void flippedBits_data();
    void flippedBits();
    void failedChecksAreTold_data();
    void failedChecksAreTold();
    void interruptedRotations_data();
    void interruptedRotations();
    void clearAfterARotation_data();
    void clearAfterARotation();
    void failedSyncStopsTheJournal();
    void removedUnderTheJournal_data();
    void removedUnderTheJournal();
    void fullDiskAtTheStartHoldsNoPress();
    void pressesMemoryLetGoAreCounted();
    void failedTakeBackLeavesNoLine();
};

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The one line a failure prints: what failed, why, and that the window goes on without.
const QRegularExpression noJournal(
    QStringLiteral("^modcalc: .+ \\(.+\\); this window keeps no journal$"));

// A folder where nothing can be created: a read-only tmpfs for root (whom permissions do not
// stop), a folder without write permission for anyone else. Empty when neither can be made.
class ReadOnlyFolder
{
public:
    ReadOnlyFolder()
    {
        if (::geteuid() == 0) {
            m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs",
                            MS_RDONLY, "size=64k")
                == 0;
        } else {
            m_mounted = QFile::setPermissions(
                m_dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
    }
    ~ReadOnlyFolder()
    {
        if (::geteuid() == 0 && m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
        else
            QFile::setPermissions(m_dir.path(),
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString path() const { return m_mounted ? m_dir.path() : QString(); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

using modcalc::LogSegment;
using modcalc::PressRecord;
using modcalc::SegmentedLog;

QByteArray recordBytes(const PressRecord &record)
{
    return QByteArray::fromStdString(modcalc::recordLine(record));
}

// A press as the journal writes it: its record with the check of the record and lines, then them.
QByteArray checkedBytes(const PressRecord &record, const QByteArray &lines)
{
    return QByteArray::fromStdString(modcalc::checkedRecordLine(record, lines.toStdString()))
        + lines;
}

// The first line of a file that goes on with the session of the file before it.
const QByteArray continues("\x1e"
                           "continues\n");

std::unique_ptr<Journal> openedJournal(const QString &folder)
{
    auto journal = std::make_unique<Journal>(folder);
    if (!journal->open())
        qFatal("no journal in %s", qPrintable(folder));
    return journal;
}

// A press of key that read one field, at 21:20:03 on 2026-12-16; lines is left for the journal.
PressRecord pressRecord(const std::string &key, modcalc::PressEnd end = modcalc::PressEnd::Result)
{
    PressRecord record;
    record.press.date = "2026-12-16";
    record.press.time = "21:20:03";
    record.press.key = key;
    record.press.end = end;
    record.press.fields = {{"Number", "7"}};
    return record;
}

// What a test appends: "P key:text" a press with its record, "T text" text outside a press.
void appendStep(Journal &journal, const QByteArray &step)
{
    if (step.startsWith("P ")) {
        const int colon = step.indexOf(':');
        journal.append(step.mid(colon + 1), pressRecord(step.mid(2, colon - 2).toStdString()));
    } else {
        journal.append(step.mid(2));
    }
}

// The segments, "press inverse 2/text 1", after checking that they add up to the text's lines
// and that every record's count is its segment's.
QString describe(const SegmentedLog &log)
{
    QStringList parts;
    int lines = 0;
    for (const LogSegment &segment : log.segments) {
        if (segment.record) {
            if (segment.record->lineCount != segment.lines)
                return QStringLiteral("<a record of %1 lines on a segment of %2>")
                    .arg(segment.record->lineCount)
                    .arg(segment.lines);
            parts << QStringLiteral("press %1 %2")
                         .arg(QString::fromStdString(segment.record->press.key))
                         .arg(segment.lines);
        } else {
            parts << QStringLiteral("text %1").arg(segment.lines);
        }
        lines += segment.lines;
    }
    const auto breaks = std::count(log.text.begin(), log.text.end(), '\n');
    if (lines != breaks)
        return QStringLiteral("<segments of %1 lines on a text of %2>").arg(lines).arg(breaks);
    return parts.join(QLatin1Char('/'));
}

// Every file of the folder but the lock, with its contents.
std::map<QString, QByteArray> folderFiles(const QString &folder)
{
    std::map<QString, QByteArray> files;
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        if (name != QLatin1String("log.lock"))
            files[name] = readAll(folder + "/" + name);
    }
    return files;
}

QString saveDocument(const Journal &journal, const QString &path, QString *note = nullptr)
{
    QString error;
    QString ignored;
    if (!journal.saveDocumentTo(path, QStringLiteral("2026-12-16"), &error, note ? note : &ignored))
        return "<failed: " + error + ">";
    return QString::fromUtf8(readAll(path));
}

// The document saveDocument() writes of a session of lines that no record covers.
QString documentOfText(const QByteArray &lines)
{
    return QString::fromStdString(modcalc::SessionDocumentWriter("2026-12-16").title())
        + QString::fromUtf8(lines);
}

} // namespace

void JournalTest::defaultFolder_data()
{
    QTest::addColumn<QByteArray>("stateHome");
    QTest::addColumn<QString>("folder");
    const QString home = QDir::homePath();
    QTest::newRow("XDG_STATE_HOME set")
        << QByteArray("/var/lib/modcalc") << "/var/lib/modcalc/modcalc";
    QTest::newRow("unset: the home's .local/state")
        << QByteArray() << home + "/.local/state/modcalc";
    QTest::newRow("relative, which XDG ignores")
        << QByteArray("state") << home + "/.local/state/modcalc";
}

void JournalTest::defaultFolder()
{
    QFETCH(QByteArray, stateHome);
    QFETCH(QString, folder);
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    if (stateHome.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", stateHome);
    const QString found = Journal::defaultFolder();
    qputenv("XDG_STATE_HOME", saved);
    QCOMPARE(found, folder);
}

void JournalTest::appendsExactly()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/state/modcalc"; // missing parents are made
    {
        Journal journal(folder);
        QVERIFY(journal.open());
        journal.append("Inverse: 3\n");
        journal.append(QByteArray("Error: no inverse found in 1000 steps\n"));
        // Visible to another reader as soon as append() returns: a SIGKILL loses nothing.
        QCOMPARE(readAll(folder + "/log.txt"),
            QByteArray("Inverse: 3\nError: no inverse found in 1000 steps\n"));
        QVERIFY(journal.makeDurable());
    }
    QCOMPARE(QFile::permissions(folder) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
        QFileDevice::Permissions());

    Journal again(folder);
    QVERIFY(again.open());
    again.append("1\n");
    QCOMPARE(readAll(folder + "/log.txt"),
        QByteArray("Inverse: 3\nError: no inverse found in 1000 steps\n1\n"));
}

void JournalTest::restoredText_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text"); // the last three lines that are text
    QTest::addColumn<QByteArray>("fileAfterOpen");

    QTest::newRow("fewer lines than asked for") << QByteArray("a\nb\n") << "a\nb\n"
                                                << QByteArray("a\nb\n");
    QTest::newRow("the last three") << QByteArray("a\nb\nc\nd\n") << "b\nc\nd\n" << QByteArray();
    QTest::newRow("empty") << QByteArray("") << "" << QByteArray("");
    QTest::newRow("no final line break: shown, and given one") << QByteArray("a\nb") << "a\nb\n"
                                                               << QByteArray("a\nb\n");
    QTest::newRow("invalid UTF-8 lines left out") << QByteArray(
        "a\n\xff\xfe\nb\n\xc3\n") << "a\nb\n" << QByteArray();
    QTest::newRow("overlong and surrogate forms left out") << QByteArray(
        "\xc0\xaf\n\xed\xa0\x80\nok\n") << "ok\n" << QByteArray();
    QTest::newRow("zeros a crash left at the end") << QByteArray("a\nb\n\0\0\0\0", 8) << "a\nb\n"
                                                   << QByteArray("a\nb\n\0\0\0\0\n", 9);
    QTest::newRow("binary junk between lines")
        << QByteArray("a\n\x01\x02\x1b[0m\nb\nc\n") << "a\nb\nc\n"
        << QByteArray();
    // The last C1 control; U+00A0 after it is text.
    QTest::newRow("U+009F left out") << QByteArray("a\n\xc2\x9f\n\xc2\xa0\n") << "a\n\xc2\xa0\n"
                                     << QByteArray();
    // 512 bytes is the longest line shown, and the reader reads the last 3 * 513 bytes.
    QTest::newRow("a line of 512 bytes shown") << "a\n" + QByteArray(512, 'x') + "\n"
                                               << "a\n" + QString(512, 'x') + "\n"
                                               << QByteArray();
    QTest::newRow("a line of 513 bytes left out") << "a\n" + QByteArray(513, 'y') + "\nb\n"
                                                  << "a\nb\n"
                                                  << QByteArray();
    QTest::newRow("nothing read before the last 3 * 513 bytes")
        << "a\n" + QByteArray(2000, 'y') + "\nb\n"
        << "b\n"
        << QByteArray();
    QTest::newRow("one line of 10 MB left out") << QByteArray(10'000'000, 'x') + "\nb\n"
                                                << "b\n"
                                                << QByteArray();
    QTest::newRow("other scripts and tabs are text")
        << QByteArray("\xcf\x80 \xe2\x89\xa1 3\n\tx\n\xf0\x9f\x98\x80\n")
        << QString::fromUtf8("\xcf\x80 \xe2\x89\xa1 3\n\tx\n\xf0\x9f\x98\x80\n") << QByteArray();
}

void JournalTest::restoredText()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QFETCH(QByteArray, fileAfterOpen);

    QTemporaryDir dir;
    writeFile(dir.path() + "/log.txt", file);
    Journal journal(dir.path());
    QVERIFY(journal.open());
    QCOMPARE(QString::fromStdString(journal.restore(3).text), text);
    QCOMPARE(readAll(dir.path() + "/log.txt"), fileAfterOpen.isNull() ? file : fileAfterOpen);
}

void JournalTest::restoreReadsOnlyTheEnd()
{
    // A 2 GB file, mostly a hole: a line at its start, zeros, and two lines at its end, the last
    // one cut short.
    QTemporaryDir dir;
    const QString path = dir.path() + "/log.txt";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("from the start of the file\n");
        QVERIFY(file.resize(2048LL * 1024 * 1024));
        QVERIFY(file.seek(file.size()));
        file.write("\nx\ny");
    }
    Journal journal(dir.path(), 1024);
    QVERIFY(journal.open());
    // A reader of the whole file would find the first line too; the line break that open()
    // added to the last line did not move the file aside before it was read.
    QCOMPARE(QString::fromStdString(journal.restore(20000).text), QStringLiteral("x\ny\n"));

    // The first append finds the file past its bound and moves it aside.
    journal.append("z\n");
    QCOMPARE(QFileInfo(dir.path() + "/log.1.txt").size(), 2048LL * 1024 * 1024 + 7);
    QCOMPARE(readAll(path), continues);
}

void JournalTest::startOverKeepsGenerations()
{
    QTemporaryDir dir;
    auto journal = std::make_unique<Journal>(dir.path());
    QVERIFY(journal->open());
    journal->append("first\n");
    journal->startOver();
    journal->append("second\n");
    journal->startOver();
    // "c" on an empty log, as on the hand-held before each field: nothing is replaced.
    journal->startOver();
    journal->startOver();
    journal->append("third\n");
    QCOMPARE(readAll(dir.path() + "/log.2.txt"), QByteArray("first\n"));
    QCOMPARE(readAll(dir.path() + "/log.1.txt"), QByteArray("second\n"));
    QCOMPARE(readAll(dir.path() + "/log.txt"), QByteArray("third\n"));
    QCOMPARE(QString::fromStdString(journal->restore(10).text), QStringLiteral("third\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
        QStringList({"log.1.txt", "log.2.txt", "log.lock", "log.txt"}));
    QCOMPARE(saveDocument(*journal, dir.path() + "/saved.txt"), documentOfText("third\n"));

    // A restart finds the generations and goes on numbering them.
    journal = std::make_unique<Journal>(dir.path());
    QVERIFY(journal->open());
    journal->startOver();
    QCOMPARE(readAll(dir.path() + "/log.3.txt"), QByteArray("first\n"));
    QCOMPARE(readAll(dir.path() + "/log.2.txt"), QByteArray("second\n"));
    QCOMPARE(readAll(dir.path() + "/log.1.txt"), QByteArray("third\n"));
    QCOMPARE(readAll(dir.path() + "/log.txt"), QByteArray());
}

void JournalTest::sizeBound_data()
{
    QTest::addColumn<QByteArrayList>("appends");
    QTest::addColumn<QByteArray>("rotated"); // log.1.txt
    QTest::addColumn<QByteArray>("current"); // log.txt
    QTest::newRow("reaching the bound exactly: stays")
        << QByteArrayList {"123456789\n"} << QByteArray("<missing>") << QByteArray("123456789\n");
    QTest::newRow("under the bound: stays")
        << QByteArrayList {"12345\n"} << QByteArray("<missing>") << QByteArray("12345\n");
    QTest::newRow("past the bound: moved whole, the calculation that passed it included")
        << QByteArrayList {"12345\n", "67890\n", "abc\n"} << QByteArray("12345\n67890\n")
        << continues + "abc\n";
}

void JournalTest::sizeBound()
{
    QFETCH(QByteArrayList, appends);
    QFETCH(QByteArray, rotated);
    QFETCH(QByteArray, current);
    QTemporaryDir dir;
    Journal journal(dir.path(), 10);
    QVERIFY(journal.open());
    for (const QByteArray &text : appends)
        journal.append(text);
    QCOMPARE(readAll(dir.path() + "/log.1.txt"), rotated);
    QCOMPARE(readAll(dir.path() + "/log.txt"), current);
    // Saved whole, across the rotation.
    QCOMPARE(saveDocument(journal, dir.path() + "/saved.txt"), documentOfText(appends.join()));
}

void JournalTest::rotationKeepsTheSessionWithinTheTotalBound()
{
    // A bound of 10 bytes: 40 bytes for all files together.
    QTemporaryDir dir;
    Journal journal(dir.path(), 10);
    QVERIFY(journal.open());
    QCOMPARE(journal.totalBound(), 40);
    journal.append("0\n");
    journal.startOver();
    const QByteArrayList session {"1111111111\n", "2222222222\n", "3333333333\n"};
    for (const QByteArray &text : session)
        journal.append(text);
    // Each calculation passed the bound and became a generation; the session before "c" is the
    // oldest one and stays apart from this session.
    QCOMPARE(readAll(dir.path() + "/log.1.txt"), continues + session[2]);
    QCOMPARE(readAll(dir.path() + "/log.3.txt"), session[0]);
    QCOMPARE(readAll(dir.path() + "/log.4.txt"), QByteArray("0\n"));
    QString note;
    QCOMPARE(
        saveDocument(journal, dir.path() + "/saved.txt", &note), documentOfText(session.join()));
    QCOMPARE(note, QString());

    // Past 40 bytes the oldest go, and the save says that the session's start is missing.
    journal.append("4444444444\n");
    QCOMPARE(readAll(dir.path() + "/log.4.txt"), QByteArray("<missing>"));
    QCOMPARE(readAll(dir.path() + "/log.3.txt"), continues + session[1]);
    QCOMPARE(saveDocument(journal, dir.path() + "/saved.txt", &note),
        documentOfText(session[1] + session[2] + "4444444444\n"));
    QCOMPARE(note,
        QStringLiteral(
            "The start of this session is missing: the journal keeps at most 40 bytes."));
}

void JournalTest::secondJournalIsLockedOut()
{
    QTemporaryDir dir;
    auto first = std::make_unique<Journal>(dir.path());
    QVERIFY(first->open());
    first->append("one\n");

    Journal second(dir.path());
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression("^modcalc: " + QRegularExpression::escape(dir.path())
            + "/log.txt is in use by another modcalc \\(process "
            + QString::number(QCoreApplication::applicationPid())
            + "\\); this window keeps no journal$"));
    QVERIFY(!second.open());
    QCOMPARE(second.problem(), QStringLiteral("in use by another modcalc"));
    second.append("two\n");
    second.startOver();
    QCOMPARE(readAll(dir.path() + "/log.txt"), QByteArray("one\n"));

    first.reset();
    Journal third(dir.path());
    QVERIFY(third.open());
}

void JournalTest::lockOfAnEndedProcessIsTaken_data()
{
    QTest::addColumn<QByteArray>("holder"); // the process ID the lock file names
    // What a window killed with SIGKILL or ended by "q" leaves: a lock file naming it.
    QTest::newRow("a process that has ended") << QByteArray();
    // The number a window had as PID 1 of a container, or that another process has by now.
    QTest::newRow("a process ID that runs something else") << QByteArray("1\n");
}

void JournalTest::lockOfAnEndedProcessIsTaken()
{
    QFETCH(QByteArray, holder);
    QTemporaryDir dir;
    const pid_t child = ::fork();
    if (child == 0) {
        // Ends without a destructor, as a kill would.
        auto *journal = new Journal(dir.path());
        ::_exit(journal->open() ? 0 : 1);
    }
    int status = -1;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QCOMPARE(status, 0);
    QCOMPARE(readAll(dir.path() + "/log.lock"), QByteArray::number(child) + '\n');
    if (!holder.isEmpty())
        writeFile(dir.path() + "/log.lock", holder);
    Journal journal(dir.path());
    QVERIFY(journal.open());
}

void JournalTest::cannotOpen_data()
{
    QTest::addColumn<QString>("place"); // what stands where the folder should be
    QTest::addColumn<QString>("message");
    const QString noJournal = QStringLiteral("; this window keeps no journal$");
    QTest::newRow("a file where the folder should be")
        << "file"
        << "^modcalc: cannot create the folder .*/modcalc \\(Not a directory\\)" + noJournal;
    QTest::newRow("a file where a parent should be")
        << "parent file"
        << "^modcalc: cannot create the folder .*/modcalc \\(Not a directory\\)" + noJournal;
    QTest::newRow("a folder that cannot be written")
        << "read-only"
        << "^modcalc: cannot create the folder .*\\(.+\\)" + noJournal;
    QTest::newRow("log.txt is a folder")
        << "folder log"
        << "^modcalc: cannot open .*/log.txt \\(Is a directory\\)" + noJournal;
    // Followed, it would lead the journal out of the state folder.
    QTest::newRow("log.txt is a symbolic link")
        << "symlink log"
        << "^modcalc: cannot open .*/log.txt \\(a symbolic link, not a regular file\\)" + noJournal;
    QTest::newRow("log.txt is a FIFO")
        << "fifo log"
        << "^modcalc: cannot open .*/log.txt \\(not a regular file\\)" + noJournal;
    QTest::newRow("log.lock is a symbolic link")
        << "symlink lock"
        << "^modcalc: cannot lock .*/log.lock \\(a symbolic link, not a regular file\\)"
            + noJournal;
}

void JournalTest::cannotOpen()
{
    QFETCH(QString, place);
    QFETCH(QString, message);
    QTemporaryDir dir;
    ReadOnlyFolder readOnly;
    QString folder = dir.path() + "/modcalc";
    const QString outside = dir.path() + "/outside.txt";
    if (place == "file") {
        writeFile(folder, "x");
    } else if (place == "parent file") {
        writeFile(dir.path() + "/state", "x");
        folder = dir.path() + "/state/modcalc";
    } else if (place == "read-only") {
        if (readOnly.path().isEmpty())
            QSKIP("no read-only folder can be made here");
        folder = readOnly.path() + "/modcalc";
    } else if (place == "folder log") {
        QVERIFY(QDir().mkpath(folder + "/log.txt"));
    } else if (place == "fifo log") {
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::mkfifo(QFile::encodeName(folder + "/log.txt").constData(), 0600), 0);
    } else {
        QVERIFY(QDir().mkpath(folder));
        writeFile(outside, "outside\n");
        QVERIFY(QFile::link(outside, folder + (place == "symlink log" ? "/log.txt" : "/log.lock")));
    }

    Journal journal(folder);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(message));
    QVERIFY(!journal.open());
    QVERIFY(!journal.isOpen());
    QVERIFY(!journal.problem().isEmpty());
    journal.append("lost\n"); // nothing happens, and nothing more is said
    journal.startOver();
    QVERIFY(!journal.makeDurable());
    const SegmentedLog restored = journal.restore(10);
    QCOMPARE(QString::fromStdString(restored.text), QString());
    QVERIFY(restored.segments.empty());
    if (QFile::exists(outside))
        QCOMPARE(readAll(outside), QByteArray("outside\n"));
}

void JournalTest::filesArePrivate_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("oldFiles"); // a folder and log.txt an older version left readable
    QTest::newRow("umask 022") << 022 << false;
    QTest::newRow("umask 0, readable files left from before") << 0 << true;
}

void JournalTest::filesArePrivate()
{
    QFETCH(int, mask);
    QFETCH(bool, oldFiles);
    QTemporaryDir dir;
    const QString folder = dir.path() + "/state/modcalc";
    const mode_t oldMask = ::umask(mode_t(mask));
    struct RestoreMask
    {
        mode_t mask;
        ~RestoreMask() { ::umask(mask); }
    } restore {oldMask};
    if (oldFiles) {
        QVERIFY(QDir().mkpath(folder));
        writeFile(folder + "/log.txt", "d = 28037\n");
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder + "/log.txt").constData(), 0644), 0);
    }
    Journal journal(folder, 10);
    QVERIFY(journal.open());
    journal.append("123456789\n");
    journal.append("x\n"); // past the bound: log.1.txt and a new log.txt
    const QString saved = dir.path() + "/saved.txt";
    QVERIFY(!saveDocument(journal, saved).startsWith("<failed"));

    const auto mode = [](const QString &path) {
        struct stat info
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777)
                                                                       : -1;
    };
    QCOMPARE(mode(folder), 0700);
    if (!oldFiles)
        QCOMPARE(mode(dir.path() + "/state"), 0700);
    for (const char *file : {"log.txt", "log.1.txt", "log.lock"})
        QCOMPARE(mode(folder + "/" + file), 0600);
    QCOMPARE(mode(saved), 0600);
}

void JournalTest::fullDiskIsSurvived()
{
    SmallDisk disk("64k");
    if (!disk.isMounted())
        QSKIP("mounting a tmpfs needs root");
    Journal journal(disk.path());
    QVERIFY(journal.open());
    const QByteArray line = QByteArray(99, 'x') + '\n';
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression("^modcalc: cannot write .*log.txt \\(No space left on device\\); "
                           "the journal tries again at the next calculation$"));
    // More than the disk holds, a calculation at a time, as a long session would; each
    // calculation a number of its own.
    QByteArray all;
    for (int i = 0; i < 1000 && journal.state() == Journal::State::Kept; ++i) {
        const QByteArray text = QByteArray::number(i) + ' ' + line;
        all += text;
        journal.append(text);
    }
    QCOMPARE(journal.state(), Journal::State::Stopped);
    QCOMPARE(journal.problem(), QStringLiteral("No space left on device"));
    // Whole calculations only: the one that did not fit was taken back out.
    const QByteArray kept = readAll(disk.path() + "/log.txt");
    QVERIFY(!kept.isEmpty());
    QVERIFY(all.startsWith(kept));
    QVERIFY(kept.endsWith('\n'));
    QVERIFY(kept.size() < all.size());

    // Still full: the next calculation is kept in memory, and nothing more is said.
    all += "still full\n";
    journal.append("still full\n");
    QCOMPARE(readAll(disk.path() + "/log.txt"), kept);

    // Room again: the next calculation writes what waited first, in order.
    QVERIFY(disk.grow("1m"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^modcalc: .*log.txt is written again$"));
    all += "room again\n";
    journal.append("room again\n");
    QCOMPARE(journal.state(), Journal::State::Kept);
    QCOMPARE(journal.problem(), QString());
    QCOMPARE(readAll(disk.path() + "/log.txt"), all);
}

void JournalTest::fullDiskKeepsTheNewestLines()
{
    SmallDisk disk("16k");
    if (!disk.isMounted())
        QSKIP("mounting a tmpfs needs root");
    Journal journal(disk.path());
    QVERIFY(journal.open());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^modcalc: cannot write "));
    journal.append(QByteArray(32 * 1024, 'x') + '\n');
    QCOMPARE(journal.state(), Journal::State::Stopped);
    // More than the 16 MiB the journal keeps in memory, a mebibyte of lines at a time: the oldest
    // whole lines go. Each line is short enough for the saved document to show it.
    const QByteArray mebibyte = (QByteArray(511, 'y') + '\n').repeated(2048);
    for (int i = 0; i < 17; ++i)
        journal.append(mebibyte);
    QVERIFY(disk.grow("64m"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is written again$"));
    QString note;
    journal.append("z\n");
    const QByteArray kept = readAll(disk.path() + "/log.txt");
    QCOMPARE(kept.size(), 16 * mebibyte.size() + 2);
    QVERIFY(kept.startsWith(mebibyte));
    QVERIFY(kept.endsWith(mebibyte + "z\n"));
    QCOMPARE(saveDocument(journal, disk.path() + "/saved.txt", &note), documentOfText(kept));
    QCOMPARE(note,
        QStringLiteral("%1 bytes of lines are missing: the disk was full.")
            .arg(32 * 1024 + 1 + mebibyte.size()));
}

void JournalTest::unwrittenLinesBound_data()
{
    QTest::addColumn<QByteArrayList>("steps"); // appended on a full disk; "c" starts over
    QTest::addColumn<QByteArrayList>("files"); // log.txt, log.1.txt, ... once there is room
    QTest::addColumn<qint64>("dropped"); // the bytes the saved document says are missing
    const QByteArray kib = QByteArray(1023, 'y') + '\n';
    const QByteArray limit = kib.repeated(int(Journal::unwrittenLimit / kib.size()));
    const QByteArray half = kib.repeated(int(Journal::unwrittenLimit / kib.size() / 2));
    QTest::newRow("exactly the limit: all kept")
        << QByteArrayList {limit} << QByteArrayList {limit} << qint64(0);
    QTest::newRow("one byte more: the oldest line, one byte, goes")
        << QByteArrayList {"\n" + limit} << QByteArrayList {limit} << qint64(1);
    QTest::newRow("two bytes more: the oldest line goes, and no other")
        << QByteArrayList {"x\n" + limit} << QByteArrayList {limit} << qint64(2);
    QTest::newRow("the limit: the oldest lines of the session a c set apart go first")
        << QByteArrayList {"x\n" + half, "c", half} << QByteArrayList {half, half} << qint64(0);
}

// What a full disk holds in memory: unwrittenLimit bytes at most, of whole lines, the newest.
void JournalTest::unwrittenLinesBound()
{
    QFETCH(QByteArrayList, steps);
    QFETCH(QByteArrayList, files);
    QFETCH(qint64, dropped);
    SmallDisk disk("16k");
    if (!disk.isMounted())
        QSKIP("mounting a tmpfs needs root");
    Journal journal(disk.path());
    QVERIFY(journal.open());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^modcalc: cannot write "));
    for (const QByteArray &step : steps) {
        if (step == "c")
            QVERIFY(journal.startOver());
        else
            journal.append(step);
    }
    QCOMPARE(journal.state(), Journal::State::Stopped);
    QVERIFY(disk.grow("64m"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is written again$"));
    QVERIFY(journal.makeDurable());
    for (int generation = 0; generation < files.size(); ++generation) {
        const QString name = generation == 0 ? QStringLiteral("log.txt")
                                             : QStringLiteral("log.%1.txt").arg(generation);
        QVERIFY2(readAll(disk.path() + "/" + name) == files[generation], qPrintable(name));
    }
    QVERIFY(!QFile::exists(disk.path() + QStringLiteral("/log.%1.txt").arg(files.size())));
    QTemporaryDir elsewhere;
    QString note;
    saveDocument(journal, elsewhere.path() + "/saved.txt", &note);
    QCOMPARE(note,
        dropped == 0
            ? QString()
            : QStringLiteral("%1 bytes of lines are missing: the disk was full.").arg(dropped));
}

void JournalTest::saveDocumentToBadPath()
{
    QTemporaryDir dir;
    Journal journal(dir.path());
    QVERIFY(journal.open());
    journal.append("a\n");
    QString error;
    QString note;
    QVERIFY(!journal.saveDocumentTo(
        dir.path() + "/no/such/folder/x.txt", QStringLiteral("2026-12-16"), &error, &note));
    QVERIFY(!error.isEmpty());
}

void JournalTest::restore_data()
{
    QTest::addColumn<QByteArrayList>("steps");
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<QString>("segments");
    QTest::addColumn<QString>("text");

    QTest::newRow("presses and their lines")
        << QByteArrayList {"P inverse:40,7,1\nInverse: 23\n", "P gcd:6\n"} << 100
        << "press inverse 2/press gcd 1"
        << "40,7,1\nInverse: 23\n6\n";
    QTest::newRow("text before, between and after presses")
        << QByteArrayList {"T typed\n", "P gcd:6\n", "T [journal on again]\n", "P gcd:7\n",
               "T x\ny\n"}
        << 100 << "text 1/press gcd 1/text 1/press gcd 1/text 2"
        << "typed\n6\n[journal on again]\n7\nx\ny\n";
    QTest::newRow("a press whose text starts with an empty line")
        << QByteArrayList {"P inverse:\nInverse: 3\n"} << 100 << "press inverse 2"
        << "\nInverse: 3\n";
    QTest::newRow("a press that printed nothing")
        << QByteArrayList {"P gcd:6\n", "P euler:", "P gcd:7\n"} << 100
        << "press gcd 1/press euler 0/press gcd 1"
        << "6\n7\n";
    // Its record counts the lines it ended; the next press goes on in its last line, without a
    // record of its own.
    QTest::newRow("a press that does not end its line")
        << QByteArrayList {"P inverse:a\nb", "P gcd:c\n", "P gcd:d\n"} << 100
        << "press inverse 1/text 1/press gcd 1"
        << "a\nbc\nd\n";
    QTest::newRow("text that does not end its line, shown with a line break")
        << QByteArrayList {"P gcd:6\n", "T half"} << 100 << "press gcd 1/text 1"
        << "6\nhalf\n";
    QByteArray trace;
    for (int i = 0; i < 5000; ++i)
        trace += QByteArray::number(i) + ",1,2,3\n";
    QTest::newRow("a capped trace")
        << QByteArrayList {"T x\n", "P order:" + trace, "P gcd:6\n"} << 20000
        << "text 1/press order 5000/press gcd 1" << QString::fromUtf8("x\n" + trace + "6\n");
    QTest::newRow("cut into a press whose record was read")
        << QByteArrayList {"P inverse:1\n2\n3\n4\n5\n", "P gcd:6\n7\n8\n"} << 4
        << "press inverse 1/press gcd 3"
        << "5\n6\n7\n8\n";
    QTest::newRow("cut at a press's start: the one before goes, one with no lines stays")
        << QByteArrayList {"P inverse:1\n2\n", "P euler:", "P gcd:6\n7\n8\n"} << 3
        << "press euler 0/press gcd 3"
        << "6\n7\n8\n";
    QTest::newRow("cut inside text")
        << QByteArrayList {"T a\nb\nc\n", "P gcd:6\n"} << 2 << "text 1/press gcd 1"
        << "c\n6\n";
    // Three lines of 500 bytes take what is read for three lines: the record before them is
    // not among the bytes read, and its lines are text.
    const QByteArray wide = QByteArray(499, 'w') + '\n';
    QTest::newRow("cut into a press whose record was not read")
        << QByteArrayList {"P inverse:" + wide + wide + wide + wide + wide} << 3 << "text 3"
        << QString::fromUtf8(wide + wide + wide);
    // Each record read lets the reader read as much more: all three lines are found (the
    // first one's record is not).
    QTest::newRow("records do not take lines from what is read")
        << QByteArrayList {"P gcd:" + wide, "P gcd:" + wide, "P gcd:" + wide} << 3
        << "text 1/press gcd 1/press gcd 1" << QString::fromUtf8(wide + wide + wide);
}

void JournalTest::restore()
{
    QFETCH(QByteArrayList, steps);
    QFETCH(int, maxLines);
    QFETCH(QString, segments);
    QFETCH(QString, text);
    QTemporaryDir dir;
    {
        Journal journal(dir.path());
        QVERIFY(journal.open());
        for (const QByteArray &step : steps)
            appendStep(journal, step);
        const SegmentedLog log = journal.restore(maxLines);
        QCOMPARE(describe(log), segments);
        QCOMPARE(QString::fromStdString(log.text), text);
    }
    // The same after a restart.
    Journal journal(dir.path());
    QVERIFY(journal.open());
    const SegmentedLog log = journal.restore(maxLines);
    QCOMPARE(describe(log), segments);
    QCOMPARE(QString::fromStdString(log.text), text);
}

void JournalTest::restoreAcrossRotations_data()
{
    QTest::addColumn<QByteArrayList>("steps"); // "c" starts over
    QTest::addColumn<qint64>("sizeBound");
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<QString>("segments");
    QTest::addColumn<QString>("text");

    // With a bound of 100 bytes a press of one line (some 55 bytes of record, its line) stays,
    // the next one moves the file aside: two presses a file.
    QTest::newRow("presses in three files")
        << QByteArrayList {"P inverse:1\n", "P gcd:2\n", "P power:3\n", "P order:4\n",
               "P euler:5\n"}
        << qint64(100) << 100
        << "press inverse 1/press gcd 1/press power 1/press order 1/press euler 1"
        << "1\n2\n3\n4\n5\n";
    // The last press passed the bound: log.txt is empty.
    QTest::newRow("log.txt empty after the rotation")
        << QByteArrayList {"P inverse:1\n", "P gcd:2\n", "P power:3\n", "P order:4\n"}
        << qint64(100) << 100 << "press inverse 1/press gcd 1/press power 1/press order 1"
        << "1\n2\n3\n4\n";
    QTest::newRow("maxLines reached in an older file: the press cut keeps its record")
        << QByteArrayList {"P inverse:1\n2\n3\n", "P gcd:4\n", "P power:5\n", "P order:6\n"}
        << qint64(100) << 5 << "press inverse 2/press gcd 1/press power 1/press order 1"
        << "2\n3\n4\n5\n6\n";
    QTest::newRow("back to the last c, not before")
        << QByteArrayList {"P inverse:1\n", "c", "P gcd:2\n", "P power:3\n", "P order:4\n"}
        << qint64(100) << 100 << "press gcd 1/press power 1/press order 1"
        << "2\n3\n4\n";
    // A text that did not end its line passed the bound; the line goes on in the next file.
    QTest::newRow("a line that goes on across a rotation")
        << QByteArrayList {"T " + QByteArray(120, 'h'), "T end\n", "P gcd:6\n"} << qint64(100)
        << 100 << "text 1/press gcd 1" << QString(120, 'h') + "end\n6\n";
    // Two presses a file. Three lines of 500 bytes and the records read among them are what is
    // read; the oldest shown line's record is not among them.
    const QByteArray wide = QByteArray(499, 'w') + '\n';
    QTest::newRow("only the ends of the files are read")
        << QByteArrayList {"P inverse:" + wide, "P gcd:" + wide, "P gcd:" + wide, "P gcd:" + wide}
        << qint64(600) << 3 << "text 1/press gcd 1/press gcd 1"
        << QString::fromUtf8(wide + wide + wide);
}

// What a start shows is the session since the last "c", whatever rotations it went through:
// the same as a journal that never rotated shows.
void JournalTest::restoreAcrossRotations()
{
    QFETCH(QByteArrayList, steps);
    QFETCH(qint64, sizeBound);
    QFETCH(int, maxLines);
    QFETCH(QString, segments);
    QFETCH(QString, text);
    const auto run = [&steps](const QString &folder, qint64 sizeBound) {
        Journal journal(folder, sizeBound);
        if (!journal.open())
            qFatal("no journal in %s", qPrintable(folder));
        for (const QByteArray &step : steps) {
            if (step == "c")
                journal.startOver();
            else
                appendStep(journal, step);
        }
    };
    QTemporaryDir dir;
    run(dir.path(), sizeBound);
    QVERIFY(readAll(dir.path() + "/log.txt").startsWith(continues));
    QTemporaryDir unrotated;
    run(unrotated.path(), 1 << 20);

    Journal journal(dir.path(), sizeBound);
    QVERIFY(journal.open());
    const SegmentedLog log = journal.restore(maxLines);
    QCOMPARE(describe(log), segments);
    QCOMPARE(QString::fromStdString(log.text), text);
    Journal oneFile(unrotated.path(), 1 << 20);
    QVERIFY(oneFile.open());
    const SegmentedLog same = oneFile.restore(maxLines);
    QCOMPARE(describe(log), describe(same));
    QCOMPARE(log.text, same.text);
}

void JournalTest::tornRecords_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("segments");
    QTest::addColumn<QString>("text");

    const auto record = [](const char *key, int lines) {
        PressRecord made = pressRecord(key);
        made.lineCount = lines;
        return recordBytes(made);
    };
    QTest::newRow("the end of the file before its last line")
        << record("gcd", 1) + "1\n" + record("inverse", 3) + "a\nb\n"
        << "press gcd 1/text 2"
        << "1\na\nb\n";
    // Ended by open(), the cut line would complete the press.
    QTest::newRow("the power cut inside its last line") << record("inverse", 3) + "a\nb\nc"
                                                        << "text 3"
                                                        << "a\nb\nc\n";
    QTest::newRow("the power cut inside its only line")
        << record("gcd", 1) + "1\n" + record("gcd", 1) + "2"
        << "press gcd 1/text 1"
        << "1\n2\n";
    QTest::newRow("the power cut inside a line before its last") << record("inverse", 3) + "a\nb"
                                                                 << "text 2"
                                                                 << "a\nb\n";
    QTest::newRow("the power cut inside the record line")
        << record("gcd", 1) + "1\n" + record("inverse", 3).left(30) << "press gcd 1"
        << "1\n";
    // A press that did not end its last line printed it outside its count.
    QTest::newRow("a press's line after its count, not ended") << record("inverse", 1) + "a\nb"
                                                               << "press inverse 1/text 1"
                                                               << "a\nb\n";
    QTest::newRow("the next record before its last line")
        << record("inverse", 3) + "a\n" + record("gcd", 1) + "6\n"
        << "text 1/press gcd 1"
        << "a\n6\n";
    QTest::newRow("zeros of a crash among its lines")
        << record("inverse", 3) + "a\n" + QByteArray(5, '\0') + "\nb\nc\n"
        << "text 3"
        << "a\nb\nc\n";
    QTest::newRow("its record line cut short") << record("inverse", 1).left(30) + "\na\n"
                                               << "text 1"
                                               << "a\n";
    QTest::newRow("a record whose count is no number")
        << record("inverse", 1).replace("1 line", "x lines") + "a\n"
        << "text 1"
        << "a\n";
    QTest::newRow("more lines than its record says: the rest is text")
        << record("inverse", 1) + "a\nb\n"
        << "press inverse 1/text 1"
        << "a\nb\n";
}

void JournalTest::tornRecords()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, segments);
    QFETCH(QString, text);
    QTemporaryDir dir;
    writeFile(dir.path() + "/log.txt", file);
    {
        Journal journal(dir.path());
        QVERIFY(journal.open());
        const SegmentedLog log = journal.restore(100);
        QCOMPARE(describe(log), segments);
        QCOMPARE(QString::fromStdString(log.text), text);
        // The saved document tells the same presses.
        QCOMPARE(saveDocument(journal, dir.path() + "/saved.txt"),
            QString::fromStdString(modcalc::sessionDocument("2026-12-16", sessionEntries(log))));
    }

    // The same after the next start, and the next press is recorded whole after what was torn.
    Journal journal(dir.path());
    QVERIFY(journal.open());
    journal.append("Inverse: 3\n", pressRecord("inverse"));
    const SegmentedLog log = journal.restore(100);
    QCOMPARE(describe(log), segments + "/press inverse 1");
    QCOMPARE(QString::fromStdString(log.text), text + "Inverse: 3\n");
}

void JournalTest::fullDiskKeepsRecordsWithTheirLines()
{
    SmallDisk disk("64k");
    if (!disk.isMounted())
        QSKIP("mounting a tmpfs needs root");
    Journal journal(disk.path());
    QVERIFY(journal.open());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^modcalc: cannot write "));
    QByteArray all;
    std::vector<modcalc::SessionEntry> entries;
    int presses = 0;
    const auto press = [&](const QByteArray &text) {
        PressRecord record = pressRecord("gcd");
        record.press.lines = "ignored";
        record.lineCount = 1000; // the journal counts them itself
        journal.append(text, record);
        record.lineCount = int(text.count('\n'));
        record.press.lines.clear();
        all += checkedBytes(record, text);
        record.press.lines = text.toStdString();
        entries.push_back(record.press);
        ++presses;
    };
    const QByteArray lines = QByteArray(99, 'x') + "\n" + QByteArray(99, 'y') + "\n";
    while (presses < 1000 && journal.state() == Journal::State::Kept)
        press(QByteArray::number(presses) + lines);
    QCOMPARE(journal.state(), Journal::State::Stopped);
    press("still full\n"); // waits in memory with the press before

    // A stopped journal's document holds the presses waiting in memory.
    const QString expected
        = QString::fromStdString(modcalc::sessionDocument("2026-12-16", entries));
    QTemporaryDir elsewhere;
    QCOMPARE(saveDocument(journal, elsewhere.path() + "/saved.txt"), expected);

    QVERIFY(disk.grow("1m"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is written again$"));
    press("room again\n");
    QCOMPARE(readAll(disk.path() + "/log.txt"), all);
    const SegmentedLog log = journal.restore(100000);
    QCOMPARE(log.segments.size(), size_t(presses));
    QCOMPARE(describe(log).count(QStringLiteral("press gcd")), presses);
}

void JournalTest::undoStartOver()
{
    QTemporaryDir dir;
    const QByteArray wide = QByteArray(100, '1') + '\n';
    auto journal = std::make_unique<Journal>(dir.path(), 100);
    QVERIFY(journal->open());
    journal->append("0\n");
    journal->startOver();
    journal->append(wide); // past the bound: log.1.txt, continued in log.txt
    journal->append("22\n", pressRecord("gcd"));
    const std::map<QString, QByteArray> before = folderFiles(dir.path());
    QCOMPARE(before.size(), size_t(3)); // log.txt, log.1.txt, log.2.txt
    const SegmentedLog restored = journal->restore(100);

    journal->startOver();
    QCOMPARE(readAll(dir.path() + "/log.3.txt"), QByteArray("0\n"));
    QVERIFY(readAll(dir.path() + "/log.1.txt").startsWith(continues));
    QVERIFY(journal->undoStartOver());
    QCOMPARE(folderFiles(dir.path()), before);
    const SegmentedLog undone = journal->restore(100);
    QCOMPARE(undone.text, restored.text);
    QCOMPARE(describe(undone), describe(restored));
    QVERIFY(!journal->undoStartOver());

    // The session goes on in log.txt where it stopped, across its generations.
    journal->append("3\n");
    QCOMPARE(readAll(dir.path() + "/log.txt"), before.at("log.txt") + "3\n");
    PressRecord gcd = pressRecord("gcd");
    gcd.press.lines = "22\n";
    const std::vector<modcalc::SessionEntry> session {
        modcalc::SessionText {wide.toStdString()}, gcd.press, modcalc::SessionText {"3\n"}};
    QCOMPARE(saveDocument(*journal, dir.path() + "/saved.txt"),
        QString::fromStdString(modcalc::sessionDocument("2026-12-16", session)));
    QFile::remove(dir.path() + "/saved.txt");

    // And after a restart, the generations are where they were.
    journal = std::make_unique<Journal>(dir.path(), 100);
    QVERIFY(journal->open());
    QCOMPARE(readAll(dir.path() + "/log.2.txt"), QByteArray("0\n"));
    QCOMPARE(readAll(dir.path() + "/log.1.txt"), wide);
}

void JournalTest::undoStartOverRefused_data()
{
    QTest::addColumn<QByteArrayList>("steps"); // "c" starts over, "u" takes it back
    QTest::addColumn<qint64>("sizeBound");
    const qint64 large = 64 * 1024 * 1024;
    QTest::newRow("nothing to take back") << QByteArrayList {"T a\n"} << large;
    QTest::newRow("a start over that kept nothing") << QByteArrayList {"c"} << large;
    QTest::newRow("a second start over, on the empty log")
        << QByteArrayList {"T a\n", "c", "c"} << large;
    QTest::newRow("text after the start over") << QByteArrayList {"T a\n", "c", "T b\n"} << large;
    QTest::newRow("a press after the start over")
        << QByteArrayList {"T a\n", "c", "P gcd:6\n"} << large;
    QTest::newRow("a press that printed nothing after the start over")
        << QByteArrayList {"T a\n", "c", "P euler:"} << large;
    // It leaves log.txt as empty as the start over did.
    QTest::newRow("a press after the start over that passed the size bound")
        << QByteArrayList {"T a\n", "c", "P gcd:6\n"} << qint64(10);
    QTest::newRow("taken back already") << QByteArrayList {"T a\n", "c", "u"} << large;
}

void JournalTest::undoStartOverRefused()
{
    QFETCH(QByteArrayList, steps);
    QFETCH(qint64, sizeBound);
    QTemporaryDir dir;
    Journal journal(dir.path(), sizeBound);
    QVERIFY(journal.open());
    for (const QByteArray &step : steps) {
        if (step == "c")
            journal.startOver();
        else if (step == "u")
            QVERIFY(journal.undoStartOver());
        else
            appendStep(journal, step);
    }
    const std::map<QString, QByteArray> before = folderFiles(dir.path());
    const SegmentedLog restored = journal.restore(100);
    QVERIFY(!journal.undoStartOver());
    QCOMPARE(folderFiles(dir.path()), before);
    const SegmentedLog after = journal.restore(100);
    QCOMPARE(after.text, restored.text);
    QCOMPARE(describe(after), describe(restored));
}

void JournalTest::documentAcrossRotations()
{
    QTemporaryDir dir;
    // A bound of 300 bytes: the session's presses spread over three generations.
    Journal journal(dir.path(), 300);
    QVERIFY(journal.open());
    journal.append("before c\n", pressRecord("gcd"));
    journal.startOver();

    std::vector<modcalc::SessionEntry> entries;
    const auto press = [&](const std::string &key, modcalc::PressEnd end, const QByteArray &text) {
        PressRecord record = pressRecord(key, end);
        journal.append(text, record);
        record.press.lines = text.toStdString();
        entries.push_back(record.press);
    };
    const auto typed = [&](const QByteArray &text) {
        journal.append(text);
        entries.push_back(modcalc::SessionText {text.toStdString()});
    };
    typed("typed\n");
    press("inverse", modcalc::PressEnd::Result, "40,7,1,0,0,1,0,0\nInverse: 23\n");
    press("gcd", modcalc::PressEnd::Result, "6\n");
    press("power", modcalc::PressEnd::Error, "Error: the modulus is 0\n");
    typed("[journal on again]\n");
    press("euler", modcalc::PressEnd::NoCalculation, "");
    QByteArray trace;
    for (int i = 0; i < 40; ++i)
        trace += QByteArray::number(i) + ",1,2\n";
    press("order", modcalc::PressEnd::Result, trace + "Order: 4\n");
    press("gcd", modcalc::PressEnd::Result, "\n1\n");
    QVERIFY(readAll(dir.path() + "/log.1.txt").startsWith(continues));
    QVERIFY(QFile::exists(dir.path() + "/log.2.txt"));

    QString note;
    const QString document = saveDocument(journal, dir.path() + "/saved.txt", &note);
    QCOMPARE(document, QString::fromStdString(modcalc::sessionDocument("2026-12-16", entries)));
    QCOMPARE(note, QString());
    QVERIFY(document.contains(QStringLiteral("── 21:20:03  order  Number 7 ──\n0,1,2\n")));
    QVERIFY(!document.contains(QStringLiteral("before c")));
    QCOMPARE(QFile::permissions(dir.path() + "/saved.txt"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
            | QFileDevice::WriteUser);
}

// The session kept in the journal: a press stored with its record before anyone shows it, the
// saved document, "c" and its undo, a restart, and the document without a journal.
void JournalTest::sessionJournalKeepsPresses()
{
    const QString expected = QString::fromUtf8("modcalc session of 2026-12-16\n\n"
                                               "typed\n"
                                               "\n"
                                               "── 21:20:03  inverse  Number 7 ──\n"
                                               "40,7\nInverse: 23\n");
    QTemporaryDir dir;
    QString error;
    QString note;
    const auto pressInverse = [](modcalc::Session &session) {
        session.print("typed\n");
        session.beginPress();
        session.print("40,7\n");
        session.print("Inverse: 23\n");
        PressRecord record = pressRecord("inverse");
        record.lineCount = 7; // counted again from what was printed
        session.endPress(record);
        // A line of the window's own: in neither saved document.
        session.note("[not saved: /x/doc.txt: Permission denied]\n");
    };
    {
        SessionJournal journal(openedJournal(dir.path()));
        modcalc::Session session;
        session.setStore(&journal);
        session.restore(journal.restore(modcalc::Session::keptLines), {"2026-12-16", "21:00:00"});
        QVERIFY(session.stretches().empty());
        pressInverse(session);
        PressRecord counted = pressRecord("inverse");
        counted.lineCount = 2;
        QCOMPARE(readAll(dir.path() + "/log.txt"),
            "typed\n" + checkedBytes(counted, "40,7\nInverse: 23\n"));
        QVERIFY(readAll(dir.path() + "/log.txt")
                    .startsWith("typed\n\x1epress 2026-12-16 21:20:03 inverse result 2 "
                                "lines|Number=7|crc32c:"));
        const QTemporaryDir elsewhere; // not the journal's folder
        const QString saved = elsewhere.path() + "/saved.txt";
        QVERIFY(saveSessionDocument(session, &journal, saved, "2026-12-16", &error, &note));
        QCOMPARE(QString::fromUtf8(readAll(saved)), expected);

        QVERIFY(session.clear());
        QCOMPARE(journal.restore(10).text, std::string());
        QCOMPARE(session.undoClear(), modcalc::Session::Undo::Done);
        QCOMPARE(session.undoClear(), modcalc::Session::Undo::Nothing);
        QVERIFY(saveSessionDocument(session, &journal, saved, "2026-12-16", &error, &note));
        QCOMPARE(QString::fromUtf8(readAll(saved)), expected);
    }
    {
        // A restart starts from the journal's presses.
        SessionJournal journal(openedJournal(dir.path()));
        QCOMPARE(describe(journal.restore(modcalc::Session::keptLines)),
            QStringLiteral("text 1/press inverse 2"));
    }

    // Without a journal the document comes from the session itself.
    modcalc::Session session;
    pressInverse(session);
    QCOMPARE(session.undoClear(), modcalc::Session::Undo::Nothing);
    const QString path = dir.path() + "/without.txt";
    QVERIFY(saveSessionDocument(session, nullptr, path, "2026-12-16", &error, &note));
    QCOMPARE(QString::fromUtf8(readAll(path)), expected);
}

void JournalTest::saveNeverTargetsTheJournal_data()
{
    QTest::addColumn<QString>("target"); // below the test's folder; the journal is in state/
    QTest::addColumn<bool>("saved");
    QTest::newRow("log.txt itself") << "state/log.txt" << false;
    QTest::newRow("a generation") << "state/log.1.txt" << false;
    QTest::newRow("a new file beside them") << "state/saved.txt" << false;
    QTest::newRow("a folder below it") << "state/sub/saved.txt" << false;
    QTest::newRow("spelled with ..") << "other/../state/log.txt" << false;
    QTest::newRow("through a link to it") << "link/log.txt" << false;
    QTest::newRow("a folder named alike") << "state2/saved.txt" << true;
    QTest::newRow("elsewhere") << "saved.txt" << true;
}

// Ctrl+S onto the journal's own files would replace the file the window goes on writing to: any
// path in the journal's folder is refused, however it is spelled.
void JournalTest::saveNeverTargetsTheJournal()
{
    QFETCH(QString, target);
    QFETCH(bool, saved);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("state/sub") && QDir(dir.path()).mkpath("other")
        && QDir(dir.path()).mkpath("state2"));
    QVERIFY(QFile::link(dir.path() + "/state", dir.path() + "/link"));
    SessionJournal journal(openedJournal(dir.path() + "/state"));
    modcalc::Session session;
    session.setStore(&journal);
    session.beginPress();
    session.print("6\n");
    session.endPress(pressRecord("gcd"));
    const QByteArray journaled = readAll(dir.path() + "/state/log.txt");
    writeFile(dir.path() + "/state/log.1.txt", "older\n");

    QString error;
    QString note;
    const QString path = dir.path() + "/" + target;
    QCOMPARE(saveSessionDocument(session, &journal, path, "2026-12-16", &error, &note), saved);
    QCOMPARE(readAll(dir.path() + "/state/log.txt"), journaled);
    QCOMPARE(readAll(dir.path() + "/state/log.1.txt"), QByteArray("older\n"));
    if (saved) {
        QVERIFY(readAll(path).startsWith("modcalc session of 2026-12-16\n"));
    } else {
        QVERIFY2(error.contains("journal's folder"), qPrintable(error));
        QVERIFY(!QFile::exists(dir.path() + "/state/saved.txt"));
        QVERIFY(!QFile::exists(dir.path() + "/state/sub/saved.txt"));
    }
}

// A restart after size rotations shows the session since the last "c", not log.txt alone: the
// last press passed the bound and left log.txt empty.
void JournalTest::restartAfterRotationsShowsTheSession()
{
    QTemporaryDir dir;
    const auto opened = [&dir] {
        auto journal = std::make_unique<Journal>(dir.path(), 1000);
        if (!journal->open())
            qFatal("no journal in %s", qPrintable(dir.path()));
        return journal;
    };
    std::string kept;
    {
        SessionJournal journal(opened());
        modcalc::Session session;
        session.setStore(&journal);
        session.print("typed\n");
        for (int press = 0; press < 8; ++press) {
            session.beginPress();
            for (int line = 0; line < 11; ++line)
                session.print(std::to_string(press) + ",1,0,0,1,0,0,1,0\n");
            session.print("Inverse: " + std::to_string(press) + "\n");
            session.endPress(pressRecord(press % 2 ? "inverse" : "order"));
        }
        kept = session.keptText();
    }
    QCOMPARE(readAll(dir.path() + "/log.txt"), continues);
    QVERIFY(readAll(dir.path() + "/log.1.txt").startsWith(continues));

    SessionJournal journal(opened());
    modcalc::Session session;
    session.setStore(&journal);
    session.restore(journal.restore(modcalc::Session::keptLines), {"2026-12-17", "09:00:00"});
    QCOMPARE(session.presses().size(), size_t(8));
    QCOMPARE(session.keptText(), kept);
}

// A journal that never opened keeps nothing: "c" and its undo are the session's alone, and no
// file appears.
void JournalTest::undoOfAClearWithTheJournalOff()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/modcalc";
    SessionJournal journal(std::make_unique<Journal>(folder));
    modcalc::Session session;
    session.setStore(&journal);
    session.beginPress();
    session.print("6\n");
    session.endPress(pressRecord("gcd"));
    QVERIFY(session.clear());
    QCOMPARE(session.undoClear(), modcalc::Session::Undo::Done);
    QCOMPARE(session.presses().size(), size_t(1));
    QVERIFY(!QFileInfo::exists(folder));
}

void JournalTest::heldLinesGoWithTheirSession_data()
{
    // A press's key ("order" prints 1,001 lines, more than the disk holds), "c" (clear) or "u"
    // (its undo, which goes through).
    QTest::addColumn<QByteArrayList>("steps");
    // The presses in log.txt, log.1.txt, ... once there is room again and "euler" is pressed.
    QTest::addColumn<QStringList>("files");
    QTest::newRow("c while lines are held: they go to the generation it set apart")
        << QByteArrayList {"gcd", "order", "c"}
        << QStringList {"press euler 1", "press gcd 1/press order 1001"};
    QTest::newRow("c on an empty log.txt while lines are held")
        << QByteArrayList {"order", "c"} << QStringList {"press euler 1", "press order 1001"};
    QTest::newRow("a press held after c waits for log.txt, after the set-apart lines")
        << QByteArrayList {"gcd", "order", "c", "power"}
        << QStringList {"press power 1/press euler 1", "press gcd 1/press order 1001"};
    QTest::newRow("each session's held lines follow its generation through the next c")
        << QByteArrayList {"gcd", "order", "c", "power", "c"}
        << QStringList {"press euler 1", "press power 1", "press gcd 1/press order 1001"};
    QTest::newRow("the undo of c brings them back with the session") << QByteArrayList {
        "gcd", "order", "c", "u"} << QStringList {"press gcd 1/press order 1001/press euler 1"};
    QTest::newRow("the undo of c on an empty log.txt")
        << QByteArrayList {"order", "c", "u"} << QStringList {"press order 1001/press euler 1"};
    QTest::newRow("c again after the undo") << QByteArrayList {"gcd", "order", "c", "u",
        "c"} << QStringList {"press euler 1", "press gcd 1/press order 1001"};
}

// Lines a full disk holds in memory belong to the session they were printed in: a "c" sets them
// apart for that session's generation, which they reach once there is room, before anything of
// the new session; the undo of the "c" brings them back with the session.
void JournalTest::heldLinesGoWithTheirSession()
{
    QFETCH(QByteArrayList, steps);
    QFETCH(QStringList, files);
    SmallDisk disk("16k");
    if (!disk.isMounted())
        QSKIP("mounting a tmpfs needs root");
    SessionJournal journal(openedJournal(disk.path()));
    modcalc::Session session;
    session.setStore(&journal);
    const auto press = [&](const QByteArray &key) {
        session.beginPress();
        if (key == "order") {
            for (int line = 0; line < 1000; ++line)
                session.print(std::to_string(line) + ",1,2,3,4,5,6,7,8,9\n");
        }
        session.print("6\n");
        session.endPress(pressRecord(key.toStdString()));
    };
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^modcalc: cannot write "));
    for (const QByteArray &step : steps) {
        if (step == "c") {
            QVERIFY(session.clear());
        } else if (step == "u") {
            const size_t presses = session.presses().size();
            QCOMPARE(session.undoClear(), modcalc::Session::Undo::Done);
            QVERIFY(session.presses().size() > presses);
        } else {
            press(step);
        }
    }
    QVERIFY(journal.journal().holdsUnwritten());

    QVERIFY(disk.grow("1m"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is written again$"));
    press("euler");
    QVERIFY(!journal.journal().holdsUnwritten());
    QStringList names {"log.lock", "log.txt"};
    for (int generation = 0; generation < files.size(); ++generation) {
        const QString name = generation == 0 ? QStringLiteral("log.txt")
                                             : QStringLiteral("log.%1.txt").arg(generation);
        if (generation > 0)
            names << name;
        const QByteArray kept = readAll(disk.path() + "/" + name);
        QVERIFY2(describe(modcalc::readLog(kept.toStdString(), 1 << 20)) == files[generation],
            qPrintable(name + ": " + describe(modcalc::readLog(kept.toStdString(), 1 << 20))));
    }
    names.sort();
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files, QDir::Name), names);
}

// A session over two days and two runs of the program, kept in the journal: the new run's first
// press goes with the restart's line in one write, the log reads back without it, and the saved
// document (from the journal, and from the session alone) dates the earlier day's presses,
// parts the presses by an empty line and marks the restart; with a press of a third run on
// another day, after a rotation has moved the restart's line into a generation, too.
void JournalTest::savedAcrossDaysAndRestarts()
{
    QTemporaryDir dir;
    const auto pressGcd = [](modcalc::Session &session, const std::string &date,
                              const std::string &time, const std::string &result) {
        session.beginPress();
        session.print(result + "\n");
        PressRecord record = pressRecord("gcd");
        record.press.date = date;
        record.press.time = time;
        session.endPress(record);
    };
    {
        SessionJournal journal(openedJournal(dir.path()));
        modcalc::Session session;
        session.setStore(&journal);
        session.restore(journal.restore(modcalc::Session::keptLines), {"2026-12-10", "09:00:00"});
        pressGcd(session, "2026-12-10", "09:15:00", "6");
        pressGcd(session, "2026-12-10", "09:16:00", "2");
    }
    const QString firstDays = QString::fromUtf8("── 2026-12-10 09:15:00  gcd  Number 7 ──\n"
                                                "6\n"
                                                "\n"
                                                "── 2026-12-10 09:16:00  gcd  Number 7 ──\n"
                                                "2\n"
                                                "\n"
                                                "--- modcalc started again at 2026-12-17 "
                                                "09:12:05 ---\n"
                                                "\n");
    const QString expected = "modcalc session of 2026-12-17\n\n" + firstDays
        + QString::fromUtf8("── 09:12:30  gcd  Number 7 ──\n"
                            "10\n");
    const QTemporaryDir elsewhere;
    const QString saved = elsewhere.path() + "/saved.txt";
    QString error;
    QString note;
    {
        SessionJournal journal(openedJournal(dir.path()));
        modcalc::Session session;
        session.setStore(&journal);
        session.restore(journal.restore(modcalc::Session::keptLines), {"2026-12-17", "09:12:05"});
        const QByteArray before = readAll(dir.path() + "/log.txt");
        pressGcd(session, "2026-12-17", "09:12:30", "10");
        PressRecord record = pressRecord("gcd");
        record.press.date = "2026-12-17";
        record.press.time = "09:12:30";
        record.lineCount = 1;
        QCOMPARE(readAll(dir.path() + "/log.txt"),
            before + "\x1estarted 2026-12-17 09:12:05\n" + checkedBytes(record, "10\n"));
        QVERIFY2(saveSessionDocument(session, &journal, saved, "2026-12-17", &error, &note),
            qPrintable(error));
        QCOMPARE(QString::fromUtf8(readAll(saved)), expected);
        QCOMPARE(QString::fromStdString(session.document("2026-12-17")), expected);
        QCOMPARE(QString::fromStdString(session.stretches().back().text), QStringLiteral("10\n"));
    }
    {
        // The next run: log.txt full, the restart's line now in log.1.txt.
        auto rotating = std::make_unique<Journal>(dir.path(), 10);
        QVERIFY(rotating->open());
        SessionJournal journal(std::move(rotating));
        modcalc::Session session;
        session.setStore(&journal);
        const SegmentedLog restored = journal.restore(modcalc::Session::keptLines);
        QCOMPARE(restored.text, std::string("6\n2\n10\n"));
        QCOMPARE(describe(restored), QStringLiteral("press gcd 1/press gcd 1/press gcd 1"));
        QVERIFY(restored.segments[2].restarted.has_value());
        session.restore(restored, {"2026-12-18", "08:00:00"});
        pressGcd(session, "2026-12-18", "08:00:10", "1");
        QVERIFY(QFile::exists(dir.path() + "/log.1.txt"));
        QVERIFY2(saveSessionDocument(session, &journal, saved, "2026-12-18", &error, &note),
            qPrintable(error));
        const QString third = "modcalc session of 2026-12-18\n\n" + firstDays
            + QString::fromUtf8("── 2026-12-17 09:12:30  gcd  Number 7 ──\n"
                                "10\n"
                                "\n"
                                "--- modcalc started again at 2026-12-18 08:00:00 ---\n"
                                "\n"
                                "── 08:00:10  gcd  Number 7 ──\n"
                                "1\n");
        QCOMPARE(QString::fromUtf8(readAll(saved)), third);
        QCOMPARE(QString::fromStdString(session.document("2026-12-18")), third);
    }
}

namespace {

// The presses of the kept log the bit-flip table flips: one that calculates, one that ends in an
// error, one that prints nothing, a line of text between them.
struct KeptPress
{
    PressRecord record;
    QByteArray lines;
};

std::vector<KeptPress> keptPresses()
{
    std::vector<KeptPress> presses;
    const auto add = [&](const std::string &key, modcalc::PressEnd end, const QByteArray &lines,
                         std::vector<modcalc::SessionField> fields) {
        PressRecord record = pressRecord(key, end);
        record.press.fields = std::move(fields);
        record.lineCount = int(lines.count('\n'));
        presses.push_back({record, lines});
    };
    add("inverse", modcalc::PressEnd::Result,
        "40,7,1,0,0,1,0,0\n7,5,0,1,1,-5,5,5\n5,2,1,-5,-1,6,1,2\n2,1,-1,6,3,-17,2,1\nInverse: 23\n",
        {{"Number", "7"}, {"Euler", "40"}});
    add("gcd", modcalc::PressEnd::Result, "6\n", {{"a", "12"}, {"b", "18"}});
    add("euler", modcalc::PressEnd::NoCalculation, "", {});
    add("power", modcalc::PressEnd::Error, "Error: negative exponent\n",
        {{"Base", "2"}, {"Exponent", "-1"}, {"Modulus", "7"}});
    return presses;
}

QByteArray keptLog()
{
    QByteArray log;
    for (const KeptPress &press : keptPresses())
        log += checkedBytes(press.record, press.lines) + "typed\n";
    return log;
}

} // namespace

void JournalTest::flippedBits_data()
{
    QTest::addColumn<int>("byte");
    const QByteArray log = keptLog();
    for (int byte = 0; byte < log.size(); ++byte)
        QTest::addRow("byte %d (%s)", byte, log[byte] == '\n' ? "line break" : "") << byte;
}

// Every bit of one kept log flipped in turn: each press reads back either exactly as it was
// written, or as text with no record; never as a press whose record or lines are not its own.
void JournalTest::flippedBits()
{
    QFETCH(int, byte);
    const std::vector<KeptPress> presses = keptPresses();
    const QByteArray log = keptLog();
    for (int bit = 0; bit < 8; ++bit) {
        QByteArray flipped = log;
        flipped[byte] = char(flipped[byte] ^ (1 << bit));
        // As the journal reads its files back (restore() reads them with it).
        const SegmentedLog restored
            = modcalc::readLog(std::string_view(flipped.constData(), size_t(flipped.size())), 100);
        const std::string_view text = restored.text;
        size_t at = 0;
        int pressesRead = 0;
        for (const LogSegment &segment : restored.segments) {
            const size_t length = modcalc::afterLines(text.substr(at), segment.lines);
            const std::string_view lines = text.substr(at, length);
            at += length;
            if (!segment.record)
                continue;
            ++pressesRead;
            const auto same = std::find_if(presses.begin(), presses.end(), [&](const KeptPress &p) {
                return modcalc::recordLine(p.record) == modcalc::recordLine(*segment.record)
                    && p.lines.toStdString() == lines;
            });
            QVERIFY2(same != presses.end(),
                qPrintable(QStringLiteral("bit %1: %2 read as a press with %3")
                               .arg(bit)
                               .arg(QString::fromStdString(modcalc::recordLine(*segment.record)))
                               .arg(QString::fromUtf8(lines.data(), int(lines.size())))));
        }
        // A press lost its record only for a failed check or a line that is no longer whole.
        QVERIFY(pressesRead + restored.failedChecks <= int(presses.size()));
        QVERIFY(pressesRead >= int(presses.size()) - 2);
    }
}

void JournalTest::failedChecksAreTold_data()
{
    QTest::addColumn<int>("flipped"); // presses with a digit changed in their lines
    QTest::addColumn<QString>("notice");
    QTest::newRow("none") << 0 << QString();
    QTest::newRow("one")
        << 1 << "[journal: 1 press of the kept log failed its check and shows as plain text]\n";
    QTest::newRow("two")
        << 2 << "[journal: 2 presses of the kept log failed their check and show as plain text]\n";
}

// A press whose lines do not match its record's check is shown as its text alone, no history
// row, and a line of the window's own says how many; the saved document has the same text.
void JournalTest::failedChecksAreTold()
{
    QFETCH(int, flipped);
    QFETCH(QString, notice);
    QTemporaryDir dir;
    QByteArray log;
    for (int press = 0; press < 3; ++press) {
        PressRecord record = pressRecord("gcd");
        record.lineCount = 1;
        QByteArray bytes = checkedBytes(record, QByteArray::number(press) + "\n");
        if (press < flipped)
            bytes.replace(bytes.size() - 2, 1, "8"); // "8" read for what was written
        log += bytes;
    }
    writeFile(dir.path() + "/log.txt", log);
    SessionJournal journal(openedJournal(dir.path()));
    const SegmentedLog restored = journal.restore(modcalc::Session::keptLines);
    QCOMPARE(restored.failedChecks, flipped);
    modcalc::Session session;
    session.restore(restored, {"2026-12-17", "09:00:00"});
    QCOMPARE(session.presses().size(), size_t(3 - flipped));
    QCOMPARE(QString::fromStdString(restored.text).count(QLatin1Char('8')), flipped);
    QCOMPARE(journal.takeNotice(), notice);
    QCOMPARE(journal.takeNotice(), QString()); // told once
    const QTemporaryDir elsewhere;
    const QString saved = elsewhere.path() + "/saved.txt";
    QString error;
    QString note;
    QVERIFY(saveSessionDocument(session, &journal, saved, "2026-12-16", &error, &note));
    QCOMPARE(
        QString::fromUtf8(readAll(saved)), QString::fromStdString(session.document("2026-12-16")));
}

namespace {

// The fault the hook makes at its Nth call: none before, none after.
int faultAt = 0;
int faultCalls = 0;
bool faultKills = false;
const char *faultedCall = nullptr;

int countedFault(const char *call)
{
    if (++faultCalls != faultAt)
        return 0;
    faultedCall = call;
    if (faultKills)
        ::_exit(3); // as SIGKILL would, nothing written out
    return EIO;
}

// What a start shows and Ctrl+S saves of the journal in folder: the segments, the text, and
// whether the document is the one of those segments with nothing missing.
QString readBack(const QString &folder)
{
    Journal journal(folder, 300);
    if (!journal.open())
        return QStringLiteral("<no journal>");
    const SegmentedLog log = journal.restore(1000);
    QString note;
    const QString saved = folder + "/../saved.txt";
    const QString document = saveDocument(journal, saved, &note);
    QFile::remove(saved);
    const bool same = document
        == QString::fromStdString(modcalc::sessionDocument("2026-12-16", sessionEntries(log)));
    return describe(log) + " | " + QString::fromStdString(log.text)
        + (same && note.isEmpty() ? QString() : " | saved: " + note + document);
}

} // namespace

void JournalTest::interruptedRotations_data()
{
    QTest::addColumn<QString>("operation"); // "rotation", "c", "undo"
    QTest::addColumn<bool>("kill"); // killed at the Nth call, else that call fails
    for (const char *operation : {"rotation", "c", "undo"}) {
        QTest::addRow("%s, killed", operation) << operation << true;
        QTest::addRow("%s, a call failing", operation) << operation << false;
    }
}

// A size rotation, "c" and its undo, each interrupted at every call that changes the files in
// turn (a kill, or the call failing with EIO): a start then shows the whole session since the
// last "c", each press once, and Ctrl+S saves the same; after a failure the window (what the
// operation answered) shows what the start shows.
void JournalTest::interruptedRotations()
{
    QFETCH(QString, operation);
    QFETCH(bool, kill);
    // Presses of 155 bytes with a bound of 300: two to a file; before the operation the session
    // since "c" spans two files, after the one before "c".
    const auto press = [](Journal &journal, int number) {
        QByteArray lines;
        for (int line = 0; line < 5; ++line)
            lines += QByteArray::number(number) + ",7,1,0,0,1,0,0\n";
        journal.append(lines, pressRecord(number % 2 ? "inverse" : "gcd"));
    };
    const auto prepare = [&](const QString &folder) {
        Journal journal(folder, 300);
        if (!journal.open())
            qFatal("no journal in %s", qPrintable(folder));
        press(journal, 0);
        journal.startOver();
        for (int number = 1; number <= 3; ++number)
            press(journal, number);
    };
    // The "c" that the undo takes back, in the same run (a restart ends what can be undone).
    const auto clearFirst = [&](Journal &journal) {
        return operation != QLatin1String("undo") || journal.startOver();
    };
    const auto operate = [&](Journal &journal) {
        if (operation == QLatin1String("rotation")) {
            press(journal, 4); // past the bound
            return true;
        }
        if (operation == QLatin1String("c"))
            return journal.startOver();
        return journal.undoStartOver();
    };

    // The states a start may find: the session before the operation and after it.
    QTemporaryDir reference;
    QString before;
    QString after;
    {
        QVERIFY(QDir().mkpath(reference.path() + "/journal"));
        const QString folder = reference.path() + "/journal";
        prepare(folder);
        const QString prepared = readBack(folder);
        {
            Journal journal(folder, 300);
            QVERIFY(journal.open());
            QVERIFY(clearFirst(journal));
            if (operation != QLatin1String("undo"))
                QVERIFY(operate(journal));
        }
        // Each operation moved the files: the new log.txt holds no press.
        QVERIFY(!readAll(folder + "/log.txt").contains("press"));
        // The undo's session before it is the cleared one; after it, the one prepared.
        before = operation == QLatin1String("undo") ? readBack(folder) : prepared;
        after = operation == QLatin1String("undo") ? prepared : readBack(folder);
    }
    QVERIFY(before != after);
    // A rotation writes its press before it moves anything: the window shows it at once.
    if (operation == QLatin1String("rotation"))
        before = after;

    int finished = 0;
    // A rotation's first call is its press's write, which is no part of the rotation.
    for (int at = operation == QLatin1String("rotation") ? 2 : 1; at < 100 && !finished; ++at) {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/journal";
        QVERIFY(QDir().mkpath(folder));
        prepare(folder);
        faultCalls = 0;
        faultAt = at;
        faultKills = kill;
        faultedCall = nullptr;
        QString answered;
        if (kill) {
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                Journal journal(folder, 300);
                if (!journal.open())
                    ::_exit(2);
                if (!clearFirst(journal))
                    ::_exit(2);
                journalfiles::faultHook = countedFault;
                operate(journal);
                journalfiles::faultHook = nullptr;
                ::_exit(0);
            }
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            QVERIFY(WIFEXITED(status));
            QVERIFY(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3);
            finished = WEXITSTATUS(status) == 0 ? at : 0;
        } else {
            Journal journal(folder, 300);
            QVERIFY(journal.open());
            QVERIFY(clearFirst(journal));
            // The failure's line on stderr is the journal's to say; here it would only be noise.
            const QtMessageHandler handler = qInstallMessageHandler(
                [](QtMsgType, const QMessageLogContext &, const QString &) {});
            journalfiles::faultHook = countedFault;
            const bool done = operate(journal);
            journalfiles::faultHook = nullptr;
            qInstallMessageHandler(handler);
            finished = faultedCall ? 0 : at;
            // What the window shows: the session as the answer leaves it.
            const SegmentedLog shown = journal.restore(1000);
            answered = describe(shown) + " | " + QString::fromStdString(shown.text);
            const QString expected = done ? after : before;
            // A journal that could not open log.txt again is off: the window shows the session
            // as the answer says, the journal nothing.
            QVERIFY2(!journal.isOpen() || expected.startsWith(answered),
                qPrintable(QStringLiteral("%1 failing: the journal answered %2 and holds %3")
                               .arg(QString::fromLatin1(faultedCall ? faultedCall : "nothing"))
                               .arg(done)
                               .arg(answered)));
            answered = done ? after : before;
        }
        if (finished)
            break;
        const QString found = readBack(folder);
        const QString call = QString::fromLatin1(kill ? "a kill" : faultedCall);
        if (kill)
            QVERIFY2(found == before || found == after,
                qPrintable(
                    QStringLiteral("killed at call %1: a start shows %2").arg(at).arg(found)));
        else
            QVERIFY2(found == answered,
                qPrintable(QStringLiteral("call %1 (%2) failing: a start shows %3 where the window "
                                          "shows %4")
                               .arg(at)
                               .arg(call)
                               .arg(found)
                               .arg(answered)));
    }
    QVERIFY2(finished > 1, "the operation never reached its calls");
}

void JournalTest::clearAfterARotation_data()
{
    QTest::addColumn<bool>("restarted"); // a restart between the rotation and "c"
    QTest::addColumn<bool>("marker"); // an older journal: an empty log.txt and its marker file
    QTest::newRow("right after the rotation") << false << false;
    QTest::newRow("after a restart") << true << false;
    QTest::newRow("an older journal's marker, after a restart") << true << true;
}

// "c" when log.txt holds nothing of the session but its chain to the files before: the undo
// brings back exactly what the window shows back, Ctrl+S saves it, and a restart shows it.
void JournalTest::clearAfterARotation()
{
    QFETCH(bool, restarted);
    QFETCH(bool, marker);
    QTemporaryDir dir;
    const auto opened = [&dir] {
        auto journal = std::make_unique<Journal>(dir.path(), 300);
        if (!journal->open())
            qFatal("no journal in %s", qPrintable(dir.path()));
        return journal;
    };
    const auto pressInverse = [](modcalc::Session &session) {
        session.beginPress();
        session.print("40,7,1,0,0,1,0,0\n7,5,0,1,1,-5,5,5\n5,2,1,-5,-1,6,1,2\n"
                      "2,1,-1,6,3,-17,2,1\nInverse: 23\n");
        session.endPress(pressRecord("inverse"));
    };
    auto journal = std::make_unique<SessionJournal>(opened());
    auto session = std::make_unique<modcalc::Session>();
    session->setStore(journal.get());
    pressInverse(*session);
    pressInverse(*session); // past the bound: log.1.txt and a log.txt that goes on from it
    QCOMPARE(readAll(dir.path() + "/log.txt"), continues);
    if (marker) {
        journal.reset();
        writeFile(dir.path() + "/log.txt", QByteArray());
        writeFile(dir.path() + "/log.txt.continues", QByteArray());
    }
    if (restarted) {
        session = std::make_unique<modcalc::Session>();
        journal.reset();
        journal = std::make_unique<SessionJournal>(opened());
        session->setStore(journal.get());
        session->restore(journal->restore(modcalc::Session::keptLines), {"2026-12-17", "09:00:00"});
    }
    QCOMPARE(session->presses().size(), size_t(2));
    const std::string shown = session->keptText();

    QVERIFY(session->clear());
    QCOMPARE(journal->restore(100).text, std::string());
    QCOMPARE(session->undoClear(), modcalc::Session::Undo::Done);
    QCOMPARE(session->keptText(), shown);
    const QTemporaryDir elsewhere;
    const QString saved = elsewhere.path() + "/saved.txt";
    QString error;
    QString note;
    QVERIFY(saveSessionDocument(*session, journal.get(), saved, "2026-12-16", &error, &note));
    QCOMPARE(
        QString::fromUtf8(readAll(saved)), QString::fromStdString(session->document("2026-12-16")));
    QCOMPARE(note, QString());

    journal.reset();
    SessionJournal again(opened());
    modcalc::Session restart;
    restart.restore(again.restore(modcalc::Session::keptLines), {"2026-12-18", "09:00:00"});
    QCOMPARE(restart.keptText(), shown);
}

// A sync that fails in the background (EIO from fdatasync) stops the journal as a failed write
// does: the next calculation waits in memory, the window is told, and the journal goes on
// once a sync works again.
void JournalTest::failedSyncStopsTheJournal()
{
    QTemporaryDir dir;
    SessionJournal journal(openedJournal(dir.path()));
    QCOMPARE(journal.takeNotice(), QString());
    struct Hook
    {
        Hook()
        {
            journalfiles::faultHook
                = [](const char *call) { return std::strcmp(call, "fdatasync") == 0 ? EIO : 0; };
        }
        ~Hook() { journalfiles::faultHook = nullptr; }
    };
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression("^modcalc: cannot sync .*/log.txt \\(Input/output error\\); the journal "
                           "tries again at the next calculation$"));
    int presses = 0;
    {
        const Hook hook;
        // The worker syncs about half a second after a write; each press hands on its error.
        for (; presses < 50 && journal.journal().state() == Journal::State::Kept; ++presses) {
            journal.storePress(pressRecord("gcd"), std::to_string(presses) + "\n");
            QTest::qWait(100);
        }
    }
    QCOMPARE(journal.journal().state(), Journal::State::Stopped);
    QCOMPARE(journal.journal().problem(), QStringLiteral("Input/output error"));
    QCOMPARE(journal.held().presses, 1);
    QCOMPARE(journal.takeNotice(), QStringLiteral("[journal off: Input/output error]\n"));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is written again$"));
    journal.storePress(pressRecord("gcd"), "last\n");
    QCOMPARE(journal.journal().state(), Journal::State::Kept);
    QCOMPARE(journal.takeNotice(), QStringLiteral("[journal on again]\n"));
    QCOMPARE(describe(journal.restore(1000)).count(QStringLiteral("press gcd")), presses + 1);
}

void JournalTest::removedUnderTheJournal_data()
{
    QTest::addColumn<QString>("change"); // what is done to the files
    QTest::addColumn<QByteArray>("file"); // log.txt at the end, the record lines left out
    QTest::addColumn<bool>("kept"); // the journal goes on (else it holds the press)
    QTest::newRow("log.txt removed") << "remove log.txt" << QByteArray("B\n") << true;
    QTest::newRow("log.txt replaced") << "replace log.txt" << QByteArray("other\nB\n") << true;
    QTest::newRow("log.txt replaced, its last line not ended")
        << "replace log.txt, cut" << QByteArray("other\nB\n") << true;
    QTest::newRow("the folder removed") << "remove the folder" << QByteArray("B\n") << true;
    QTest::newRow("the folder renamed") << "rename the folder" << QByteArray("B\n") << true;
    QTest::newRow("the folder replaced by a file")
        << "file for the folder" << QByteArray("<missing>") << false;
}

// log.txt or its folder removed or replaced while the journal runs: the next press notices it,
// goes into the file at the path (or is held, and the window is told so), and says so once.
void JournalTest::removedUnderTheJournal()
{
    QFETCH(QString, change);
    QFETCH(QByteArray, file);
    QFETCH(bool, kept);
    QTemporaryDir dir;
    const QString folder = dir.path() + "/modcalc";
    SessionJournal journal(openedJournal(folder));
    journal.storePress(pressRecord("gcd"), "A\n");
    if (change == "remove log.txt") {
        QVERIFY(QFile::remove(folder + "/log.txt"));
    } else if (change.startsWith("replace log.txt")) {
        writeFile(folder + "/other.txt", change.endsWith("cut") ? "other" : "other\n");
        QVERIFY(::rename(QFile::encodeName(folder + "/other.txt").constData(),
                    QFile::encodeName(folder + "/log.txt").constData())
            == 0);
    } else if (change == "remove the folder") {
        QVERIFY(QDir(folder).removeRecursively());
    } else if (change == "rename the folder") {
        QVERIFY(QDir().rename(folder, dir.path() + "/away"));
    } else {
        QVERIFY(QDir(folder).removeRecursively());
        writeFile(folder, "not a folder\n");
    }
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression("^modcalc: .*/log.txt was removed or replaced; the journal opens it "
                           "again$"));
    if (!kept)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^modcalc: cannot write "));
    journal.storePress(pressRecord("gcd"), "B\n");
    QCOMPARE(journal.journal().state(), kept ? Journal::State::Kept : Journal::State::Stopped);
    QByteArray lines;
    for (const QByteArray &line : readAll(folder + "/log.txt").split('\n')) {
        if (!line.startsWith('\x1e') && !line.isEmpty())
            lines += line + '\n';
    }
    QCOMPARE(file == "<missing>" ? readAll(folder + "/log.txt") : lines, file);
    if (kept) {
        QCOMPARE(journal.takeNotice(),
            "[journal: " + folder
                + "/log.txt was removed or replaced; the journal goes on in the file at that "
                  "path]\n");
        QCOMPARE(journal.held().presses, 0);
        // The lock came with the new folder: a second window stays out.
        Journal second(folder);
        QTest::ignoreMessage(QtWarningMsg, noJournal);
        QVERIFY(!second.open());
    } else {
        QVERIFY(journal.takeNotice().startsWith("[journal off: "));
        QCOMPARE(journal.held().presses, 1);
    }
    // Nothing more is said at the next press.
    if (kept) {
        journal.storePress(pressRecord("gcd"), "C\n");
        QCOMPARE(journal.takeNotice(), QString());
    }
}

// A start on a full disk that cannot end the file's cut-off last line holds nothing of the
// user's for it: no press is counted as held, and the line is ended before the next write.
void JournalTest::fullDiskAtTheStartHoldsNoPress()
{
    SmallDisk disk("64k");
    if (!disk.isMounted())
        QSKIP("mounting a tmpfs needs root");
    PressRecord record = pressRecord("inverse");
    record.lineCount = 2;
    // A file of whole pages: the line break finds no room in its last one.
    const QByteArray press = checkedBytes(record, "40,7\nInverse: 23\n") + "7,-10,0,1,";
    QByteArray padding;
    while (padding.size() + 64 < 4096 - press.size())
        padding += QByteArray(63, 'x') + '\n';
    padding += QByteArray(4096 - press.size() - padding.size() - 1, 'y') + '\n';
    const QString before = QStringLiteral("text %1/").arg(padding.count('\n'));
    writeFile(disk.path() + "/log.txt", padding + press);
    {
        QFile filler(disk.path() + "/filler");
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) { }
    }
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^modcalc: cannot write "));
    SessionJournal journal(openedJournal(disk.path()));
    QVERIFY(!journal.journal().holdsUnwritten());
    QCOMPARE(journal.held().presses, 0);
    // The cut line shows as it is until the journal can end it.
    QCOMPARE(describe(journal.restore(100)), before + "press inverse 2/text 1");

    QVERIFY(QFile::remove(disk.path() + "/filler"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is written again$"));
    journal.storePress(pressRecord("gcd"), "6\n");
    QCOMPARE(describe(journal.restore(100)), before + "press inverse 2/text 1/press gcd 1");
    QCOMPARE(
        journal.restore(100).text, padding.toStdString() + "40,7\nInverse: 23\n7,-10,0,1,\n6\n");
}

// A write the full disk cut short, whose take-back (ftruncate) fails too, and then a kill: the
// start shows no part of that press, not even its first lines as text.
void JournalTest::failedTakeBackLeavesNoLine()
{
    SmallDisk disk("64k");
    if (!disk.isMounted())
        QSKIP("mounting a tmpfs needs root");
    QByteArray lines;
    for (int line = 0; line < 1000; ++line)
        lines += "7,-10,0,1," + QByteArray::number(line) + "\n";
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        Journal journal(disk.path());
        if (!journal.open())
            ::_exit(2);
        journal.append("6\n", pressRecord("gcd"));
        journalfiles::faultHook
            = [](const char *call) { return std::strcmp(call, "ftruncate") == 0 ? EIO : 0; };
        for (int press = 0; press < 100 && journal.state() == Journal::State::Kept; ++press)
            journal.append(lines, pressRecord("order"));
        ::_exit(journal.state() == Journal::State::Stopped ? 0 : 3);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    // The file holds the bytes that reached it, blanked.
    QVERIFY(readAll(disk.path() + "/log.txt").endsWith(QByteArray(16, '\0')));

    // The disk is still full: the start may not be able to end the blanked line.
    const QtMessageHandler handler
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    Journal journal(disk.path());
    const bool opened = journal.open();
    qInstallMessageHandler(handler);
    QVERIFY(opened);
    const SegmentedLog log = journal.restore(1000000);
    QVERIFY(!describe(log).contains(QStringLiteral("text")));
    QVERIFY(describe(log).startsWith(QStringLiteral("press gcd 1/press order 1000")));
}

// Presses past what memory holds on a full disk are counted as let go, not held: the window
// says how many could not be held at all.
void JournalTest::pressesMemoryLetGoAreCounted()
{
    SmallDisk disk("16k");
    if (!disk.isMounted())
        QSKIP("mounting a tmpfs needs root");
    SessionJournal journal(openedJournal(disk.path()));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^modcalc: cannot write "));
    // Four presses of 5 MiB: the oldest one's record and first lines go.
    std::string lines;
    while (lines.size() < 5 * 1024 * 1024)
        lines += std::string(63, 'y') + '\n';
    for (int press = 0; press < 4; ++press)
        journal.storePress(pressRecord("order"), lines);
    const SessionJournal::Held held = journal.held();
    QCOMPARE(held.presses, 3);
    QCOMPARE(held.lost, 1);
    QCOMPARE(journal.journal().droppedPresses(), 1);
    // A "c" starts the count again; its undo brings it back.
    QVERIFY(journal.startOver());
    QCOMPARE(journal.journal().droppedPresses(), 0);
    QVERIFY(journal.undoStartOver());
    QCOMPARE(journal.journal().droppedPresses(), 1);
}

QTEST_GUILESS_MAIN(JournalTest)
#include "tst_journal.moc"
