// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal.h"

#include <QDir>
#include <QLockFile>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 mebibyte = 1024 * 1024;
// How much of the file's end tail() reads at most: far more than the log's 20,000 lines take,
// little enough to be read at once whatever the file's size.
constexpr qint64 tailReadLimit = 8 * mebibyte;

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The folder and its missing parents, as XDG asks: readable by the owner only.
int makeFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(QDir::cleanPath(path));
    struct stat info
    {
    };
    if (::stat(native.constData(), &info) == 0)
        return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash > 0) {
        if (const int error = makeFolder(path.left(slash)))
            return error;
    }
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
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

// Whether a line is text the log can show: UTF-8 (no overlong forms, no surrogates, nothing
// past U+10FFFF) without control characters other than the tab.
bool isTextLine(std::string_view line)
{
    size_t i = 0;
    while (i < line.size()) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if (byte < 0x80) {
            if ((byte < 0x20 && byte != '\t') || byte == 0x7f)
                return false;
            ++i;
            continue;
        }
        int extra = 0;
        char32_t code = 0;
        char32_t least = 0;
        if ((byte & 0xe0) == 0xc0) {
            extra = 1, code = byte & 0x1f, least = 0x80;
        } else if ((byte & 0xf0) == 0xe0) {
            extra = 2, code = byte & 0x0f, least = 0x800;
        } else if ((byte & 0xf8) == 0xf0) {
            extra = 3, code = byte & 0x07, least = 0x10000;
        } else {
            return false;
        }
        if (i + size_t(extra) >= line.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(line[i + size_t(k)]);
            if ((next & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3f);
        }
        if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)
            || (code >= 0x80 && code < 0xa0))
            return false;
        i += size_t(extra) + 1;
    }
    return true;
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
    return ok && bytes > 0 ? bytes : 64 * mebibyte;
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
}

QString Journal::pathOf(const char *name) const
{
    return m_folder + QLatin1Char('/') + QLatin1String(name);
}

QString Journal::filePath() const
{
    return pathOf("log.txt");
}

bool Journal::isOpen() const
{
    return m_fd >= 0;
}

bool Journal::fail(const QString &what, const QString &why)
{
    qWarning("modcalc: %s (%s); this window keeps no journal", qPrintable(what), qPrintable(why));
    m_syncer.reset();
    closeFile();
    m_lock.reset();
    return false;
}

bool Journal::open()
{
    if (isOpen())
        return true;
    if (const int error = makeFolder(m_folder))
        return fail(QLatin1String("cannot create the folder ") + m_folder, errnoText(error));

    m_lock = std::make_unique<QLockFile>(pathOf("log.lock"));
    // A lock is stale only when its process has gone, however long a session lasts.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        qint64 pid = 0;
        QString host;
        QString application;
        if (m_lock->error() == QLockFile::LockFailedError
            && m_lock->getLockInfo(&pid, &host, &application))
            return fail(filePath() + QLatin1String(" is in use by another modcalc"),
                QLatin1String("process ") + QString::number(pid));
        return fail(QLatin1String("cannot lock ") + pathOf("log.lock"),
            m_lock->error() == QLockFile::PermissionError ? errnoText(EACCES)
                                                          : QStringLiteral("unknown error"));
    }
    if (!openFile())
        return false;

    // Written here rather than by append(), which would move a file past the bound aside
    // before tail() has read it.
    char last = '\n';
    if (m_size > 0 && ::pread(m_fd, &last, 1, m_size - 1) == 1 && last != '\n' && !write("\n"))
        return false;
    m_syncer = std::make_unique<Syncer>();
    m_syncer->setFile(m_fd);
    return true;
}

