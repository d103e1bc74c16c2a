// SPDX-License-Identifier: GPL-3.0-or-later
// The journal itself: opening it under its lock, and appending to log.txt. Its generations are in
// journalgenerations.cpp, its reader in journalreader.cpp, its sync thread in journalsyncer.cpp.
#include "journal.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "journalfiles.h"
#include "journalgenerations.h"
#include "journalsyncer.h"

using namespace journalfiles;

namespace {

// The line breaks in text, a memchr(3) per line.
int lineBreaks(const QByteArray &text)
{
    int count = 0;
    const char *at = text.constData();
    const char *const end = at + text.size();
    while (at < end) {
        const void *found = std::memchr(at, '\n', size_t(end - at));
        if (!found)
            break;
        at = static_cast<const char *>(found) + 1;
        ++count;
    }
    return count;
}

} // namespace

Journal::FileId Journal::idOf(int fd)
{
    struct stat info
    {
    };
    return ::fstat(fd, &info) == 0 ? FileId {info.st_dev, info.st_ino} : FileId {};
}

QString Journal::defaultFolder()
{
    // Relative paths are invalid in XDG variables and are ignored.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QLatin1String("/.local/state");
    return state + QLatin1String("/modcalc");
}

qint64 Journal::defaultSizeBound()
{
    bool ok = false;
    const qint64 bytes = qEnvironmentVariable("MODCALC_JOURNAL_MAX_BYTES").toLongLong(&ok);
    return ok && bytes > 0 && bytes <= (qint64(1) << 60) ? bytes : 64 * mebibyte;
}

Journal::Journal(const QString &folder, qint64 sizeBound)
    : m_folder(folder)
    , m_sizeBound(sizeBound)
{
}

Journal::~Journal()
{
    if (isOpen())
        makeDurable();
    m_syncer.reset();
    closeFile();
    for (const SetApart &part : m_setApart)
        ::close(part.fd);
    if (m_lockFd >= 0)
        ::close(m_lockFd); // releases the lock
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

QString Journal::pathOf(const QString &name) const
{
    return m_folder + QLatin1Char('/') + name;
}

QString Journal::filePath() const
{
    return pathOf(QStringLiteral("log.txt"));
}

bool Journal::fail(const QString &what, const QString &why, const QString &problem)
{
    qWarning("modcalc: %s (%s); this window keeps no journal", qPrintable(what), qPrintable(why));
    m_syncer.reset();
    closeFile();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
    m_state = State::Off;
    m_problem = problem.isEmpty() ? why : problem;
    return false;
}

bool Journal::open()
{
    if (isOpen())
        return true;
    if (const int error = makeFolder(m_folder))
        return fail(QLatin1String("cannot create the folder ") + m_folder, errnoText(error));
    if (m_folderFd < 0) {
        m_folderPath = native(m_folder);
        m_folderFd = ::open(m_folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_folderFd < 0)
            return fail(QLatin1String("cannot open the folder ") + m_folder, errnoText(errno));
        makePrivate(m_folderFd, privateFolder);
        m_folderId = idOf(m_folderFd);
    }
    m_created = false;
    if (!takeLock())
        return false;
    // Under the lock: no other window moves the files meanwhile.
    repairGenerations();
    if (!openFile())
        return false;
    m_state = State::Kept;
    m_problem.clear();
    // A new lock file or log.txt; an unchanged folder needs no sync, which would wait for all
    // that is not yet on the disk.
    if (m_created)
        syncFolder();

    // Written here rather than by append(), which would move a file past the bound aside
    // before restore() has read it.
    char last = '\n';
    if (m_size > 0 && ::pread(m_fd, &last, 1, m_size - 1) == 1 && last != '\n') {
        const QByteArray end = endOfCutLine();
        // On a full disk it goes before the next write; it is no press nor line of the
        // session's that memory holds.
        if (!write(QByteArray(), end))
            m_endOfCut = end;
    }
    m_lineOpen = false;
    m_syncer = std::make_unique<Syncer>();
    m_syncer->setFile(m_fd);
    return true;
}

// The lock lives as long as the descriptor: the kernel releases it when the process ends,
// whichever way. The file holds the process ID only to name the holder in the message.
bool Journal::takeLock()
{
    const QString lockPath = pathOf(QStringLiteral("log.lock"));
    QString why;
    m_lockFd = openRegular(m_folderFd, "log.lock", O_RDWR | O_CREAT, &why, &m_created);
    if (m_lockFd < 0)
        return fail(QLatin1String("cannot lock ") + lockPath, why);
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error != EWOULDBLOCK)
            return fail(QLatin1String("cannot lock ") + lockPath, errnoText(error));
        char holder[32] = {};
        const ssize_t read = ::pread(m_lockFd, holder, sizeof holder - 1, 0);
        const long pid = read > 0 ? std::strtol(holder, nullptr, 10) : 0;
        return fail(filePath() + QLatin1String(" is in use by another modcalc"),
            pid > 0 ? QLatin1String("process ") + QString::number(pid) : QStringLiteral("locked"),
            QStringLiteral("in use by another modcalc"));
    }
    // The process ID for the message of a second window; should the write fail, that message
    // only lacks the number.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    [[maybe_unused]] const bool named = ::ftruncate(m_lockFd, 0) == 0
        && ::pwrite(m_lockFd, pid.constData(), size_t(pid.size()), 0) >= 0;
    return true;
}

