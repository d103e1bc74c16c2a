// SPDX-License-Identifier: GPL-3.0-or-later
#include "crc32c.h"

#include <array>
#include <cstring>

namespace modcalc {

namespace {

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

// tables[k][b]: the remainder of byte b followed by k zero bytes (reflected), so that eight
// bytes are folded in with eight lookups and no dependency between them.
constexpr Tables makeTables()
{
    Tables tables {};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0x82F63B78u & (0u - (crc & 1u)));
        tables[0][byte] = crc;
    }
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        for (size_t k = 1; k < 8; ++k)
            tables[k][byte] = (tables[k - 1][byte] >> 8) ^ tables[0][tables[k - 1][byte] & 0xFFu];
    }
    return tables;
}

constexpr Tables tables = makeTables();

} // namespace

std::uint32_t crc32c(std::uint32_t before, std::string_view bytes)
{
    std::uint32_t crc = ~before;
    const auto *at = reinterpret_cast<const unsigned char *>(bytes.data());
    size_t left = bytes.size();
    while (left >= 8) {
        // Little-endian order whatever the machine's, byte by byte.
        const std::uint32_t low = crc
            ^ (std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16
                | std::uint32_t(at[3]) << 24);
        crc = tables[7][low & 0xFFu] ^ tables[6][(low >> 8) & 0xFFu]
            ^ tables[5][(low >> 16) & 0xFFu] ^ tables[4][low >> 24] ^ tables[3][at[4]]
            ^ tables[2][at[5]] ^ tables[1][at[6]] ^ tables[0][at[7]];
        at += 8;
        left -= 8;
    }
    while (left-- > 0)
        crc = (crc >> 8) ^ tables[0][(crc ^ *at++) & 0xFFu];
    return ~crc;
}

} // namespace modcalc
