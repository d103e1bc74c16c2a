# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-build for 64-bit Arm with Debian's multiarch packages (crossbuild-essential-arm64,
# qtbase5-dev:arm64). Programs built for the target, the test suites among them, run under
# qemu-user, with core dumps off: qemu's dump of a crashed program can outlast the test timeout.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_CROSSCOMPILING_EMULATOR prlimit --core=0 qemu-aarch64-static)
