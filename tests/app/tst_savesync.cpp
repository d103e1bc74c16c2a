// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+S when the disk will not sync: a save is reported done only once the document is on the
// disk. This suite defines fsync(2) itself, in front of the C library's, and fails it with a
// chosen error for the saved file (its temporary name beside the target) or for its folder; every
// other descriptor is synced as usual. The save goes the way the window's goes, through
// saveSessionDocument(), with the journal open and without one.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "catalogue.h"
#include "journal.h"
#include "session.h"
#include "sessionjournal.h"

namespace {

// Which syncs fail, and how: set by the test, read by fsync() below.
struct FailingSync
{
    std::string target; // the saved file's path: its temporary is target + ".modcalc-XXXXXX"
    std::string folder; // the folder's path
    std::atomic<bool> file {false};
    std::atomic<bool> inFolder {false};
    std::atomic<int> error {EIO};
    std::atomic<bool> kill {false}; // the failing sync kills the process instead
    std::atomic<int> failed {0}; // syncs failed so far
} faults;

std::string pathOf(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t length = ::readlink(link, path, sizeof path);
    return length > 0 ? std::string(path, size_t(length)) : std::string();
}

bool shouldFail(int fd)
{
    if (!faults.file && !faults.inFolder)
        return false;
    const std::string path = pathOf(fd);
    const std::string temporary = faults.target + ".modcalc-";
    if (faults.file && path.size() == temporary.size() + 6
        && path.compare(0, temporary.size(), temporary) == 0)
        return true;
    return faults.inFolder && path == faults.folder;
}

} // namespace

extern "C" int fsync(int fd)
{
    if (shouldFail(fd)) {
        if (faults.kill)
            ::raise(SIGKILL);
        ++faults.failed;
        errno = faults.error;
        return -1;
    }
    using Sync = int (*)(int);
    static const auto real = reinterpret_cast<Sync>(::dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}

class SaveSyncTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void saveReportsAFailedSync_data();
    void saveReportsAFailedSync();
    void killedSaveLeavesNothingAtTheNext_data();
    void killedSaveLeavesNothingAtTheNext();

private:
    QTemporaryDir m_state;
};

void SaveSyncTest::initTestCase()
{
    // Journal::defaultFolder() is asked for even without a journal: never the real one.
    QVERIFY(m_state.isValid());
    qputenv("XDG_STATE_HOME", m_state.path().toLocal8Bit());
}

void SaveSyncTest::saveReportsAFailedSync_data()
{
    QTest::addColumn<bool>("journaled"); // the document from the journal, else from the session
    QTest::addColumn<QString>("fails"); // "", "file" or "folder"
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("saved"); // what the save reports
    QTest::addColumn<QString>("cause"); // in the error
    QTest::addColumn<bool>("replaced"); // the target holds the new document (else the old one)

    for (const bool journaled : {true, false}) {
        const char *const from = journaled ? "journal" : "no journal";
        QTest::addRow("%s, both synced", from) << journaled << "" << 0 << true << "" << true;
        QTest::addRow("%s, the file's sync fails", from)
            << journaled << "file" << EIO << false
            << "cannot sync it to the disk (Input/output "
               "error)"
            << false;
        QTest::addRow("%s, the file's sync finds the disk full", from)
            << journaled << "file" << ENOSPC << false << "No space left on device" << false;
        // The document is whole in its place, but the rename may not survive a power cut: the
        // old file could come back. Said, not hidden; the new file stays, the old is gone.
        QTest::addRow("%s, the folder's sync fails", from)
            << journaled << "folder" << EIO << false << "may not survive a power cut" << true;
    }
    // A file system with no sync for folders has nothing more to offer: the file is synced.
    QTest::newRow("a folder that cannot be synced at all")
        << true << "folder" << EINVAL << true << "" << true;
}

