// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "journal.h"

// Makes the journal durable off the GUI thread: append() marks it dirty, and half a second later
// the worker syncs, so that the sync neither delays the press that wrote (nor competes with its
// layout and painting) and a burst of presses costs one sync. It syncs a duplicate of the file
// descriptor, so the GUI thread may close or replace the file at any time.
class Journal::Syncer
{
public:
    Syncer();
    ~Syncer();
    Syncer(const Syncer &) = delete;
    Syncer &operator=(const Syncer &) = delete;

    void setFile(int fd);
    void markDirty();
    // The error of the last failed sync (0: none), reported and cleared by the GUI thread.
    int takeError() { return m_error.exchange(0); }

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_fd = -1;
    bool m_dirty = false;
    bool m_stop = false;
    std::atomic<int> m_error {0};
    std::thread m_thread;
};
