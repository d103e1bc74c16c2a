// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The journal: every line the program writes to the log, appended to a plain UTF-8 file in the
// state folder ($XDG_STATE_HOME/modcalc/log.txt), so that a session survives a restart, a crash
// or a power cut. Plain Qt Core and POSIX, no widgets.
//  - append() writes a calculation's lines with one write(2) when the calculation ends, so a
//    killed process loses none of them; a worker thread makes them durable (fdatasync) within
//    about a second, off the press's path.
//  - Generations: startOver() ("c") moves a journal that holds anything (lines in the file, or
//    lines a full disk holds in memory) to log.1.txt, the older ones one number up (log.2.txt,
//    log.3.txt, ...), and starts an empty log.txt; an empty journal is never moved, so no "c"
//    replaces a kept generation. A file that passes the size bound moves the same way, and the
//    new log.txt starts with a line "␞continues" that says that it goes on where the next older
//    file stopped (older journals have a marker file, log.K.txt.continues, instead), so that
//    saveDocumentTo() writes the whole session and restore() shows its end. The oldest
//    generations go once all files together pass totalBound() (the newest generation always
//    stays) or there are generationLimit of them. A rotation or its undo cut short by a kill,
//    a power cut or a rename that fails reads back whole: see rotate() and repairGenerations().
//  - Checks: every press's record ends with the CRC-32C of the record and its lines
//    (pressrecord.h); a press that does not match it reads back as text.
//  - A lock the kernel releases: flock on log.lock, held through its descriptor, so that it
//    dies with the process however the process ends (q, SIGKILL, a power cut, PID 1 of a
//    container), and no process ID has to be believed.
//  - Private files: the folder is 0700, every file 0600, whatever the umask; a log.txt that is
//    not a regular file (a symbolic link, a folder, a device) is refused. The folder is synced
//    after a file is created or renamed in it.
//  - Failing to open (no folder, no permission, the lock held, not a regular file) prints one
//    line on stderr and turns the journal off for the session. A failed write (a full disk)
//    takes back whatever part of the calculation reached the file, keeps the lines in memory
//    (unwrittenLimit at most, the oldest whole lines go first) and writes them first at the
//    next calculation: one line on stderr when it stops, one when it goes on. Lines held at a
//    "c" belong to the session that ends: they go to the end of its generation (whatever number
//    it has by then: the journal keeps that file open), before anything of the new session,
//    and the undone "c" holds them for log.txt again.

#include <QByteArray>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "logreader.h"
#include "pressrecord.h"

class Journal
{
public:
    enum class State {
        Off, // never opened, or could not open: nothing is written this session
        Kept, // every calculation is written
        Stopped, // the last write failed; the next calculation tries again
    };

    // Lines longer than this are junk to the log (the program prints none as long): restore()
    // leaves them out, so the window never lays one out, and reads at most this many bytes
    // (plus the line break) per line asked for.
    static constexpr int maxLineBytes = modcalc::maxLogLineBytes;
    // What a stopped journal keeps in memory for the next attempt.
    static constexpr qint64 unwrittenLimit = 16 * 1024 * 1024;
    static constexpr int generationLimit = 1000;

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
    // the next calculation starts on a line of its own, as it does in the log; when that cut-off
    // line would be the last of a press, a line "␞cut short" follows, and the press is torn.
    bool open();
    bool isOpen() const { return m_state != State::Off; }
    State state() const { return m_state; }
    // Why the journal is off or stopped, in a few words ("in use by another modcalc", "No space
    // left on device"); empty while it is kept.
    QString problem() const { return m_problem; }
    QString filePath() const;
    QString folder() const { return m_folder; }
    // All generations and log.txt together stay within this: four times the size bound.
    qint64 totalBound() const { return 4 * m_sizeBound; }

