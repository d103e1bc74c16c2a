// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "logline.h"

namespace {

constexpr qint64 mebibyte = 1024 * 1024;
constexpr mode_t privateFile = 0600;
constexpr mode_t privateFolder = 0700;

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Owner only, whatever the umask made of the mode it was created with (or what an older
// version left).
void makePrivate(int fd, mode_t mode)
{
    struct stat info
    {
    };
    if (::fstat(fd, &info) == 0 && (info.st_mode & 07777) != mode && ::fchmod(fd, mode) != 0) {
        // Another owner's file: the open already succeeded, and permissions are theirs to set.
    }
}

// The folder and its missing parents, as XDG asks: readable by the owner only.
int makeFolder(const QString &path)
{
    const QByteArray name = native(QDir::cleanPath(path));
    struct stat info
    {
    };
    if (::stat(name.constData(), &info) == 0)
        return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash > 0) {
        if (const int error = makeFolder(path.left(slash)))
            return error;
    }
    if (::mkdir(name.constData(), privateFolder) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

bool writeAll(int fd, const char *data, qint64 size, int *error)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            *error = errno;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// head, then body, in one writev(2) as far as the kernel takes them, without copying them into
// one buffer first (a capped trace is some 10 MB).
bool writeAll(int fd, const QByteArray &head, const QByteArray &body, int *error)
{
    iovec pieces[2] = {{const_cast<char *>(head.constData()), size_t(head.size())},
        {const_cast<char *>(body.constData()), size_t(body.size())}};
    iovec *next = pieces;
    int count = 2;
    while (count > 0) {
        if (next->iov_len == 0) {
            ++next;
            --count;
            continue;
        }
        const ssize_t written = ::writev(fd, next, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            *error = errno;
            return false;
        }
        size_t left = size_t(written);
        while (count > 0 && left >= next->iov_len) {
            left -= next->iov_len;
            ++next;
            --count;
        }
        if (count > 0) {
            next->iov_base = static_cast<char *>(next->iov_base) + left;
            next->iov_len -= left;
        }
    }
    return true;
}

// Opens name in the folder without following a symbolic link, and only if it is a regular file
// (a FIFO or a device would block or swallow the journal). Returns the descriptor, or -1 with
// *why set; *created says whether it made the file (which the folder's sync then has to keep).
int openRegular(int folder, const char *name, int flags, QString *why, bool *created = nullptr)
{
    const int always = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = ::openat(folder, name, (flags & ~O_CREAT) | always);
    if (fd < 0 && errno == ENOENT && (flags & O_CREAT)) {
        fd = ::openat(folder, name, flags | O_EXCL | always, privateFile);
        if (fd >= 0 && created)
            *created = true;
        else if (fd < 0 && errno == EEXIST) // made meanwhile, or a symbolic link
            fd = ::openat(folder, name, (flags & ~O_CREAT) | always);
    }
    if (fd < 0) {
        *why = errno == ELOOP ? QStringLiteral("a symbolic link, not a regular file")
                              : errnoText(errno);
        return -1;
    }
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *why = QStringLiteral("not a regular file");
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    makePrivate(fd, privateFile);
    return fd;
}

qint64 sizeAt(int folder, const QByteArray &name)
{
    struct stat info
    {
    };
    return ::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? info.st_size : -1;
}

bool existsAt(int folder, const QByteArray &name)
{
    return sizeAt(folder, name) >= 0;
}

// log.txt is generation 0, log.K.txt generation K.
QByteArray generationName(int generation)
{
    return generation == 0 ? QByteArray("log.txt")
                           : "log." + QByteArray::number(generation) + ".txt";
}

// Says that the generation goes on where the next older one stopped.
QByteArray markerName(int generation)
{
    return generationName(generation) + ".continues";
}

// The number of generations: log.1.txt, log.2.txt, ... without a gap.
int generationCount(int folder)
{
    int count = 0;
    while (existsAt(folder, generationName(count + 1)))
        ++count;
    return count;
}

// A line longer than this is no record, whatever it starts with.
constexpr qint64 maxRecordBytes = 64 * 1024;
// How far back open() looks for the record of a press its last line may be cut from.
constexpr qint64 tornScanBytes = 16 * mebibyte;
// What tail() reads of record lines, per line asked for, besides the lines themselves.
constexpr qint64 recordBytesPerLine = 1024;

bool isRecordLine(std::string_view line)
{
    return !line.empty() && line.front() == '\x1e' && qint64(line.size()) <= maxRecordBytes;
}

bool isShownLine(std::string_view line)
{
    return line.size() <= size_t(Journal::maxLineBytes) && isTextLine(line);
}

// The line open() writes after a cut-off last line that would complete a press: that line is
// cut short, and the press torn. It starts like a record and is none.
constexpr std::string_view cutShort = "\x1e"
                                      "cut short";

// Cuts the journal's lines into presses and the stretches between them, a line at a time: a
// record followed by exactly its lines is a press; a record whose lines are cut short (by the
// next record, an unreadable line, the end, or cutShort right after its last line) is dropped
// and its lines are handed on as text. Lines that are not shown (unreadable ones) are left out.
class Segmenter
{
public:
    // Called for each press (record set) and each stretch of text: the lines with their breaks.
    using Sink = std::function<void(const PressRecord *record, std::string_view lines, int count)>;

    explicit Segmenter(Sink sink)
        : m_sink(std::move(sink))
    {
    }

    void line(std::string_view line)
    {
        // A press that has all its lines is handed on at the line after them, which may say
        // that its last one was cut short.
        if (m_pending && m_count == m_pending->lines && line != cutShort)
            handOnPress();
        if (isRecordLine(line)) {
            flush();
            std::optional<PressRecord> record
                = modcalc::readRecordLine(line);
            if (record && record->lines == 0)
                m_sink(&*record, {}, 0);
            else if (record)
                m_pending = std::move(record);
            return;
        }
        if (!isShownLine(line)) {
            flush();
            return;
        }
        if (!m_pending) {
            m_text.assign(line);
            m_text += '\n';
            m_sink(nullptr, m_text, 1);
            return;
        }
        m_lines.append(line);
        m_lines += '\n';
        ++m_count;
    }
    // A line too long to be read: nothing to show, and no press goes on across it.
    void unreadable() { endPress(); }
    void finish() { endPress(); }

private:
    void endPress()
    {
        if (m_pending && m_count == m_pending->lines)
            handOnPress();
        flush();
    }
    void handOnPress()
    {
        m_sink(&*m_pending, m_lines, m_count);
        m_pending.reset();
        m_lines.clear();
        m_count = 0;
    }
    // The lines of a press that did not get all of them, as text.
    void flush()
    {
        if (m_count > 0)
            m_sink(nullptr, m_lines, m_count);
        m_pending.reset();
        m_lines.clear();
        m_count = 0;
    }

    Sink m_sink;
    std::optional<PressRecord> m_pending;
    std::string m_lines;
    int m_count = 0;
    std::string m_text;
};

// Every line of text, the last one also when it has no line break.
template<typename Visit> void forEachLine(std::string_view text, Visit visit)
{
    while (!text.empty()) {
        const size_t end = text.find('\n');
        visit(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
}

} // namespace

// Makes the journal durable off the GUI thread: append() marks it dirty, and half a second later
// the worker syncs, so that the sync neither delays the press that wrote (nor competes with its
// layout and painting) and a burst of presses costs one sync. It syncs a duplicate of the file
// descriptor, so the GUI thread may close or replace the file at any time.
class Journal::Syncer
{
public:
    Syncer()
        : m_thread([this] { run(); })
    {
    }
    ~Syncer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    void setFile(int fd)
    {
        std::lock_guard lock(m_mutex);
        m_fd = fd;
    }
    void markDirty()
    {
        {
            std::lock_guard lock(m_mutex);
            m_dirty = true;
        }
        m_wake.notify_one();
    }
    // The error of the last failed sync (0: none), reported and cleared by the GUI thread.
    int takeError() { return m_error.exchange(0); }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_dirty || m_stop; });
            // The journal syncs once more itself as it closes.
            if (m_wake.wait_for(lock, std::chrono::milliseconds(500), [this] { return m_stop; }))
                return;
            m_dirty = false;
            const int fd = m_fd >= 0 ? ::dup(m_fd) : -1;
            lock.unlock();
            if (fd >= 0) {
                if (::fdatasync(fd) != 0)
                    m_error = errno;
                ::close(fd);
            }
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_fd = -1;
    bool m_dirty = false;
    bool m_stop = false;
    std::atomic<int> m_error {0};
    std::thread m_thread;
};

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
    // before tail() has read it.
    char last = '\n';
    if (m_size > 0 && ::pread(m_fd, &last, 1, m_size - 1) == 1 && last != '\n') {
        // A press whose last line was cut short would look whole once the line is ended: a line
        // that is no record after it tells every reader that the press is torn.
        const QByteArray end = endsInsideAPress()
            ? "\n" + QByteArray(cutShort.data(), qsizetype(cutShort.size())) + "\n"
            : QByteArray("\n");
        // On a full disk it waits in memory like any line.
        if (!write(QByteArray(), end))
            keepUnwritten(end);
    }
    m_lineOpen = false;
    m_syncer = std::make_unique<Syncer>();
    m_syncer->setFile(m_fd);
    return true;
}

// Whether the file's last line, which has no line break, is the last line of a press: its record
// is the last one in the file and counts that line. Only the last tornScanBytes are looked at.
bool Journal::endsInsideAPress() const
{
    const qint64 limit = std::min(m_size, tornScanBytes);
    const qint64 base = m_size - limit; // where bytes starts in the file
    QByteArray bytes(int(limit), Qt::Uninitialized);
    char *const data = bytes.data();
    const std::string_view read(data, size_t(limit));
    qint64 start = m_size;
    while (start > base) {
        const qint64 chunk = std::min<qint64>(256 * 1024, start - base);
        if (::pread(m_fd, data + (start - chunk - base), size_t(chunk), start - chunk) != chunk)
            return false;
        start -= chunk;
        // A record starts a line: the byte before it is known for the bytes just read but the
        // first, and for the first of those read before; the file's first byte has none.
        const size_t first = size_t(start - base);
        const size_t lowest = start == 0 ? 0 : first + 1;
        size_t at = std::min(first + size_t(chunk), read.size() - 1) + 1;
        while (at > lowest) {
            const void *found = ::memrchr(data + lowest, '\x1e', at - lowest);
            if (!found)
                break;
            at = size_t(static_cast<const char *>(found) - data);
            if (at > 0 && read[at - 1] != '\n')
                continue;
            const size_t end = read.find('\n', at);
            if (end == std::string_view::npos)
                return false; // the cut line is a record itself
            const std::optional<PressRecord> record
                = modcalc::readRecordLine(std::string_view(read.data() + at, size_t(end - at)));
            return record
                && record->lines
                == 1 + std::count(read.begin() + qsizetype(end) + 1, read.end(), '\n');
        }
    }
    return false;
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
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(m_lockFd, 0) != 0
        || ::pwrite(m_lockFd, pid.constData(), size_t(pid.size()), 0) < 0) {
        // Only the message of a second window would lack the number.
    }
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
    if (m_folderFd >= 0 && ::fsync(m_folderFd) != 0) {
        // The files themselves are synced; a folder that cannot be synced is all the kernel
        // offers here.
    }
}

