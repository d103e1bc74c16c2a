// SPDX-License-Identifier: GPL-3.0-or-later
// The journal itself: opening it under its lock, and appending to log.txt. Its generations are in
// journalgenerations.cpp, its reader in journalreader.cpp, its sync thread in journalsyncer.cpp.
#include "journal.h"

#include <QDir>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "journalfiles.h"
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
        m_folderFd = ::open(native(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_folderFd < 0)
            return fail(QLatin1String("cannot open the folder ") + m_folder, errnoText(errno));
        makePrivate(m_folderFd, privateFolder);
    }
    m_created = false;
    if (!takeLock() || !openFile())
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
        // On a full disk it waits in memory like any line.
        if (!write(QByteArray(), end))
            keepUnwritten(end);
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
    m_size = info.st_size;
    m_tail = false;
    return true;
}

void Journal::closeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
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
    // already, and is not copied to say it again.
    const int lines = lineBreaks(utf8);
    std::string line;
    if (record.lineCount == lines) {
        line = modcalc::recordLine(record);
    } else {
        modcalc::PressRecord counted = record;
        counted.lineCount = lines;
        line = modcalc::recordLine(counted);
    }
    // The record and its lines in one write: one rotation, one take-back, one line kept in
    // memory or none.
    const QByteArray head = QByteArray::fromRawData(line.data(), qsizetype(line.size()));
    const QByteArray restart = restartHead(restarted);
    appendAfter(restart.isEmpty() ? head : restart + head, utf8);
}

void Journal::appendAfter(const QByteArray &record, const QByteArray &utf8)
{
    if (!isOpen() || (record.isEmpty() && utf8.isEmpty() && !holdsUnwritten()))
        return;
    if (m_syncer) {
        if (const int error = m_syncer->takeError())
            qWarning("modcalc: cannot sync %s (%s)", qPrintable(filePath()),
                qPrintable(errnoText(error)));
    }
    m_undo.reset();
    if (!utf8.isEmpty())
        m_lineOpen = !utf8.endsWith('\n');
    // Only what a failed write held back is copied, to go first.
    const QByteArray head = m_unwritten.isEmpty() ? record : m_unwritten + record;
    // The sessions a "c" set apart get their lines first: nothing of this one goes before them.
    if (!writeSetApart() || !write(head, utf8)) {
        keepUnwritten(head + utf8);
        return;
    }
    m_unwritten.clear();
    if (m_state == State::Stopped) {
        m_state = State::Kept;
        m_problem.clear();
        qWarning("modcalc: %s is written again", qPrintable(filePath()));
    }
    if (m_syncer)
        m_syncer->markDirty();
    if (m_size > m_sizeBound)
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
            || (info.st_size != m_size && ::ftruncate(m_fd, m_size) != 0)) {
            stop(errno);
            return false;
        }
        m_tail = false;
    }
    int error = 0;
    if (!writeAll(m_fd, head, utf8, &error)) {
        // Whatever part of them reached the file goes; should that fail too, the next write
        // takes it back first.
        m_tail = ::ftruncate(m_fd, m_size) != 0;
        stop(error);
        return false;
    }
    m_size += head.size() + utf8.size();
    return true;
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
            if (info.st_size != part.size && ::ftruncate(part.fd, part.size) != 0) {
                stop(errno);
                return false;
            }
            int error = 0;
            if (!writeAll(part.fd, part.lines.constData(), part.lines.size(), &error)) {
                [[maybe_unused]] const bool takenBack = ::ftruncate(part.fd, part.size) == 0;
                stop(error);
                return false;
            }
            // The syncer follows log.txt alone; this file is synced here, as rotate() syncs.
            ::fdatasync(part.fd);
        }
        ::close(part.fd);
        m_setApart.erase(m_setApart.begin());
    }
    return true;
}

void Journal::stop(int error)
{
    if (m_state == State::Stopped)
        return;
    m_state = State::Stopped;
    m_problem = errnoText(error);
    qWarning("modcalc: cannot write %s (%s); the journal tries again at the next calculation",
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
    const auto cutOldest = [&excess](QByteArray &lines) {
        qsizetype cut = excess >= lines.size() ? -1 : lines.indexOf('\n', qsizetype(excess - 1));
        cut = cut < 0 ? lines.size() : cut + 1;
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
        m_dropped += cutOldest(m_unwritten);
}

bool Journal::makeDurable()
{
    if (!isOpen())
        return false;
    if (holdsUnwritten())
        append({});
    if (::fdatasync(m_fd) != 0) {
        stop(errno);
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
