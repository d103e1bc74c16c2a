// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// modcalc --calc ALGORITHM [F1 [F2 [F3 [F4]]]] presses calculate once without a window and
// prints the lines the log would receive; modcalc --calc - reads one press per line from
// standard input. Only Qt Core is needed: no display, no platform plugin.

#include <QCommandLineOption>
#include <QStringList>

#include <iosfwd>
#include <streambuf>
#include <string>
#include <string_view>

namespace commandline {

// Exit statuses.
inline constexpr int exitResult = 0; // result line (or an algorithm without calculation)
inline constexpr int exitError = 1; // an "Error: ..." line
inline constexpr int exitUsage = 2; // unknown algorithm, bad option or bad input line
inline constexpr int exitInputOutput = 3; // standard input or output failed

// The longest line --calc - reads; a longer one is reported and skipped.
inline constexpr std::streamsize batchLineLimit = 4096;

// Standard input for --calc -, read straight from a descriptor, so that a read error (a closed
// descriptor, a folder, EIO) ends the batch with a message instead of passing for the end of
// the input, as a stdio stream would.
class InputBuffer final : public std::streambuf
{
public:
    explicit InputBuffer(int fd)
        : m_fd(fd)
    {
    }
    // The error of the read that failed (0: none).
    int error() const { return m_error; }

protected:
    int_type underflow() override;

private:
    int m_fd;
    int m_error = 0;
    char m_buffer[65536];
};

// Untrusted text as it may be echoed on standard error: control characters, bytes outside
// printable ASCII, backslashes and quotes escaped (\x1b, \x00, ...), and cut after limit bytes
// with "...".
std::string shown(std::string_view text, size_t limit = 64);

// --no-journal: the window keeps no journal of its log (for exams or kiosks). Listed by --help
// and accepted beside --calc, which never keeps one.
QCommandLineOption noJournalOption();

// --device: the device's frameless 320x240 face on any platform (the desktop platforms get a
// scaling window without it). Listed by --help like --no-journal.
QCommandLineOption deviceOption();

// Whether the arguments ask for the command line (--calc, --help, --version) rather than the
// window; read before any application object exists, since the window needs a display.
bool requested(int argc, const char *const *argv);

// Runs the command line on the arguments (the program name first, as
// QCoreApplication::arguments() gives them) and returns the exit status. Needs a
// QCoreApplication for the usage text.
int run(const QStringList &arguments, std::istream &in, std::ostream &out, std::ostream &err);

} // namespace commandline