void SaveSyncTest::saveReportsAFailedSync()
{
    QFETCH(bool, journaled);
    QFETCH(QString, fails);
    QFETCH(int, error);
    QFETCH(bool, saved);
    QFETCH(QString, cause);
    QFETCH(bool, replaced);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("documents"));
    const QString folder = dir.path() + "/documents";
    const QString target = folder + "/session.txt";
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("the old document\n") > 0);
    }

    std::unique_ptr<SessionJournal> journal;
    modcalc::Session session;
    if (journaled) {
        auto opened = std::make_unique<Journal>(dir.path() + "/state");
        QVERIFY(opened->open());
        journal = std::make_unique<SessionJournal>(std::move(opened));
        session.setStore(journal.get());
    }
    modcalc::pressInto(session, *modcalc::findAlgorithm("rsa_decrypt"),
        {"12345", "46327", "46337", "65537"}, {"2026-12-16", "21:20:03"});
    const QByteArray document = QByteArray::fromStdString(session.document("2026-12-16"));

    faults.target = QFile::encodeName(target).toStdString();
    faults.folder = QFile::encodeName(folder).toStdString();
    faults.file = fails == "file";
    faults.inFolder = fails == "folder";
    faults.error = error;
    faults.failed = 0;
    QString why;
    QString note;
    const bool result
        = saveSessionDocument(session, journal.get(), target, "2026-12-16", &why, &note);
    faults.file = false;
    faults.inFolder = false;

    if (!fails.isEmpty())
        QCOMPARE(faults.failed.load(), 1); // the save asked for the sync that fails
    QCOMPARE(result, saved);
    if (!saved)
        QVERIFY2(why.contains(cause), qPrintable(why));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), replaced ? document : QByteArray("the old document\n"));
    // Nothing half done beside it: no temporary file is left behind.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList {"session.txt"});
}

// A save killed before its rename leaves its temporary file beside the document; the next save to
// the same path removes it, and only it: not a save's in progress (it holds a lock on its
// file), not another document's, not the user's own files. The first row kills a save for real
// (a child process, in its file's sync); the others are files put there.
void SaveSyncTest::killedSaveLeavesNothingAtTheNext_data()
{
    QTest::addColumn<QString>("name"); // empty: the one the killed save left
    QTest::addColumn<bool>("locked"); // a save in progress holds it
    QTest::addColumn<bool>("removed");

    QTest::newRow("left by a save killed in its sync") << "" << false << true;
    QTest::newRow("a save in progress") << "session.txt.modcalc-a1B2c3" << true << false;
    QTest::newRow("another document's") << "other.txt.modcalc-a1B2c3" << false << false;
    QTest::newRow("the user's, six characters after the name")
        << "session.txt.backup" << false << false;
    QTest::newRow("the user's, longer") << "session.txt.modcalc-a1B2c3d" << false << false;
}

void SaveSyncTest::killedSaveLeavesNothingAtTheNext()
{
    QFETCH(QString, name);
    QFETCH(bool, locked);
    QFETCH(bool, removed);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.path() + "/session.txt";
    modcalc::Session session;
    modcalc::pressInto(
        session, *modcalc::findAlgorithm("gcd"), {"12", "18"}, {"2026-12-16", "21:20:03"});
    QString why;
    QString note;
    if (name.isEmpty()) {
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            faults.target = QFile::encodeName(target).toStdString();
            faults.kill = true;
            faults.file = true;
            saveSessionDocument(session, nullptr, target, "2026-12-16", &why, &note);
            ::_exit(0); // not killed: the row fails below
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left.size(), 1);
        QVERIFY2(left.first().startsWith("session.txt.modcalc-"), qPrintable(left.first()));
        name = left.first();
    } else {
        QFile part(dir.path() + "/" + name);
        QVERIFY(part.open(QIODevice::WriteOnly) && part.write("modcalc session, 2026-12-") > 0);
        part.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    const QString left = dir.path() + "/" + name;
    const int lock = ::open(QFile::encodeName(left).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(lock >= 0);
    if (locked)
        QCOMPARE(::flock(lock, LOCK_EX), 0);

    QVERIFY2(
        saveSessionDocument(session, nullptr, target, "2026-12-16", &why, &note), qPrintable(why));
    ::close(lock);
    QCOMPARE(QFile::exists(left), !removed);
    QStringList expected {"session.txt"};
    if (!removed)
        expected << name;
    expected.sort();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

QTEST_GUILESS_MAIN(SaveSyncTest)
#include "tst_savesync.moc"
