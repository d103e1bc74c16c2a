// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The process's own memory figures, as the kernel keeps them in /proc/self/status.

#include <fstream>
#include <string>

// A field of /proc/self/status given in kB (VmRSS: resident now, VmHWM: the peak so far), in
// MB; 0 where there is no such field.
inline double statusMegabytes(const char *field)
{
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(field) + ':';
    for (std::string line; std::getline(status, line);)
        if (line.rfind(prefix, 0) == 0)
            return std::stod(line.substr(prefix.size())) / 1024.0;
    return 0;
}