bool Journal::openFile()
{
    QString why;
    m_fd = openRegular(m_folderFd, "log.txt", O_RDWR | O_APPEND | O_CREAT, &why, &m_created);
    if (m_fd < 0)
        return fail(QLatin1String("cannot open ") + filePath(), why);
    struct stat info
    {
    };
    if (::fstat(m_fd, &info) != 0)
        return fail(QLatin1String("cannot read ") + filePath(), errnoText(errno));
    adopt(info);
    return true;
}

void Journal::adopt(const struct stat &info)
{
    m_size = info.st_size;
    m_fileId = {info.st_dev, info.st_ino};
    m_head = m_size >= journalgenerations::continuesBytes
            && journalgenerations::startsWithContinues(m_fd)
        ? journalgenerations::continuesBytes
        : 0;
    m_tail = false;
}

bool Journal::atItsPath() const
{
    struct stat folder
    {
    };
    struct stat file
    {
    };
    return ::stat(m_folderPath.constData(), &folder) == 0 && folder.st_dev == m_folderId.device
        && folder.st_ino == m_folderId.inode
        && ::fstatat(m_folderFd, "log.txt", &file, AT_SYMLINK_NOFOLLOW) == 0
        && file.st_dev == m_fileId.device && file.st_ino == m_fileId.inode;
}

bool Journal::reopenAtPath()
{
    if (m_state == State::Kept)
        qWarning("modcalc: %s was removed or replaced; the journal opens it again",
            qPrintable(filePath()));
    struct stat folder
    {
    };
    if (::stat(m_folderPath.constData(), &folder) != 0 || folder.st_dev != m_folderId.device
        || folder.st_ino != m_folderId.inode) {
        // A new folder, and the lock in it: another window may have taken it meanwhile.
        if (const int error = makeFolder(m_folder)) {
            stop(error);
            return false;
        }
        const int folderFd = ::open(m_folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd < 0) {
            stop(errno);
            return false;
        }
        makePrivate(folderFd, privateFolder);
        QString why;
        const int lockFd = openRegular(folderFd, "log.lock", O_RDWR | O_CREAT, &why);
        if (lockFd < 0 || ::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
            const int error = lockFd < 0 ? EACCES : errno;
            if (lockFd >= 0)
                ::close(lockFd);
            ::close(folderFd);
            stop(error);
            return false;
        }
        const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
        [[maybe_unused]] const bool named
            = ::pwrite(lockFd, pid.constData(), size_t(pid.size()), 0) >= 0;
        ::close(m_lockFd);
        ::close(m_folderFd);
        m_lockFd = lockFd;
        m_folderFd = folderFd;
        m_folderId = idOf(folderFd);
    }
    QString why;
    bool created = false;
    const int fd = openRegular(m_folderFd, "log.txt", O_RDWR | O_APPEND | O_CREAT, &why, &created);
    struct stat info
    {
    };
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        if (fd >= 0) {
            why = errnoText(errno);
            ::close(fd);
        }
        stop(why);
        return false;
    }
    ::close(m_fd);
    m_fd = fd;
    adopt(info);
    if (m_syncer)
        m_syncer->setFile(m_fd);
    if (created)
        syncFolder();
    m_reopened = true;
    // A file put there that does not end its last line gets the break first, as open() gives.
    char last = '\n';
    if (m_size > 0 && ::pread(m_fd, &last, 1, m_size - 1) == 1 && last != '\n') {
        int error = 0;
        if (!writeAll(m_fd, "\n", 1, &error)) {
            stop(error);
            return false;
        }
        ++m_size;
    }
    return true;
}

void Journal::closeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
    m_head = 0;
}

void Journal::syncFolder() const
{
    // The files themselves are synced; a folder that cannot be synced is all the kernel offers
    // here, and a failure is not reported.
    if (m_folderFd >= 0)
        ::fsync(m_folderFd);
}

