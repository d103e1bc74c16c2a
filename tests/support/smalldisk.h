// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A disk that fills: for the journal's suites.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/mount.h>

// A tmpfs of the given size on a temporary folder, for as long as it lives (root only); grow()
// makes room on it again.
class SmallDisk
{
public:
    explicit SmallDisk(const char *size)
        : m_native(QFile::encodeName(m_dir.path()))
    {
        m_mounted = ::mount("tmpfs", m_native.constData(), "tmpfs", 0,
                        (QByteArray("size=") + size).constData())
            == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_native.constData(), MNT_DETACH);
    }
    bool isMounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    bool grow(const char *size)
    {
        return ::mount("tmpfs", m_native.constData(), "tmpfs", MS_REMOUNT,
                   (QByteArray("size=") + size).constData())
            == 0;
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_native;
    bool m_mounted = false;
};
