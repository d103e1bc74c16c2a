// SPDX-License-Identifier: GPL-3.0-or-later
// The journal's generations: "c" and the size bound move log.txt aside as log.1.txt, the older
// ones one number up; the undone "c" moves them back down; the oldest go past the total bound.
#include "journalgenerations.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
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
    if (::renameat(folder, generationName(from).constData(), folder, generationName(to).constData())
        != 0)
        return false;
    if (::renameat(folder, markerName(from).constData(), folder, markerName(to).constData()) != 0
        && errno == ENOENT)
        ::unlinkat(folder, markerName(to).constData(), 0);
    return true;
}

void removeGeneration(int folder, int generation)
{
    ::unlinkat(folder, generationName(generation).constData(), 0);
    ::unlinkat(folder, markerName(generation).constData(), 0);
}

} // namespace journalgenerations

using namespace journalgenerations;

bool Journal::startOver()
{
    if (!isOpen())
        return true;
    // The lines of the session that ends are written first, or they would open the next.
    if (!m_unwritten.isEmpty())
        append({});
    Undo undo {m_size, m_dropped, m_lineOpen, !m_unwritten.isEmpty()};
    m_undo.reset();
    if (m_size == 0 && !undo.setApart) {
        // Nothing to keep: the new session starts in the same empty file.
        m_dropped = 0;
        m_lineOpen = false;
        if (::unlinkat(m_folderFd, markerName(0).constData(), 0) == 0)
            syncFolder();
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
    m_dropped = 0;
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
    if (!reopenFile())
        return false;
    syncFolder();
    if (moved < count)
        return false;
    // What an earlier failure left past m_size is cut off by the next write, as before.
    m_size = undo->size;
    m_tail = true;
    m_dropped = undo->dropped;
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
// a new one ("c"). A rename that fails stops the rotation before anything is replaced, and the
// journal goes on in log.txt.
bool Journal::rotate(bool continued)
{
    ::fdatasync(m_fd);
    int count = generationCount(m_folderFd);
    while (count >= generationLimit) {
        removeGeneration(m_folderFd, count);
        --count;
    }
    ::unlinkat(m_folderFd, markerName(count + 1).constData(), 0); // a stale one
    for (int generation = count; generation >= 0; --generation) {
        if (!moveGeneration(m_folderFd, generation, generation + 1)) {
            const int error = errno;
            qWarning("modcalc: cannot rename %s (%s); the journal goes on in %s",
                qPrintable(pathOf(QString::fromLatin1(generationName(generation)))),
                qPrintable(errnoText(error)), qPrintable(filePath()));
            syncFolder();
            return false;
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