QByteArray Journal::restartHead(const std::optional<modcalc::LocalTime> &restarted) const
{
    if (!restarted || m_lineOpen)
        return {};
    const std::string line = modcalc::restartLine(*restarted);
    return QByteArray(line.data(), qsizetype(line.size()));
}

void Journal::append(const QByteArray &utf8, const std::optional<modcalc::LocalTime> &restarted)
{
    appendAfter(restartHead(restarted), utf8);
}

void Journal::append(const QByteArray &utf8, const modcalc::PressRecord &record,
    const std::optional<modcalc::LocalTime> &restarted)
{
    if (!isOpen())
        return;
    // A record in the middle of a line would part the line; the lines go alone.
    if (m_lineOpen) {
        append(utf8);
        return;
    }
    // The record says how many lines follow it as utf8 has them; the session's record says so
    // already, and is not copied to say it again. Its check covers the record and the lines.
    const int lines = lineBreaks(utf8);
    // The lines it counts: a last line not ended goes on outside the press.
    const std::string_view all(utf8.constData(), size_t(utf8.size()));
    const size_t lastBreak = all.rfind('\n');
    const std::string_view text = all.substr(0, lastBreak == all.npos ? 0 : lastBreak + 1);
    std::string line;
    if (record.lineCount == lines) {
        line = modcalc::checkedRecordLine(record, text);
    } else {
        modcalc::PressRecord counted = record;
        counted.lineCount = lines;
        line = modcalc::checkedRecordLine(counted, text);
    }
    // The record and its lines in one write: one rotation, one take-back, one line kept in
    // memory or none.
    const QByteArray head = QByteArray::fromRawData(line.data(), qsizetype(line.size()));
    const QByteArray restart = restartHead(restarted);
    appendAfter(restart.isEmpty() ? head : restart + head, utf8);
}

void Journal::appendAfter(const QByteArray &record, const QByteArray &utf8)
{
    if (!isOpen()
        || (record.isEmpty() && utf8.isEmpty() && !holdsUnwritten() && m_endOfCut.isEmpty()))
        return;
    m_undo.reset();
    if (!utf8.isEmpty())
        m_lineOpen = !utf8.endsWith('\n');
    // Only what a failed write held back is copied, to go first.
    const QByteArray head = m_unwritten.isEmpty() ? record : m_unwritten + record;
    // A sync that failed in the background may have lost what the file seemed to hold: the
    // journal stops as for a failed write, and this calculation waits in memory for the next.
    if (const int error = m_syncer ? m_syncer->takeError() : 0) {
        stop(error, "sync");
        keepUnwritten(head + utf8);
        return;
    }
    // Lines written to a file no path names any more would be lost at the next start.
    if (!atItsPath() && !reopenAtPath()) {
        keepUnwritten(head + utf8);
        return;
    }
    // The sessions a "c" set apart get their lines first: nothing of this one goes before them.
    if (!writeSetApart() || !write(m_endOfCut.isEmpty() ? head : m_endOfCut + head, utf8)) {
        keepUnwritten(head + utf8);
        return;
    }
    m_endOfCut.clear();
    m_unwritten.clear();
    if (m_state == State::Stopped) {
        m_state = State::Kept;
        m_problem.clear();
        qWarning("modcalc: %s is written again", qPrintable(filePath()));
    }
    if (m_syncer)
        m_syncer->markDirty();
    // The file that goes on starts with a line of its own, so a line this one has not ended
    // waits for its end.
    if (m_size - m_head > m_sizeBound && !m_lineOpen)
        rotate(true);
}

// One write of whole lines; a failure takes back whatever part of them reached the file, so
// that the file never holds half a calculation.
bool Journal::write(const QByteArray &head, const QByteArray &utf8)
{
    // What an earlier failure could not take back goes first. Only then is the file's size
    // asked for: a press pays for no fstat(2) of its own.
    if (m_tail) {
        struct stat info
        {
        };
        if (::fstat(m_fd, &info) != 0
            || (info.st_size != m_size && truncateFile(m_fd, m_size) != 0)) {
            stop(errno);
            return false;
        }
        m_tail = false;
    }
    int error = 0;
    if (!writeAll(m_fd, head, utf8, &error)) {
        // Whatever part of them reached the file goes; should that fail too, the next write
        // takes it back first, and meanwhile it is zeros, which no reader shows.
        m_tail = truncateFile(m_fd, m_size) != 0;
        if (m_tail)
            blankTail();
        stop(error);
        return false;
    }
    m_size += head.size() + utf8.size();
    return true;
}

