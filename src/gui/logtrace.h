// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <string_view>

#include "mainwindow.h"
#include "trace.h"

// The window's trace: every piece of text a calculation prints goes to the log through
// MainWindow::print().
class LogTrace final : public modcalc::Trace
{
public:
    explicit LogTrace(MainWindow &window)
        : m_window(window)
    {
    }
    void print(std::string_view text) override
    {
        m_window.print(QString::fromUtf8(text.data(), int(text.size())));
    }

private:
    MainWindow &m_window;
};