    // The last lines of the session since the last startOver(), at most maxLines, each followed
    // by "\n" in the text: read from the end of log.txt and on back into each older generation
    // the session spans (the files one text, as saveDocumentTo() reads them), at most
    // maxLines * (maxLineBytes + 1) bytes of them all, and the press records among them;
    // leaving out any line that is not UTF-8 text (invalid bytes, control characters, the zeros
    // a crash can leave, the records) or is longer than maxLineBytes.
    // They are cut into the presses that printed them (their records, record lines not counted
    // among the lines) and the stretches no record covers. A record whose lines do not all
    // follow it (a write a power cut tore) is left out, and its lines are a stretch of their own.
    // A press cut by maxLines keeps the lines that remain, and its record says so, when its
    // record is among the bytes read; else those lines are a stretch no record covers.
    modcalc::SegmentedLog restore(int maxLines) const;

    // Writes the text at once (with the lines a stopped journal still holds before it); it is
    // durable within about a second. With restarted, the line that marks the program's restart
    // (modcalc::restartLine()) goes before it in the same write.
    void append(
        const QByteArray &utf8, const std::optional<modcalc::LocalTime> &restarted = std::nullopt);
    // A press's lines with its record line before them, in the same write. The record's lines
    // count is taken from utf8. A journal that ends inside a line writes the lines alone, with
    // no record nor restart's line to part it.
    void append(const QByteArray &utf8, const modcalc::PressRecord &record,
        const std::optional<modcalc::LocalTime> &restarted = std::nullopt);
    // Keeps log.txt as the newest generation, if it holds anything, and starts an empty one.
    // False when log.txt could not be moved: the session goes on in it, as before.
    bool startOver();
    // Whether lines a failed write left are held in memory, waiting for the next write: this
    // session's, or those of a session a "c" set apart.
    bool holdsUnwritten() const { return !m_unwritten.isEmpty() || !m_setApart.empty(); }
    // The lines held in memory, records included: those of sessions a "c" set apart, oldest
    // first, then this session's.
    QByteArray unwritten() const;
    // The presses whose record the bound of what memory holds (unwrittenLimit) had to let go
    // since the last startOver(): in no file and not held either.
    int droppedPresses() const { return m_droppedPresses; }
    // The start of unwritten(): the lines held for the sessions a "c" set apart, which a document
    // saved now (it starts at the last "c") does not have.
    QByteArray unwrittenSetApart() const;
    // Whether undoStartOver() has a startOver() to take back.
    bool canUndoStartOver() const { return m_undo.has_value(); }
    // Takes back the last startOver() while nothing has been appended since: the generation it
    // kept is log.txt again, the older ones one number down, and the lines it set apart in
    // memory are held for log.txt again. False when there is nothing to take back (startOver()
    // kept nothing, or a press came since). The oldest generations that startOver() removed to
    // stay within totalBound() do not come back.
    bool undoStartOver();
    // Whether log.txt was found removed or replaced under the journal (its path, or its
    // folder's, no longer names the file it wrote) and opened again at its path since the last
    // call.
    bool takeReopened() { return std::exchange(m_reopened, false); }
    // Writes everything out to the disk now (quit, close, SIGTERM).
    bool makeDurable();
    // Writes the journal since the last startOver() to path (0600) as the session document
    // (sessiondocument.h) titled with date, whole or not at all: every generation the session
    // spans, and the lines a stopped journal holds in memory; every press under its header, the
    // lines no record covers as they are. *note says what it could not include (a start of the
    // session that the size bound removed, lines a full disk made it drop); empty when it is all
    // there.
    bool saveDocumentTo(
        const QString &path, const QString &date, QString *error, QString *note) const;

private:
    class Syncer;

