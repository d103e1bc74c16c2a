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

#include <memory>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "journal.h"

class JournalTest : public QObject
{
    Q_OBJECT

private slots:
    void defaultFolder_data();
    void defaultFolder();
    void appendsExactly();
    void tail_data();
    void tail();
    void tailReadsOnlyTheEnd();
    void startOverKeepsOneGeneration();
    void sizeBoundRotatesAndSaveTakesBoth();
    void secondJournalIsLockedOut();
    void lockOfAGoneProcessIsTaken();
    void cannotOpen_data();
    void cannotOpen();
    void fullDisk_data();
    void fullDisk();
    void saveToBadPath();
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

void JournalTest::tail_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("tail"); // the last three lines that are text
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
    QTest::newRow("other scripts and tabs are text")
        << QByteArray("\xcf\x80 \xe2\x89\xa1 3\n\tx\n\xf0\x9f\x98\x80\n")
        << QString::fromUtf8("\xcf\x80 \xe2\x89\xa1 3\n\tx\n\xf0\x9f\x98\x80\n") << QByteArray();
}

void JournalTest::tail()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, tail);
    QFETCH(QByteArray, fileAfterOpen);

    QTemporaryDir dir;
    writeFile(dir.path() + "/log.txt", file);
    Journal journal(dir.path());
    QVERIFY(journal.open());
    QCOMPARE(journal.tail(3), tail);
    QCOMPARE(readAll(dir.path() + "/log.txt"), fileAfterOpen.isNull() ? file : fileAfterOpen);
}

void JournalTest::tailReadsOnlyTheEnd()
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
    QCOMPARE(journal.tail(20000), QStringLiteral("x\ny\n"));

    // The first append finds the file past its bound and moves it aside.
    journal.append("z\n");
    QCOMPARE(QFileInfo(dir.path() + "/log.1.txt").size(), 2048LL * 1024 * 1024 + 7);
    QCOMPARE(readAll(path), QByteArray());
}

