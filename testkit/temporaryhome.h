// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Temporary XDG_STATE_HOME and XDG_CONFIG_HOME for as long as it lives, so that the journal and
// any settings of the windows a test opens go there, never into the real home; and each window
// made meanwhile starts with an empty journal of its own. Create it before the window.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome(); // the variables as they were
    TemporaryHome(const TemporaryHome &) = delete;
    TemporaryHome &operator=(const TemporaryHome &) = delete;

    // Where the window's journal goes: stateHome() + "/modcalc".
    QString stateHome() const { return m_state.path(); }

private:
    QTemporaryDir m_state;
    QTemporaryDir m_config;
    QByteArray m_previousState;
    QByteArray m_previousConfig;
};
