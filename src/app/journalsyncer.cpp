// SPDX-License-Identifier: GPL-3.0-or-later
#include "journalsyncer.h"

#include <cerrno>
#include <chrono>

#include <unistd.h>

#include "journalfiles.h"

Journal::Syncer::Syncer()
    : m_thread([this] { run(); })
{
}

Journal::Syncer::~Syncer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void Journal::Syncer::setFile(int fd)
{
    std::lock_guard lock(m_mutex);
    m_fd = fd;
}

void Journal::Syncer::markDirty()
{
    {
        std::lock_guard lock(m_mutex);
        // Already marked: the worker syncs within the half second that the first mark began,
        // after this write. Waking it again per press would only cost the press a futex call and
        // the worker a pass for nothing.
        if (m_dirty)
            return;
        m_dirty = true;
    }
    m_wake.notify_one();
}

void Journal::Syncer::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_dirty || m_stop; });
        // The journal syncs once more itself as it closes.
        if (m_wake.wait_for(lock, std::chrono::milliseconds(500), [this] { return m_stop; }))
            return;
        m_dirty = false;
        const int fd = m_fd >= 0 ? ::dup(m_fd) : -1;
        lock.unlock();
        if (fd >= 0) {
            if (journalfiles::syncData(fd) != 0)
                m_error = errno;
            ::close(fd);
        }
        lock.lock();
    }
}
