// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// SIGTERM (the device's unit stopping), SIGHUP (the terminal or session going away) and SIGINT
// (Ctrl+C) as a Qt signal on the GUI thread, so that the window can make its journal durable and
// end as "q" does. The handler only writes the signal's number into a socket pair; a
// QSocketNotifier reads it in the event loop, where Qt may be called.

#include <QObject>

class QSocketNotifier;

class QuitSignals : public QObject
{
    Q_OBJECT

public:
    // One at a time: installs the handlers, which the destructor puts back to the default.
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

signals:
    void received(int signal);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};
