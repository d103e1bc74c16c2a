// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// CRC-32C (the Castagnoli polynomial, as iSCSI and ext4 use it): the journal's check that a
// press's record and lines read back as they were written. Standard C++, eight bytes a step,
// on every face (the page reads the same records).

#include <cstdint>
#include <string_view>

namespace modcalc {

// The checksum of the bytes that came before (0 for none) followed by bytes.
std::uint32_t crc32c(std::uint32_t before, std::string_view bytes);

} // namespace modcalc