void Journal::blankTail() const
{
    struct stat info
    {
    };
    if (::fstat(m_fd, &info) != 0 || info.st_size <= m_size)
        return;
    // The bytes are in place already: overwriting them takes no room on the disk. log.txt is
    // open for appending, where pwrite(2) would append; a second descriptor writes in place.
    QString why;
    const int fd = openRegular(m_folderFd, "log.txt", O_WRONLY, &why);
    if (fd < 0)
        return;
    if (idOf(fd).inode == m_fileId.inode && idOf(fd).device == m_fileId.device) {
        const QByteArray zeros(int(std::min<qint64>(info.st_size - m_size, 64 * 1024)), '\0');
        for (qint64 at = m_size; at < info.st_size;) {
            const qint64 size = std::min<qint64>(zeros.size(), info.st_size - at);
            if (::pwrite(fd, zeros.constData(), size_t(size), off_t(at)) != ssize_t(size))
                break;
            at += size;
        }
    }
    ::close(fd);
}

bool Journal::writeSetApart()
{
    while (!m_setApart.empty()) {
        SetApart &part = m_setApart.front();
        struct stat info
        {
        };
        if (::fstat(part.fd, &info) != 0) {
            stop(errno);
            return false;
        }
        // A generation the bounds removed since has no place for them.
        if (info.st_nlink > 0) {
            // As write() does: what an earlier failure could not take back goes first, and a
            // failure takes back what reached the file.
            if (info.st_size != part.size && truncateFile(part.fd, part.size) != 0) {
                stop(errno);
                return false;
            }
            int error = 0;
            if (!writeAll(part.fd, part.lines.constData(), part.lines.size(), &error)) {
                [[maybe_unused]] const bool takenBack = truncateFile(part.fd, part.size) == 0;
                stop(error);
                return false;
            }
            // The syncer follows log.txt alone; this file is synced here, as rotate() syncs.
            syncData(part.fd);
        }
        ::close(part.fd);
        m_setApart.erase(m_setApart.begin());
    }
    return true;
}

void Journal::stop(int error, const char *what)
{
    stop(errnoText(error), what);
}

void Journal::stop(const QString &problem, const char *what)
{
    if (m_state == State::Stopped)
        return;
    m_state = State::Stopped;
    m_problem = problem;
    qWarning("modcalc: cannot %s %s (%s); the journal tries again at the next calculation", what,
        qPrintable(filePath()), qPrintable(m_problem));
}

// At most unwrittenLimit bytes of whole lines in memory, the newest: the oldest lines of the
// sessions a "c" set apart go first, then this session's.
void Journal::keepUnwritten(const QByteArray &utf8)
{
    // Bytes of its own: utf8 may be the caller's (QByteArray::fromRawData), gone after the call.
    m_unwritten = QByteArray(utf8.constData(), utf8.size());
    qint64 excess = m_unwritten.size() - unwrittenLimit;
    for (const SetApart &part : m_setApart)
        excess += part.lines.size();
    // Cuts the oldest whole lines that hold at least excess bytes off lines; returns the bytes cut.
    const auto cutOldest = [&excess](QByteArray &lines, int *presses = nullptr) {
        qsizetype cut = excess >= lines.size() ? -1 : lines.indexOf('\n', qsizetype(excess - 1));
        cut = cut < 0 ? lines.size() : cut + 1;
        if (presses) {
            // The presses whose record goes: a record starts the text or a line.
            const std::string_view gone(lines.constData(), size_t(cut));
            *presses += int(gone.starts_with("\x1epress "));
            for (size_t at = gone.find("\n\x1epress "); at != gone.npos;
                 at = gone.find("\n\x1epress ", at + 1))
                ++*presses;
        }
        lines.remove(0, cut);
        excess -= cut;
        return cut;
    };
    while (excess > 0 && !m_setApart.empty()) {
        cutOldest(m_setApart.front().lines);
        if (!m_setApart.front().lines.isEmpty())
            break;
        ::close(m_setApart.front().fd);
        m_setApart.erase(m_setApart.begin());
    }
    if (excess > 0)
        m_dropped += cutOldest(m_unwritten, &m_droppedPresses);
}

bool Journal::makeDurable()
{
    if (!isOpen())
        return false;
    if (holdsUnwritten())
        append({});
    if (syncData(m_fd) != 0) {
        stop(errno, "sync");
        return false;
    }
    return m_state == State::Kept;
}

QByteArray Journal::unwritten() const
{
    return unwrittenSetApart() + m_unwritten;
}

QByteArray Journal::unwrittenSetApart() const
{
    QByteArray all;
    for (const SetApart &apart : m_setApart)
        all += apart.lines;
    return all;
}