bool Journal::openFile()
{
    const QByteArray path = QFile::encodeName(filePath());
    m_fd = ::open(path.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return fail(QLatin1String("cannot open ") + filePath(), errnoText(errno));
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

void Journal::append(const QByteArray &utf8)
{
    if (!isOpen() || utf8.isEmpty())
        return;
    if (m_syncer) {
        if (const int error = m_syncer->takeError()) {
            fail(QLatin1String("cannot write ") + filePath(), errnoText(error));
            return;
        }
    }
    if (!write(utf8))
        return;
    if (m_syncer)
        m_syncer->markDirty();
    if (m_size > m_sizeBound)
        rotate(true);
}

bool Journal::write(const QByteArray &utf8)
{
    int error = 0;
    if (!writeAll(m_fd, utf8.constData(), utf8.size(), &error)) {
        // A line cut off by a full disk would show half a calculation: take it back out.
        if (::ftruncate(m_fd, m_size) != 0) {
            // Nothing more to do: the journal goes off below, and tail() leaves torn lines out.
        }
        return fail(QLatin1String("cannot write ") + filePath(), errnoText(error));
    }
    m_size += utf8.size();
    return true;
}

void Journal::startOver()
{
    if (isOpen())
        rotate(false);
}

// log.txt becomes log.1.txt (replacing it) and a new log.txt starts; continued says whether the
// new file goes on with the same session (the size bound) or starts a new one ("c").
bool Journal::rotate(bool continued)
{
    ::fdatasync(m_fd);
    const QByteArray from = QFile::encodeName(filePath());
    const QByteArray to = QFile::encodeName(pathOf("log.1.txt"));
    if (::rename(from.constData(), to.constData()) != 0)
        return fail(QLatin1String("cannot rename ") + filePath(), errnoText(errno));
    const QString marker = pathOf("log.txt.continues");
    if (continued) {
        QFile mark(marker);
        if (!mark.open(QIODevice::WriteOnly))
            return fail(QLatin1String("cannot write ") + marker, mark.errorString());
    } else if (QFile mark(marker); mark.exists() && !mark.remove()) {
        return fail(QLatin1String("cannot remove ") + marker, mark.errorString());
    }
    const int old = m_fd;
    m_fd = -1;
    if (!openFile()) {
        ::close(old);
        return false;
    }
    if (m_syncer)
        m_syncer->setFile(m_fd);
    ::close(old);
    // The renames reach the disk with the folder.
    const int folder = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

bool Journal::makeDurable()
{
    if (!isOpen())
        return false;
    if (::fdatasync(m_fd) != 0)
        return fail(QLatin1String("cannot write ") + filePath(), errnoText(errno));
    return true;
}

QString Journal::tail(int maxLines) const
{
    if (maxLines <= 0)
        return {};
    const int fd = ::open(QFile::encodeName(filePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat info
    {
    };
    const qint64 size = ::fstat(fd, &info) == 0 ? qint64(info.st_size) : 0;

    // Chunks from the end backwards, until they hold more line breaks than lines wanted (the
    // first line may be cut), the file's start or the read limit.
    const qint64 limit = std::min(size, tailReadLimit);
    QByteArray bytes;
    qint64 start = size;
    qint64 breaks = 0;
    while (start > size - limit && breaks <= maxLines) {
        const qint64 chunk = std::min<qint64>(256 * 1024, start - (size - limit));
        QByteArray piece(int(chunk), Qt::Uninitialized);
        if (::pread(fd, piece.data(), size_t(chunk), start - chunk) != chunk)
            break;
        breaks += piece.count('\n');
        bytes.prepend(piece);
        start -= chunk;
    }
    ::close(fd);

    std::string_view text(bytes.constData(), size_t(bytes.size()));
    if (start > 0) {
        // The first line read may be the end of a longer one.
        const size_t first = text.find('\n');
        text = first == std::string_view::npos ? std::string_view() : text.substr(first + 1);
    }
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (isTextLine(line))
            lines.push_back(line);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    const size_t from = lines.size() > size_t(maxLines) ? lines.size() - size_t(maxLines) : 0;
    QByteArray kept;
    for (size_t i = from; i < lines.size(); ++i) {
        kept.append(lines[i].data(), qsizetype(lines[i].size()));
        kept.append('\n');
    }
    return QString::fromUtf8(kept);
}

bool Journal::saveTo(const QString &path, QString *error) const
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        *error = out.errorString();
        return false;
    }
    QStringList parts;
    if (QFile::exists(pathOf("log.txt.continues")))
        parts << pathOf("log.1.txt");
    parts << filePath();
    for (const QString &part : parts) {
        QFile in(part);
        if (!in.exists())
            continue;
        if (!in.open(QIODevice::ReadOnly)) {
            *error = in.errorString();
            out.cancelWriting();
            return false;
        }
        while (!in.atEnd()) {
            const QByteArray chunk = in.read(mebibyte);
            if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
                *error = in.errorString();
                out.cancelWriting();
                return false;
            }
            if (out.write(chunk) != chunk.size())
                break; // commit() reports the write error
        }
    }
    if (!out.commit()) {
        *error = out.errorString();
        return false;
    }
    return true;
}
