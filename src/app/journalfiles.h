// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The journal's files through POSIX calls: private modes whatever the umask, the state folder,
// whole writes, and opening a file in the folder only when it is a regular one. For the journal's
// own sources; writePrivateFile() (journal.h) is the part the rest of the program uses.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <sys/types.h>

namespace journalfiles {

constexpr qint64 mebibyte = 1024 * 1024;
constexpr mode_t privateFile = 0600;
constexpr mode_t privateFolder = 0700;

QString errnoText(int error);
QByteArray native(const QString &path);

// Owner only, whatever the umask made of the mode it was created with (or what an older
// version left).
void makePrivate(int fd, mode_t mode);
// The folder and its missing parents, as XDG asks: readable by the owner only. Returns 0 or the
// error.
int makeFolder(const QString &path);

// The bytes whole, however many writes that takes; false with *error set when one fails.
bool writeAll(int fd, const char *data, qint64 size, int *error);
// head, then body, in one writev(2) as far as the kernel takes them, without copying them into
// one buffer first (a capped trace is some 10 MB).
bool writeAll(int fd, const QByteArray &head, const QByteArray &body, int *error);

// Opens name in the folder without following a symbolic link, and only if it is a regular file
// (a FIFO or a device would block or swallow the journal). Returns the descriptor, or -1 with
// *why set; *created says whether it made the file (which the folder's sync then has to keep).
int openRegular(int folder, const char *name, int flags, QString *why, bool *created = nullptr);

// The calls that change the journal's files, each through fault() first: renameat(2) and
// unlinkat(2) in the folder, ftruncate(2), fdatasync(2). They return what the call returns, errno
// set.
int renameAt(int folder, const char *from, const char *to);
int unlinkAt(int folder, const char *name);
int truncateFile(int fd, qint64 size);
int syncData(int fd);
// A seam for the tests: called with the call's name ("renameat", "unlinkat", "openat",
// "write", "ftruncate", "fdatasync") before each of the calls above, before each write and
// before openRegular() opens; an errno it returns makes the call fail with it, not made. A test
// may also end the process there, as a kill would. Null in the program.
using FaultHook = int (*)(const char *call);
extern FaultHook faultHook;
// 0, or the errno the hook makes the call fail with (errno is then set to it).
int fault(const char *call);

// The size of name in the folder, the link itself for a symbolic link; -1 when there is none.
qint64 sizeAt(int folder, const QByteArray &name);
bool existsAt(int folder, const QByteArray &name);

} // namespace journalfiles
