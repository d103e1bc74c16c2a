// SPDX-License-Identifier: GPL-3.0-or-later
// The journal read back: its last lines cut into presses for the window (restore), the session's
// files for the saved document, and the press a cut-off last line belongs to. Every record line
// is read here.
#include "journal.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "journalfiles.h"
#include "journalgenerations.h"
#include "logreader.h"

using namespace journalfiles;
using namespace journalgenerations;
using modcalc::forEachLine;
using modcalc::isRecordLine;
using modcalc::isShownLine;
using modcalc::LogSegmenter;
using modcalc::maxRecordBytes;

namespace {

// How far back open() looks for the record of a press its last line may be cut from.
constexpr qint64 tornScanBytes = 16 * mebibyte;
// What restore() reads of record lines, per line asked for, besides the lines themselves.
constexpr qint64 recordBytesPerLine = 1024;

// Whether the file's last line, which has no line break, is the last line of a press: its record
// is the last one in the file and counts that line. Only the last tornScanBytes of the file's
// size bytes are looked at.
bool endsInsideAPress(int fd, qint64 size)
{
    const qint64 limit = std::min(size, tornScanBytes);
    const qint64 base = size - limit; // where bytes starts in the file
    QByteArray bytes(int(limit), Qt::Uninitialized);
    char *const data = bytes.data();
    const std::string_view read(data, size_t(limit));
    qint64 start = size;
    while (start > base) {
        const qint64 chunk = std::min<qint64>(256 * 1024, start - base);
        if (::pread(fd, data + (start - chunk - base), size_t(chunk), start - chunk) != chunk)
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
            const std::optional<modcalc::PressRecord> record
                = modcalc::readRecordLine(std::string_view(read.data() + at, size_t(end - at)));
            return record
                && record->lineCount
                == 1 + std::count(read.begin() + qsizetype(end) + 1, read.end(), '\n');
        }
    }
    return false;
}

} // namespace

QByteArray Journal::endOfCutLine() const
{
    // A press whose last line was cut short would look whole once the line is ended: a line
    // that is no record after it tells every reader that the press is torn.
    return endsInsideAPress(m_fd, m_size)
        ? "\n" + QByteArray(modcalc::cutShortLine.data(), qsizetype(modcalc::cutShortLine.size()))
            + "\n"
        : QByteArray("\n");
}

modcalc::SegmentedLog Journal::restore(int maxLines) const
{
    if (maxLines <= 0 || m_fd < 0)
        return {};
    // The session's files, newest first, read as one text from its end backwards: log.txt, then
    // each older generation it goes on from, opened once the reading reaches it.
    QString ignored;
    const std::vector<int> parts = sessionParts(&ignored);
    size_t part = 0;
    int fd = m_fd;
    struct stat info
    {
    };
    qint64 left = ::fstat(m_fd, &info) == 0 ? qint64(info.st_size) : 0; // unread bytes of fd
    const auto closePart = [&] {
        if (fd != m_fd)
            ::close(fd);
        fd = -1;
    };
    // Whether nothing of the session comes before what is read: its oldest file is read whole.
    const auto atStart = [&] { return left == 0 && part + 1 >= parts.size(); };

    // Chunks from the end backwards, until the whole lines read hold the lines wanted, or the
    // session's start or the read limit is reached: maxLineBytes + 1 per line wanted, and as much
    // again as the records among the lines read take (up to recordBytesPerLine per line).
    const qint64 textLimit = qint64(maxLines) * (maxLineBytes + 1);
    const qint64 recordLimit = qint64(maxLines) * recordBytesPerLine;
    QByteArray bytes; // the session's last bytes
    qint64 counted = 0; // the bytes at the end of bytes whose whole lines are counted
    qint64 shown = 0;
    qint64 recordBytes = 0;
    // Counts the lines that are whole now: the first line read may be the end of a longer one.
    const auto countWholeLines = [&](bool fromStart) {
        const qint64 uncounted = bytes.size() - counted;
        qint64 from = 0;
        if (!fromStart) {
            const qsizetype first = bytes.indexOf('\n');
            from = first < 0 ? uncounted : std::min(uncounted, qint64(first) + 1);
        }
        forEachLine(std::string_view(bytes.constData() + from, size_t(uncounted - from)),
            [&](std::string_view line) {
                if (isRecordLine(line))
                    recordBytes += qint64(line.size()) + 1;
                else if (isShownLine(line))
                    ++shown;
            });
        counted = bytes.size() - from;
    };
    for (;;) {
        const qint64 limit = textLimit + std::min(recordBytes, recordLimit);
        if (shown >= maxLines || bytes.size() >= limit)
            break;
        if (left == 0) {
            closePart();
            if (++part >= parts.size()) {
                countWholeLines(true); // after an empty oldest file
                break;
            }
            QString why;
            fd = openRegular(m_folderFd, generationName(parts[part]).constData(), O_RDONLY, &why);
            // A generation that cannot be read is where the session starts for the window.
            if (fd < 0 || ::fstat(fd, &info) != 0) {
                closePart();
                countWholeLines(true);
                break;
            }
            left = info.st_size;
            continue;
        }
        const qint64 chunk = std::min({qint64(256 * 1024), left, limit - qint64(bytes.size())});
        QByteArray piece(int(chunk), Qt::Uninitialized);
        if (::pread(fd, piece.data(), size_t(chunk), left - chunk) != chunk)
            break;
        bytes.prepend(piece);
        left -= chunk;
        countWholeLines(atStart());
    }
    closePart();

    return modcalc::readLog(
        std::string_view(bytes.constData() + (bytes.size() - counted), size_t(counted)), maxLines);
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
            modcalc::SessionDocumentWriter writer(date.toStdString());
            put(writer.title());
            LogSegmenter segmenter(
                [&](const modcalc::PressRecord *record, std::string_view lines, int) {
                    put(writer.part(modcalc::documentEntry(record, lines)));
                },
                [&](const modcalc::LocalTime &started) {
                    put(writer.part(modcalc::SessionRestart {started}));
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
