// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// modcalc --calc ALGORITHM [F1 [F2 [F3 [F4]]]] presses calculate once without a window and
// prints the lines the log would receive; modcalc --calc - reads one press per line from
// standard input. Only Qt Core is needed: no display, no platform plugin.

#include <QString>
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

// What the arguments ask for. Every option, modcalc's own and Qt's, is declared once, in
// commandline.cpp, and read the same way whether the window or the command line follows.
struct Request
{
    // Whether the arguments parse: no unknown option, every value given. The command line then
    // says what is wrong.
    bool valid = false;
    // Neither --calc, --help, --help-all nor --version: the window opens.
    bool window = false;
    bool noJournal = false; // --no-journal: the window keeps no journal of its log
    bool device = false; // --device: the hand-held's frameless 320x240 face on any platform
    // Texts given without --calc, where they have no meaning: the window starts without them.
    QStringList strayFields;
};

// Reads the process's arguments (the program name first). Qt's own options (-platform, -style,
// -display, ...) are accepted anywhere before --calc's algorithm and otherwise ignored here: the
// application object takes them.
Request read(const QStringList &arguments);

// The process's arguments as texts, read before any application object exists (the window
// needs a display, the command line must not).
QStringList processArguments(int argc, const char *const *argv);

// What the window says on standard error about texts given without --calc.
QString strayFieldsMessage(const QStringList &strayFields);

// The standard streams the process started with closed. main() puts /dev/null on their
// descriptors before anything else can take them, so that nothing meant for standard output lands
// in a descriptor the program opened itself; the command line still owes the user a failure.
struct ClosedStreams
{
    bool input = false;
    bool output = false;
};

// Runs the command line on the arguments (the program name first, as
// QCoreApplication::arguments() gives them) and returns the exit status. A --calc press or batch
// with standard output closed, or a batch with standard input closed, ends with a message on err
// and status 3 before it calculates. Needs a QCoreApplication for the usage text.
int run(const QStringList &arguments, std::istream &in, std::ostream &out, std::ostream &err,
    ClosedStreams closed = {});

} // namespace commandline