void JournalTest::startOverKeepsOneGeneration()
{
    QTemporaryDir dir;
    Journal journal(dir.path());
    QVERIFY(journal.open());
    journal.append("first\n");
    journal.startOver();
    journal.append("second\n");
    journal.startOver();
    journal.append("third\n");
    QCOMPARE(readAll(dir.path() + "/log.1.txt"), QByteArray("second\n"));
    QCOMPARE(readAll(dir.path() + "/log.txt"), QByteArray("third\n"));
    QCOMPARE(journal.tail(10), QStringLiteral("third\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
        QStringList({"log.1.txt", "log.lock", "log.txt"}));

    const QString saved = dir.path() + "/saved.txt";
    QString error;
    QVERIFY(journal.saveTo(saved, &error));
    QCOMPARE(readAll(saved), QByteArray("third\n"));
}

void JournalTest::sizeBoundRotatesAndSaveTakesBoth()
{
    QTemporaryDir dir;
    Journal journal(dir.path(), 10);
    QVERIFY(journal.open());
    journal.append("12345\n");
    QCOMPARE(readAll(dir.path() + "/log.txt"), QByteArray("12345\n")); // not past 10 bytes
    journal.append("67890\n");
    QCOMPARE(readAll(dir.path() + "/log.1.txt"), QByteArray("12345\n67890\n"));
    QCOMPARE(readAll(dir.path() + "/log.txt"), QByteArray());
    journal.append("abc\n");

    // The whole session, across the rotation.
    const QString saved = dir.path() + "/saved.txt";
    QString error;
    QVERIFY(journal.saveTo(saved, &error));
    QCOMPARE(readAll(saved), QByteArray("12345\n67890\nabc\n"));

    // After "c" the rotated file belongs to the previous session.
    journal.startOver();
    journal.append("new\n");
    QVERIFY(journal.saveTo(saved, &error));
    QCOMPARE(readAll(saved), QByteArray("new\n"));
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
    second.append("two\n");
    second.startOver();
    QCOMPARE(readAll(dir.path() + "/log.txt"), QByteArray("one\n"));

    first.reset();
    Journal third(dir.path());
    QVERIFY(third.open());
}

void JournalTest::lockOfAGoneProcessIsTaken()
{
    // What a killed window leaves: a lock file naming a process that no longer runs.
    QTemporaryDir dir;
    const pid_t child = ::fork();
    if (child == 0) {
        QLockFile lock(dir.path() + "/log.lock");
        ::_exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = -1;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QCOMPARE(status, 0);
    QVERIFY(QFile::exists(dir.path() + "/log.lock"));
    Journal journal(dir.path());
    QVERIFY(journal.open());
}

void JournalTest::cannotOpen_data()
{
    QTest::addColumn<QString>("place"); // what stands where the folder should be
    QTest::newRow("a file where the folder should be") << "file";
    QTest::newRow("a file where a parent should be") << "parent file";
    QTest::newRow("a folder that cannot be written") << "read-only";
    QTest::newRow("log.txt is a folder") << "folder log";
}

void JournalTest::cannotOpen()
{
    QFETCH(QString, place);
    QTemporaryDir dir;
    ReadOnlyFolder readOnly;
    QString folder = dir.path() + "/modcalc";
    if (place == "file") {
        writeFile(folder, "x");
    } else if (place == "parent file") {
        writeFile(dir.path() + "/state", "x");
        folder = dir.path() + "/state/modcalc";
    } else if (place == "read-only") {
        if (readOnly.path().isEmpty())
            QSKIP("no read-only folder can be made here");
        folder = readOnly.path() + "/modcalc";
    } else {
        QVERIFY(QDir().mkpath(folder + "/log.txt"));
    }

    Journal journal(folder);
    QTest::ignoreMessage(QtWarningMsg, noJournal);
    QVERIFY(!journal.open());
    QVERIFY(!journal.isOpen());
    journal.append("lost\n"); // nothing happens, and nothing more is said
    journal.startOver();
    QVERIFY(!journal.makeDurable());
    QCOMPARE(journal.tail(10), QString());
}

void JournalTest::fullDisk_data()
{
    QTest::addColumn<bool>("tmpfs"); // else log.txt leads to /dev/full
    QTest::newRow("/dev/full") << false;
    QTest::newRow("a 64 KiB tmpfs") << true;
}

void JournalTest::fullDisk()
{
    QFETCH(bool, tmpfs);
    QTemporaryDir dir;
    const QByteArray native = QFile::encodeName(dir.path());
    if (tmpfs) {
        if (::mount("tmpfs", native.constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("mounting a tmpfs needs root");
    } else {
        QVERIFY(QFile::link("/dev/full", dir.path() + "/log.txt"));
    }
    struct Unmount
    {
        const QByteArray &path;
        bool mounted;
        ~Unmount()
        {
            if (mounted)
                ::umount2(path.constData(), MNT_DETACH);
        }
    } unmount {native, tmpfs};

    Journal journal(dir.path());
    QVERIFY(journal.open());
    const QByteArray line(99, 'x');
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression("^modcalc: cannot write .*log.txt \\(No space left on device\\); "
                           "this window keeps no journal$"));
    // More than the disk holds, a calculation at a time, as a long session would.
    for (int i = 0; i < 1000 && journal.isOpen(); ++i)
        journal.append(line + '\n');
    QVERIFY(!journal.isOpen());
    if (tmpfs) {
        // Whole lines only: the calculation that did not fit was taken back out.
        const QByteArray kept = readAll(dir.path() + "/log.txt");
        QVERIFY(!kept.isEmpty());
        QCOMPARE(kept.size() % 100, 0);
    }
}

void JournalTest::saveToBadPath()
{
    QTemporaryDir dir;
    Journal journal(dir.path());
    QVERIFY(journal.open());
    journal.append("a\n");
    QString error;
    QVERIFY(!journal.saveTo(dir.path() + "/no/such/folder/x.txt", &error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(JournalTest)
#include "tst_journal.moc"
