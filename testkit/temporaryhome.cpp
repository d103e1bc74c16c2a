// SPDX-License-Identifier: GPL-3.0-or-later
#include "temporaryhome.h"

#include <QFile>
#include <QtGlobal>

namespace {

// Points two environment variables at temporary folders while an object lives, and puts the old
// values back when it ends.
void restore(const char *name, const QByteArray &value)
{
    // A null value means the variable was not set, which differs from set but empty.
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

} // namespace

TemporaryHome::TemporaryHome()
    : m_previousState(qgetenv("XDG_STATE_HOME"))
    , m_previousConfig(qgetenv("XDG_CONFIG_HOME"))
{
    if (!m_state.isValid() || !m_config.isValid())
        qFatal("no temporary folder for XDG_STATE_HOME and XDG_CONFIG_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_state.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
}

TemporaryHome::~TemporaryHome()
{
    restore("XDG_STATE_HOME", m_previousState);
    restore("XDG_CONFIG_HOME", m_previousConfig);
}