void Journal::append(const QByteArray &utf8)
{
    appendAfter(QByteArray(), utf8);
}

void Journal::append(const QByteArray &utf8, const PressRecord &record)
{
    if (!isOpen())
        return;
    // A record in the middle of a line would part the line; the lines go alone.
    if (m_lineOpen) {
        append(utf8);
        return;
    }
    PressRecord counted = record;
    counted.lines = int(utf8.count('\n'));
    // The record and its lines in one write: one rotation, one take-back, one line kept in
    // memory or none.
    const std::string line = modcalc::recordLine(counted);
    appendAfter(QByteArray(line.data(), qsizetype(line.size())), utf8);
}

void Journal::appendAfter(const QByteArray &record, const QByteArray &utf8)
{
    if (!isOpen() || (record.isEmpty() && utf8.isEmpty() && m_unwritten.isEmpty()))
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
    if (!write(head, utf8)) {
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
    struct stat info
    {
    };
    // What an earlier failure could not take back goes first.
    if (::fstat(m_fd, &info) == 0 && info.st_size != m_size && ::ftruncate(m_fd, m_size) != 0) {
        stop(errno);
        return false;
    }
    int error = 0;
    if (!writeAll(m_fd, head, utf8, &error)) {
        if (::ftruncate(m_fd, m_size) != 0) {
            // Tried again before the next write.
        }
        stop(error);
        return false;
    }
    m_size += head.size() + utf8.size();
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

// At most unwrittenLimit bytes of whole lines, the newest.
void Journal::keepUnwritten(const QByteArray &utf8)
{
    m_unwritten = utf8;
    if (m_unwritten.size() <= unwrittenLimit)
        return;
    qsizetype cut = m_unwritten.indexOf('\n', m_unwritten.size() - unwrittenLimit - 1);
    cut = cut < 0 ? m_unwritten.size() : cut + 1;
    m_dropped += cut;
    m_unwritten.remove(0, cut);
}

bool Journal::startOver()
{
    if (!isOpen())
        return true;
    // The lines of the session that ends are written first, or they would open the next.
    if (!m_unwritten.isEmpty())
        append({});
    Undo undo {m_size, m_unwritten, m_dropped, m_lineOpen};
    m_undo.reset();
    m_unwritten.clear();
    m_dropped = 0;
    m_lineOpen = false;
    if (m_size > 0) {
        if (!rotate(false)) {
            // The session goes on in log.txt, as it was.
            m_unwritten = undo.unwritten;
            m_dropped = undo.dropped;
            m_lineOpen = undo.lineOpen;
            return false;
        }
        m_undo = std::move(undo);
        return true;
    }
    // Nothing to keep: the new session starts in the same empty file.
    if (::unlinkat(m_folderFd, markerName(0).constData(), 0) == 0)
        syncFolder();
    return true;
}

bool Journal::undoStartOver()
{
    std::optional<Undo> undo;
    undo.swap(m_undo);
    // log.txt is still the empty file startOver() began.
    if (!undo || m_fd < 0 || m_size != 0 || !m_unwritten.isEmpty())
        return false;
    const int count = generationCount(m_folderFd);
    if (count < 1)
        return false;
    // Each generation one number down, the newest over the empty log.txt.
    const auto moveDown = [this](int generation) {
        if (::renameat(m_folderFd, generationName(generation).constData(), m_folderFd,
                generationName(generation - 1).constData())
            != 0)
            return false;
        if (::renameat(m_folderFd, markerName(generation).constData(), m_folderFd,
                markerName(generation - 1).constData())
                != 0
            && errno == ENOENT)
            ::unlinkat(m_folderFd, markerName(generation - 1).constData(), 0);
        return true;
    };
    int moved = 0;
    while (moved < count && moveDown(moved + 1))
        ++moved;
    if (moved == 0)
        return false;
    if (moved < count) {
        // Back as they were, so that no generation is out of its place; log.txt starts again.
        qWarning("modcalc: cannot rename %s (%s); the journal goes on in %s",
            qPrintable(pathOf(QString::fromLatin1(generationName(moved + 1)))),
            qPrintable(errnoText(errno)), qPrintable(filePath()));
        for (int generation = moved - 1; generation >= 0; --generation) {
            ::renameat(m_folderFd, generationName(generation).constData(), m_folderFd,
                generationName(generation + 1).constData());
            if (::renameat(m_folderFd, markerName(generation).constData(), m_folderFd,
                    markerName(generation + 1).constData())
                    != 0
                && errno == ENOENT)
                ::unlinkat(m_folderFd, markerName(generation + 1).constData(), 0);
        }
    }
    if (!reopenFile())
        return false;
    syncFolder();
    if (moved < count)
        return false;
    // What an earlier failure left past m_size is cut off by the next write, as before.
    m_size = undo->size;
    m_unwritten = undo->unwritten;
    m_dropped = undo->dropped;
    m_lineOpen = undo->lineOpen;
    return true;
}

// log.txt becomes log.1.txt, each older generation one number up, and a new log.txt starts;
// continued says whether the new file goes on with the same session (the size bound) or starts
// a new one ("c"). A rename that fails stops the rotation before anything is replaced, and the
// journal goes on in log.txt.
// A new log.txt, opened where the old one was moved away; the syncer follows it.
bool Journal::reopenFile()
{
    const int old = m_fd;
    m_fd = -1;
    if (!openFile()) {
        ::close(old);
        return false;
    }
    if (m_syncer)
        m_syncer->setFile(m_fd);
    ::close(old);
    return true;
}

bool Journal::rotate(bool continued)
{
    ::fdatasync(m_fd);
    int count = generationCount(m_folderFd);
    while (count >= generationLimit) {
        ::unlinkat(m_folderFd, generationName(count).constData(), 0);
        ::unlinkat(m_folderFd, markerName(count).constData(), 0);
        --count;
    }
    ::unlinkat(m_folderFd, markerName(count + 1).constData(), 0); // a stale one
    for (int generation = count; generation >= 0; --generation) {
        const QByteArray from = generationName(generation);
        if (::renameat(m_folderFd, from.constData(), m_folderFd,
                generationName(generation + 1).constData())
            != 0) {
            qWarning("modcalc: cannot rename %s (%s); the journal goes on in %s",
                qPrintable(pathOf(QString::fromLatin1(from))), qPrintable(errnoText(errno)),
                qPrintable(filePath()));
            syncFolder();
            return false;
        }
        if (::renameat(m_folderFd, markerName(generation).constData(), m_folderFd,
                markerName(generation + 1).constData())
                != 0
            && errno == ENOENT) {
            ::unlinkat(m_folderFd, markerName(generation + 1).constData(), 0);
        }
    }
    if (continued) {
        QString why;
        const int mark
            = openRegular(m_folderFd, markerName(0).constData(), O_WRONLY | O_CREAT, &why);
        if (mark < 0)
            qWarning("modcalc: cannot write %s (%s)",
                qPrintable(pathOf(QString::fromLatin1(markerName(0)))), qPrintable(why));
        else
            ::close(mark);
    }
    if (!reopenFile())
        return false;
    prune();
    // The renames reach the disk with the folder.
    syncFolder();
    return true;
}

// The oldest generations go while all files together pass the total bound; the newest stays.
void Journal::prune()
{
    int count = generationCount(m_folderFd);
    qint64 total = m_size;
    for (int generation = 1; generation <= count; ++generation)
        total += std::max<qint64>(0, sizeAt(m_folderFd, generationName(generation)));
    while (count > 1 && total > totalBound()) {
        total -= std::max<qint64>(0, sizeAt(m_folderFd, generationName(count)));
        ::unlinkat(m_folderFd, generationName(count).constData(), 0);
        ::unlinkat(m_folderFd, markerName(count).constData(), 0);
        --count;
    }
}

bool Journal::makeDurable()
{
    if (!isOpen())
        return false;
    if (!m_unwritten.isEmpty())
        append({});
    if (::fdatasync(m_fd) != 0) {
        stop(errno);
        return false;
    }
    return m_state == State::Kept;
}

QString Journal::tail(int maxLines) const
{
    return QString::fromStdString(restore(maxLines).text);
}

SegmentedLog Journal::restore(int maxLines) const
{
    if (maxLines <= 0 || m_fd < 0)
        return {};
    struct stat info
    {
    };
    const qint64 size = ::fstat(m_fd, &info) == 0 ? qint64(info.st_size) : 0;

    // Chunks from the end backwards, until the whole lines read hold the lines wanted, or the
    // file's start or the read limit is reached: maxLineBytes + 1 per line wanted, and as much
    // again as the records among the lines read take (up to recordBytesPerLine per line).
    const qint64 textLimit = qint64(maxLines) * (maxLineBytes + 1);
    const qint64 recordLimit = qint64(maxLines) * recordBytesPerLine;
    QByteArray bytes;
    qint64 start = size;
    qint64 countedFrom = size; // where the whole lines counted so far start
    qint64 shown = 0;
    qint64 recordBytes = 0;
    for (;;) {
        const qint64 limit = std::min(size, textLimit + std::min(recordBytes, recordLimit));
        if (shown >= maxLines || start <= size - limit)
            break;
        const qint64 chunk = std::min<qint64>(256 * 1024, start - (size - limit));
        QByteArray piece(int(chunk), Qt::Uninitialized);
        if (::pread(m_fd, piece.data(), size_t(chunk), start - chunk) != chunk)
            break;
        bytes.prepend(piece);
        start -= chunk;
        // The lines that are whole now: the first line read may be the end of a longer one.
        qint64 from = 0;
        if (start > 0) {
            const qsizetype first = bytes.indexOf('\n');
            from = first < 0 ? countedFrom : std::min(countedFrom, start + first + 1);
        }
        forEachLine(
            std::string_view(bytes.constData() + (from - start), size_t(countedFrom - from)),
            [&](std::string_view line) {
                if (isRecordLine(line))
                    recordBytes += qint64(line.size()) + 1;
                else if (isShownLine(line))
                    ++shown;
            });
        countedFrom = from;
    }

    struct Segment
    {
        std::optional<PressRecord> record;
        std::string lines;
        int count = 0;
    };
    std::vector<Segment> segments;
    qint64 total = 0;
    Segmenter segmenter([&](const PressRecord *record, std::string_view lines, int count) {
        total += count;
        if (!record && !segments.empty() && !segments.back().record) {
            segments.back().lines += lines;
            segments.back().count += count;
            return;
        }
        segments.push_back({record ? std::optional<PressRecord>(*record) : std::nullopt,
            std::string(lines), count});
    });
    forEachLine(
        std::string_view(bytes.constData() + (countedFrom - start), size_t(size - countedFrom)),
        [&](std::string_view line) { segmenter.line(line); });
    segmenter.finish();

    // The last maxLines lines: a stretch cut at its start keeps the lines that remain.
    SegmentedLog log;
    qint64 skip = std::max<qint64>(0, total - maxLines);
    std::string text;
    for (Segment &segment : segments) {
        std::string_view lines = segment.lines;
        if (skip > 0) {
            if (segment.count <= skip) {
                skip -= segment.count;
                continue;
            }
            size_t at = 0;
            for (; skip > 0; --skip)
                at = lines.find('\n', at) + 1;
            lines.remove_prefix(at);
            segment.count = int(std::count(lines.begin(), lines.end(), '\n'));
            if (segment.record)
                segment.record->lines = segment.count;
        }
        text += lines;
        log.segments.push_back({std::move(segment.record), segment.count});
    }
    log.text = std::move(text);
    return log;
}

// The files of the session since the last "c", newest first: log.txt, and each older
// generation it goes on from; *note says what is missing of it.
std::vector<int> Journal::sessionParts(QString *note) const
{
    note->clear();
    std::vector<int> parts;
    if (m_folderFd >= 0) {
        parts.push_back(0);
        while (existsAt(m_folderFd, markerName(parts.back()))) {
            const int older = parts.back() + 1;
            if (!existsAt(m_folderFd, generationName(older))) {
                *note = QStringLiteral(
                    "The start of this session is missing: the journal keeps at most %1 MiB.")
                            .arg(totalBound() / mebibyte);
                break;
            }
            parts.push_back(older);
        }
    }
    if (m_dropped > 0) {
        if (!note->isEmpty())
            *note += QLatin1Char(' ');
        *note += QStringLiteral("%1 bytes of lines are missing: the disk was full.").arg(m_dropped);
    }
    return parts;
}

bool Journal::readSession(const std::vector<int> &parts,
    const std::function<bool(std::string_view bytes)> &consume, QString *why) const
{
    QByteArray chunk(int(mebibyte), Qt::Uninitialized);
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        const QString name = QString::fromLatin1(generationName(*part));
        QString cause;
        const int in = openRegular(m_folderFd, generationName(*part).constData(), O_RDONLY, &cause);
        if (in < 0) {
            *why = pathOf(name) + QLatin1String(": ") + cause;
            return false;
        }
        for (;;) {
            const ssize_t read = ::read(in, chunk.data(), size_t(chunk.size()));
            if (read < 0 && errno == EINTR)
                continue;
            if (read < 0) {
                *why = pathOf(name) + QLatin1String(": ") + errnoText(errno);
                ::close(in);
                return false;
            }
            if (read == 0)
                break;
            if (!consume(std::string_view(chunk.constData(), size_t(read)))) {
                ::close(in);
                return false;
            }
        }
        ::close(in);
    }
    return consume(std::string_view(m_unwritten.constData(), size_t(m_unwritten.size())));
}

bool Journal::saveTo(const QString &path, QString *error, QString *note) const
{
    const std::vector<int> parts = sessionParts(note);
    return writePrivateFile(
        path,
        [&](int out, QString *why) {
            int writeError = 0;
            const bool read = readSession(
                parts,
                [&](std::string_view bytes) {
                    return writeAll(out, bytes.data(), qint64(bytes.size()), &writeError);
                },
                why);
            if (writeError != 0)
                *why = errnoText(writeError);
            return read;
        },
        error);
}

bool Journal::saveDocumentTo(
    const QString &path, const QString &date, QString *error, QString *note) const
{
    const std::vector<int> parts = sessionParts(note);
    return writePrivateFile(
        path,
        [&](int out, QString *why) {
            // The document goes out a mebibyte at a time, as the session's files are read: one
            // press's lines at most are held besides.
            std::string buffer;
            int writeError = 0;
            const auto put = [&](std::string_view text) {
                buffer += text;
                if (buffer.size() >= size_t(mebibyte) && writeError == 0) {
                    if (!writeAll(out, buffer.data(), qint64(buffer.size()), &writeError))
                        return;
                    buffer.clear();
                }
            };
            put(modcalc::sessionDocumentTitle(date.toStdString()));
            Segmenter segmenter([&](const PressRecord *record, std::string_view lines, int) {
                if (!record) {
                    put(lines);
                    return;
                }
                modcalc::SessionPress press = record->press;
                press.lines = std::string(lines);
                put(modcalc::sessionEntryText(press));
            });
            // The lines of the files and of memory as one text: a calculation that did not end
            // its last line goes on in the next file.
            std::string line;
            bool tooLong = false;
            const auto feed = [&](std::string_view bytes) {
                while (!bytes.empty()) {
                    const size_t end = bytes.find('\n');
                    const std::string_view piece = bytes.substr(0, end);
                    if (!tooLong && qint64(line.size() + piece.size()) <= maxRecordBytes)
                        line += piece;
                    else
                        tooLong = true;
                    if (end == std::string_view::npos)
                        return;
                    if (tooLong)
                        segmenter.unreadable();
                    else
                        segmenter.line(line);
                    line.clear();
                    tooLong = false;
                    bytes.remove_prefix(end + 1);
                }
            };
            const bool read = readSession(
                parts,
                [&](std::string_view bytes) {
                    feed(bytes);
                    return writeError == 0;
                },
                why);
            if (!read && writeError == 0)
                return false;
            if (!line.empty() || tooLong) {
                if (tooLong)
                    segmenter.unreadable();
                else
                    segmenter.line(line);
            }
            segmenter.finish();
            if (writeError == 0)
                writeAll(out, buffer.data(), qint64(buffer.size()), &writeError);
            if (writeError != 0) {
                *why = errnoText(writeError);
                return false;
            }
            return true;
        },
        error);
}

bool writePrivateFile(
    const QString &path, const std::function<bool(int fd, QString *error)> &write, QString *error)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QByteArray temporary = native(absolute) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = errnoText(errno);
        return false;
    }
    makePrivate(fd, privateFile);
    bool ok = write(fd, error);
    if (ok && ::fsync(fd) != 0) {
        *error = errnoText(errno);
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        *error = errnoText(errno);
        ok = false;
    }
    if (ok && ::rename(temporary.constData(), native(absolute).constData()) != 0) {
        *error = errnoText(errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        return false;
    }
    const int folder = ::open(
        native(QFileInfo(absolute).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

bool writePrivateFile(const QString &path, const QByteArray &contents, QString *error)
{
    return writePrivateFile(
        path,
        [&contents](int fd, QString *why) {
            int writeError = 0;
            if (writeAll(fd, contents.constData(), contents.size(), &writeError))
                return true;
            *why = errnoText(writeError);
            return false;
        },
        error);
}
