// SPDX-License-Identifier: GPL-3.0-or-later
#include "journalfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <functional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "journal.h"

namespace journalfiles {

FaultHook faultHook = nullptr;

int fault(const char *call)
{
    const int error = faultHook ? faultHook(call) : 0;
    if (error != 0)
        errno = error;
    return error;
}

int renameAt(int folder, const char *from, const char *to)
{
    return fault("renameat") ? -1 : ::renameat(folder, from, folder, to);
}

int unlinkAt(int folder, const char *name)
{
    return fault("unlinkat") ? -1 : ::unlinkat(folder, name, 0);
}

int truncateFile(int fd, qint64 size)
{
    return fault("ftruncate") ? -1 : ::ftruncate(fd, off_t(size));
}

int syncData(int fd)
{
    return fault("fdatasync") ? -1 : ::fdatasync(fd);
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

void makePrivate(int fd, mode_t mode)
{
    struct stat info
    {
    };
    // Another owner's file keeps its mode: the open already succeeded, and permissions are
    // theirs to set.
    if (::fstat(fd, &info) == 0 && (info.st_mode & 07777) != mode)
        ::fchmod(fd, mode);
}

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
    if (size > 0 && fault("write")) {
        *error = errno;
        return false;
    }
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

bool writeAll(int fd, const QByteArray &head, const QByteArray &body, int *error)
{
    iovec pieces[2] = {{const_cast<char *>(head.constData()), size_t(head.size())},
        {const_cast<char *>(body.constData()), size_t(body.size())}};
    iovec *next = pieces;
    int count = 2;
    if (fault("write")) {
        *error = errno;
        return false;
    }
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

int openRegular(int folder, const char *name, int flags, QString *why, bool *created)
{
    const int always = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = fault("openat") ? -1 : ::openat(folder, name, (flags & ~O_CREAT) | always);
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

} // namespace journalfiles

using namespace journalfiles;

namespace {

// A save's temporary file: the document's name, this mark and six characters of mkostemp's.
constexpr char temporaryMark[] = ".modcalc-";
constexpr int temporaryRandom = 6;

bool isTemporaryOf(const QByteArray &entry, const QByteArray &name)
{
    const QByteArray prefix = name + temporaryMark;
    if (entry.size() != prefix.size() + temporaryRandom || !entry.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < entry.size(); ++i) {
        const char c = entry.at(i);
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Removes the temporary files that saves to the file name in the folder left behind when they
// were killed. A save in progress holds a lock on its own, which keeps it: only a file of the
// user's own that no process locks goes.
void removeLeftTemporaries(const QString &folder, const QByteArray &name)
{
    const int folderFd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return;
    DIR *entries = ::fdopendir(folderFd);
    if (!entries) {
        ::close(folderFd);
        return;
    }
    while (const dirent *entry = ::readdir(entries)) {
        const QByteArray entryName(entry->d_name);
        if (!isTemporaryOf(entryName, name))
            continue;
        const int fd = ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info
        {
        };
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folderFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(entries);
}

} // namespace

bool writePrivateFile(
    const QString &path, const std::function<bool(int fd, QString *error)> &write, QString *error)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QByteArray name = native(QFileInfo(absolute).fileName());
    removeLeftTemporaries(QFileInfo(absolute).absolutePath(), name);
    QByteArray temporary = native(absolute) + temporaryMark + QByteArray(temporaryRandom, 'X');
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = errnoText(errno);
        return false;
    }
    // Held until the process ends or the file is renamed: a later save leaves it alone meanwhile.
    ::flock(fd, LOCK_EX);
    makePrivate(fd, privateFile);
    bool ok = write(fd, error);
    if (ok && ::fsync(fd) != 0) {
        *error = QStringLiteral("cannot sync it to the disk (%1)").arg(errnoText(errno));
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
    // The rename reaches the disk with the folder. A folder that cannot be opened for reading
    // (write and search permission only) or a file system with no sync for folders (EINVAL)
    // leaves nothing more to do; a sync that fails otherwise fails the save: the document is in
    // place, whole, but a power cut may bring back what the path held before, and a save is
    // only reported done once it is on the disk. The old contents are gone by now, so the new
    // file stays.
    const int folder = ::open(
        native(QFileInfo(absolute).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return true;
    const int synced = ::fsync(folder) == 0 ? 0 : errno;
    ::close(folder);
    if (synced != 0 && synced != EINVAL) {
        *error = QStringLiteral("it is written, but its folder cannot be synced to the disk (%1): "
                                "it may not survive a power cut")
                     .arg(errnoText(synced));
        return false;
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
