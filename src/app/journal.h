// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The journal: every line the program writes to the log, appended to a plain UTF-8 file in the
// state folder ($XDG_STATE_HOME/modcalc/log.txt), so that a session survives a restart, a crash
// or a power cut.
//  - append() writes a calculation's lines with one write(2) when the calculation ends, so a
//    killed process loses none of them; a worker thread makes them durable (fdatasync) within
//    about a second, off the press's path.
//  - startOver() ("c") keeps the previous file as log.1.txt, one generation; a file that passes
//    the size bound is moved there the same way, and the marker log.txt.continues records that
//    the new file goes on where log.1.txt stopped, so that save() writes the whole session.
//  - A lock file (log.lock) keeps a second window from writing into the same journal.
//  - Any failure (no folder, no permission, a full disk, the lock held) prints one line on
//    stderr and turns the journal off for the session; the calculator goes on without it.

#include <QByteArray>
#include <QString>

#include <memory>

class QLockFile;

class Journal
{
public:
    // $XDG_STATE_HOME/modcalc, or ~/.local/state/modcalc when XDG_STATE_HOME is unset or empty.
    static QString defaultFolder();
    // 64 MiB, or the number of bytes in MODCALC_JOURNAL_MAX_BYTES (tests make it small).
    static qint64 defaultSizeBound();

    explicit Journal(
        const QString &folder = defaultFolder(), qint64 sizeBound = defaultSizeBound());
    ~Journal(); // makes the journal durable and releases the lock
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    // Creates the folder, takes the lock and opens log.txt for appending; on failure says why on
    // stderr and returns false. A file that does not end with a line break gets one, so that
    // the next calculation starts on a line of its own, as it does in the log.
    bool open();
    bool isOpen() const;
    QString folder() const { return m_folder; }
    QString filePath() const;

    // The last lines of log.txt, at most maxLines, each followed by "\n": read from the end of
    // the file (never more than a few megabytes of it), leaving out any line that is not UTF-8
    // text (invalid bytes, control characters, the zeros a crash can leave).
    QString tail(int maxLines) const;

    // Appends the text at once; it is durable within about a second.
    void append(const QByteArray &utf8);
    // Keeps log.txt as log.1.txt and starts an empty log.txt.
    void startOver();
    // Writes everything out to the disk now (quit, close, SIGTERM).
    bool makeDurable();
    // Writes the journal since the last startOver() to path, whole or not at all.
    bool saveTo(const QString &path, QString *error) const;

private:
    class Syncer;

    bool fail(const QString &what, const QString &why);
    bool openFile();
    bool write(const QByteArray &utf8);
    void closeFile();
    bool rotate(bool continued);
    QString pathOf(const char *name) const;

    QString m_folder;
    qint64 m_sizeBound;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<Syncer> m_syncer;
    int m_fd = -1;
    qint64 m_size = 0;
};
