// SPDX-License-Identifier: GPL-3.0-or-later
// The journal's generations: "c" and the size bound move log.txt aside as log.1.txt, the older
// ones one number up; the undone "c" moves them back down; the oldest go past the total bound.
#include "journalgenerations.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "journal.h"
#include "journalfiles.h"
#include "journalsyncer.h"

using namespace journalfiles;

namespace journalgenerations {

QByteArray generationName(int generation)
{
    return generation == 0 ? QByteArray("log.txt")
                           : "log." + QByteArray::number(generation) + ".txt";
}

QByteArray markerName(int generation)
{
    return generationName(generation) + ".continues";
}

int generationCount(int folder)
{
    int count = 0;
    while (existsAt(folder, generationName(count + 1)))
        ++count;
    return count;
}

bool moveGeneration(int folder, int from, int to)
{
    if (renameAt(folder, generationName(from).constData(), generationName(to).constData()) != 0)
        return false;
    if (renameAt(folder, markerName(from).constData(), markerName(to).constData()) != 0
        && errno == ENOENT)
        unlinkAt(folder, markerName(to).constData());
    return true;
}

void removeGeneration(int folder, int generation)
{
    unlinkAt(folder, generationName(generation).constData());
    unlinkAt(folder, markerName(generation).constData());
}

bool startsWithContinues(int fd)
{
    char first[sizeof continuesLine] = {};
    return ::pread(fd, first, size_t(continuesBytes), 0) == ssize_t(continuesBytes)
        && std::memcmp(first, continuesLine, size_t(continuesBytes)) == 0;
}

namespace {

// The bytes of the generation that count towards the bounds: its lines, not continuesLine.
qint64 linesSizeAt(int folder, int generation)
{
    const int fd = ::openat(folder, generationName(generation).constData(),
        O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return 0;
    struct stat info
    {
    };
    qint64 size = ::fstat(fd, &info) == 0 ? qint64(info.st_size) : 0;
    if (size >= continuesBytes && startsWithContinues(fd))
        size -= continuesBytes;
    ::close(fd);
    return size;
}

} // namespace

bool continuesAt(int folder, int generation)
{
    if (existsAt(folder, markerName(generation)))
        return true;
    const int fd = ::openat(folder, generationName(generation).constData(),
        O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    const bool continues = startsWithContinues(fd);
    ::close(fd);
    return continues;
}

int gapAt(int folder)
{
    int missing = 1;
    while (missing <= Journal::generationLimit + 1 && existsAt(folder, generationName(missing)))
        ++missing;
    return missing <= Journal::generationLimit && existsAt(folder, generationName(missing + 1))
        ? missing
        : 0;
}

bool closeGap(int folder, int gap)
{
    for (int to = gap; existsAt(folder, generationName(to + 1)); ++to) {
        if (!moveGeneration(folder, to + 1, to))
            return false;
    }
    return true;
}

} // namespace journalgenerations

using namespace journalgenerations;

bool Journal::startOver()
{
    if (!isOpen())
        return true;
    // The lines of the session that ends are written first, or they would open the next.
    if (!m_unwritten.isEmpty() || !m_endOfCut.isEmpty())
        append({});
    Undo undo {m_size, m_dropped, m_droppedPresses, m_lineOpen, !m_unwritten.isEmpty()};
    m_undo.reset();
    // An empty log.txt that goes on from an older file (an older journal's marker) holds the
    // chain of the session: it moves like any other, and the undo brings it back.
    if (m_size == 0 && !undo.setApart && !existsAt(m_folderFd, markerName(0))) {
        // Nothing to keep: the new session starts in the same empty file.
        m_dropped = 0;
        m_droppedPresses = 0;
        m_lineOpen = false;
        return true;
    }
    // Lines still held belong to the session that ends, even when its file is empty: they wait
    // for room at the end of that file, whatever number it has by then.
    int held = -1;
    if (undo.setApart) {
        held = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
        if (held < 0) {
            qWarning("modcalc: cannot keep %s open (%s); the journal goes on in it",
                qPrintable(filePath()), qPrintable(errnoText(errno)));
            return false;
        }
    }
    if (!rotate(false)) {
        // The session goes on in log.txt, as it was.
        if (held >= 0)
            ::close(held);
        return false;
    }
    if (held >= 0) {
        m_setApart.push_back({held, undo.size, m_unwritten});
        m_unwritten.clear();
    }
    // A cut-off line the full disk left unended stays with its file: the new one starts clean.
    m_endOfCut.clear();
    m_dropped = 0;
    m_droppedPresses = 0;
    m_lineOpen = false;
    m_undo = undo;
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
    int moved = 0;
    while (moved < count && moveGeneration(m_folderFd, moved + 1, moved))
        ++moved;
    if (moved == 0)
        return false;
    if (moved < count) {
        // Back as they were, so that no generation is out of its place; log.txt starts again.
        const int error = errno;
        qWarning("modcalc: cannot rename %s (%s); the journal goes on in %s",
            qPrintable(pathOf(QString::fromLatin1(generationName(moved + 1)))),
            qPrintable(errnoText(error)), qPrintable(filePath()));
        for (int generation = moved - 1; generation >= 0; --generation)
            moveGeneration(m_folderFd, generation, generation + 1);
    }
    const bool reopened = reopenFile();
    syncFolder();
    if (moved < count)
        return false;
    // The files are back as they were before the "c": so is the session, though the journal
    // cannot go on writing it (it is off and says why).
    if (!reopened) {
        m_dropped = undo->dropped;
        m_droppedPresses = undo->droppedPresses;
        return true;
    }
    // What an earlier failure left past m_size is cut off by the next write, as before.
    m_size = undo->size;
    m_tail = true;
    m_dropped = undo->dropped;
    m_droppedPresses = undo->droppedPresses;
    m_lineOpen = undo->lineOpen;
    // Nothing was written since the "c", so the lines it set apart are still the newest held:
    // they wait for log.txt again.
    if (undo->setApart && !m_setApart.empty()) {
        ::close(m_setApart.back().fd);
        m_unwritten = std::move(m_setApart.back().lines);
        m_setApart.pop_back();
    }
    return true;
}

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

// log.txt becomes log.1.txt, each older generation one number up, and a new log.txt starts;
// continued says whether the new file goes on with the same session (the size bound) or starts
// a new one ("c"). The steps are ordered so that a start finds every state between them whole
// (repairGenerations()): the new log.txt is made first, beside the others, then the generations
// move up from the oldest, log.txt last, and the new file takes its name. A rename that fails
// takes back the renames before it, and the journal goes on in log.txt. True once log.txt has
// moved, even when the new one cannot be opened (the journal is then off and says so).
bool Journal::rotate(bool continued)
{
    syncData(m_fd);
    int count = generationCount(m_folderFd);
    while (count >= generationLimit) {
        removeGeneration(m_folderFd, count);
        --count;
    }
    unlinkAt(m_folderFd, markerName(count + 1).constData()); // a stale one
    const auto refuse = [this](const QByteArray &name, int error) {
        qWarning("modcalc: cannot rename %s (%s); the journal goes on in %s",
            qPrintable(pathOf(QString::fromLatin1(name))), qPrintable(errnoText(error)),
            qPrintable(filePath()));
        // Without log.txt (its way back failed too) the next file is what a start makes it.
        if (existsAt(m_folderFd, generationName(0)))
            unlinkAt(m_folderFd, nextName);
        syncFolder();
        return false;
    };

    // The next log.txt, whole and on the disk before anything moves.
    unlinkAt(m_folderFd, nextName);
    QString why;
    const int next = openRegular(m_folderFd, nextName, O_WRONLY | O_CREAT, &why);
    if (next < 0) {
        qWarning("modcalc: cannot create %s (%s); the journal goes on in %s",
            qPrintable(pathOf(QString::fromLatin1(nextName))), qPrintable(why),
            qPrintable(filePath()));
        return false;
    }
    int error = 0;
    const bool made = !continued
        || (writeAll(next, continuesLine, qint64(sizeof continuesLine - 1), &error)
            && (syncData(next) == 0 || (error = errno, false)));
    ::close(next);
    if (!made) {
        qWarning("modcalc: cannot write %s (%s); the journal goes on in %s",
            qPrintable(pathOf(QString::fromLatin1(nextName))), qPrintable(errnoText(error)),
            qPrintable(filePath()));
        unlinkAt(m_folderFd, nextName);
        return false;
    }

    for (int generation = count; generation >= 0; --generation) {
        if (!moveGeneration(m_folderFd, generation, generation + 1)) {
            error = errno;
            // The generations moved so far go one number down again.
            closeGap(m_folderFd, generation + 1);
            return refuse(generationName(generation), error);
        }
    }
    if (renameAt(m_folderFd, nextName, "log.txt") != 0) {
        error = errno;
        if (moveGeneration(m_folderFd, 1, 0))
            closeGap(m_folderFd, 1);
        return refuse(nextName, error);
    }
    if (reopenFile())
        prune();
    // The renames reach the disk with the folder.
    syncFolder();
    return true;
}

// A rotation or an undo that a kill or a power cut interrupted: the next log.txt made while
// log.txt is still there is a rotation not begun (it goes, and the generations it moved go back
// down); made after log.txt moved, one all but done (it becomes log.txt). A gap in the numbers
// closes downwards, which takes a rotation back and completes an undo. Each state between the
// steps of either reads back whole this way, and so does each state of this repair.
void Journal::repairGenerations()
{
    bool changed = false;
    if (existsAt(m_folderFd, nextName)) {
        if (existsAt(m_folderFd, generationName(0)))
            unlinkAt(m_folderFd, nextName);
        else
            renameAt(m_folderFd, nextName, "log.txt");
        changed = true;
    }
    for (int round = 0; round < generationLimit; ++round) {
        const int gap = gapAt(m_folderFd);
        if (gap == 0)
            break;
        changed = true;
        if (!closeGap(m_folderFd, gap)) {
            qWarning("modcalc: cannot rename the generations in %s (%s)", qPrintable(m_folder),
                qPrintable(errnoText(errno)));
            break;
        }
    }
    if (changed)
        syncFolder();
}

// The oldest generations go while all files together pass the total bound; the newest stays.
void Journal::prune()
{
    int count = generationCount(m_folderFd);
    qint64 total = m_size - m_head;
    for (int generation = 1; generation <= count; ++generation)
        total += linesSizeAt(m_folderFd, generation);
    while (count > 1 && total > totalBound()) {
        total -= linesSizeAt(m_folderFd, count);
        removeGeneration(m_folderFd, count);
        --count;
    }
}

// The files of the session since the last "c", newest first: log.txt, and each older
// generation it goes on from; *note says what is missing of it.
std::vector<int> Journal::sessionParts(QString *note) const
{
    note->clear();
    std::vector<int> parts;
    if (m_folderFd >= 0) {
        parts.push_back(0);
        while (continuesAt(m_folderFd, parts.back())) {
            const int older = parts.back() + 1;
            if (!existsAt(m_folderFd, generationName(older))) {
                const qint64 bound = totalBound();
                *note = QStringLiteral("The start of this session is missing: the journal keeps "
                                       "at most %1.")
                            .arg(bound % mebibyte == 0
                                    ? QStringLiteral("%1 MiB").arg(bound / mebibyte)
                                    : QStringLiteral("%1 bytes").arg(bound));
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
