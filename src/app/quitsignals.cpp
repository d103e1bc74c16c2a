// SPDX-License-Identifier: GPL-3.0-or-later
#include "quitsignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> quitSignals = {SIGTERM, SIGHUP, SIGINT};
// Global because a signal handler is given no object to work on: it writes to [0], and the
// notifier watches [1].
int signalSockets[2] = {-1, -1};

extern "C" void onQuitSignal(int signal)
{
    // write() may change errno, and the interrupted code may be about to read its own.
    const int savedErrno = errno;
    const char number = char(signal);
    // Nothing else is safe in a signal handler; a full socket drops the byte, and the one
    // already waiting there does the work.
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &number, 1);
    errno = savedErrno;
}

} // namespace

QuitSignals::QuitSignals(QObject *parent)
    : QObject(parent)
{
    // On failure m_notifier stays null, which tells the destructor that no handlers were
    // installed.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0) {
        qWarning("modcalc: no socket pair for signals; SIGTERM ends the program at once");
        return;
    }
    ::fcntl(signalSockets[0], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readSignal);
    struct sigaction action
    {
    };
    // The handlers go in last, once the sockets they write to exist.
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // Lets many interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : quitSignals)
        ::sigaction(signal, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    if (!m_notifier)
        return;
    // The handlers come off before the sockets close, or a late signal would write to a closed
    // descriptor.
    for (const int signal : quitSignals)
        std::signal(signal, SIG_DFL);
    // Deleted by hand, since QObject would delete this child only after the descriptor it watches
    // was closed.
    delete m_notifier;
    ::close(signalSockets[0]);
    ::close(signalSockets[1]);
    signalSockets[0] = signalSockets[1] = -1;
}

void QuitSignals::readSignal()
{
    // Takes one byte per activation; the notifier fires again while more are waiting.
    char number = 0;
    if (::read(signalSockets[1], &number, 1) == 1)
        emit received(int(number));
}