    bool fail(const QString &what, const QString &why, const QString &problem = {});
    bool takeLock();
    // What open() writes after a last line the file left without a line break: the break, and
    // after a line that would complete a press, a line saying that it was cut short.
    QByteArray endOfCutLine() const;
    bool openFile();
    bool reopenFile();
    // The file just opened at m_fd, as fstat(2) gave it: its size, its identity and its head.
    void adopt(const struct stat &info);
    // Whether the folder's path and log.txt in it still name the folder and file the journal
    // has open: a stat(2) of each, at each write.
    bool atItsPath() const;
    // The folder (made again if need be, with its lock) and log.txt opened again at their paths;
    // false, the journal stopped, when that fails.
    bool reopenAtPath();
    struct FileId
    {
        dev_t device = 0;
        ino_t inode = 0;
    };
    static FileId idOf(int fd);
    // Writes head, then utf8, as one write of whole lines.
    bool write(const QByteArray &head, const QByteArray &utf8);
    // The bytes past m_size that a failed write left and could not take back, overwritten with
    // zeros, so that no start reads them as the session's lines.
    void blankTail() const;
    // The record (or nothing), then the lines, after what a failed write held back.
    void appendAfter(const QByteArray &record, const QByteArray &utf8);
    // The restart's line to write before the next text: none inside a line.
    QByteArray restartHead(const std::optional<modcalc::LocalTime> &restarted) const;
    // The lines held for the sessions a "c" set apart, each to its own file; false when one
    // could not be written (the journal is stopped).
    bool writeSetApart();
    // The journal stops: one line on stderr, "cannot <what> log.txt (why)".
    void stop(int error, const char *what = "write");
    void stop(const QString &problem, const char *what = "write");
    void keepUnwritten(const QByteArray &utf8);
    void closeFile();
    bool rotate(bool continued);
    void repairGenerations();
    void prune();
    void syncFolder() const;
    std::vector<int> sessionParts(QString *note) const;
    // Hands consume the session's bytes in order, a mebibyte at a time: every part's file, then
    // the lines a stopped journal holds in memory. False when a file cannot be read (*why says
    // why) or consume returns false.
    bool readSession(const std::vector<int> &parts,
        const std::function<bool(std::string_view bytes)> &consume, QString *why) const;
    QString pathOf(const QString &name) const;

    QString m_folder;
    qint64 m_sizeBound;
    State m_state = State::Off;
    QString m_problem;
    std::unique_ptr<Syncer> m_syncer;
    int m_folderFd = -1;
    int m_lockFd = -1;
    int m_fd = -1;
    // What atItsPath() compares: the device and inode of the folder and of log.txt.
    FileId m_folderId;
    FileId m_fileId;
    QByteArray m_folderPath; // m_folder, encoded for the system's calls
    bool m_reopened = false;
    qint64 m_size = 0; // the bytes of log.txt that hold whole calculations
    qint64 m_head = 0; // those of them that are its continuesLine, which no bound counts
    // log.txt may hold bytes past m_size (a failed write that could not be taken back, or an
    // undone "c"): the next write asks for its size and cuts them off first.
    bool m_tail = false;
    bool m_created = false; // open() made a file in the folder
    QByteArray m_unwritten; // whole lines a failed write left, written first next time
    QByteArray m_endOfCut; // what open() could not write after a cut-off last line

    qint64 m_dropped = 0; // bytes of lines m_unwritten had no room for, since the last "c"
    int m_droppedPresses = 0; // the records among them
    bool m_lineOpen = false; // the last text appended did not end with a line break
    // Lines a "c" set apart while they were held: they belong at the end of the file that was
    // log.txt then. The descriptor follows that file through every rename.
    struct SetApart
    {
        int fd;
        qint64 size; // the bytes of the file that hold whole calculations
        QByteArray lines;
    };
    std::vector<SetApart> m_setApart; // oldest first
    // What the last startOver() changed, while undoStartOver() can take it back.
    struct Undo
    {
        qint64 size;
        qint64 dropped;
        int droppedPresses;
        bool lineOpen;
        bool setApart; // the newest of m_setApart is what log.txt held in memory
    };
    std::optional<Undo> m_undo;
};

// Writes a file of the user's choice privately and whole: a temporary file (0600, the name, then
// ".modcalc-" and six characters) beside it that write() fills, synced, then renamed over path,
// and the folder synced. True only once all of it is on the disk. When the file cannot be written
// or synced, the temporary file goes, path keeps what it held, and *error says why; when only the
// folder's sync fails, the file is in place but the save fails, *error saying that it may not
// survive a power cut. The temporary files a killed save to the same path left are removed first.
bool writePrivateFile(
    const QString &path, const std::function<bool(int fd, QString *error)> &write, QString *error);
bool writePrivateFile(const QString &path, const QByteArray &contents, QString *error);
