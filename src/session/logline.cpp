// SPDX-License-Identifier: GPL-3.0-or-later
#include "logline.h"

// Decides byte by byte whether text is UTF-8 that the log can show; isTextLine() walks a line by
// the lengths textCharLength() returns and gives up at the first 0. The index must be below
// text.size(), as the first byte is read without a test.
std::size_t textCharLength(std::string_view text, std::size_t i)
{
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80)
        return (byte < 0x20 && byte != '\t') || byte == 0x7f ? 0 : 1;
    std::size_t extra = 0;
    char32_t code = 0;
    char32_t least = 0;
    if ((byte & 0xe0) == 0xc0) {
        extra = 1, code = byte & 0x1f, least = 0x80;
    } else if ((byte & 0xf0) == 0xe0) {
        extra = 2, code = byte & 0x0f, least = 0x800;
    } else if ((byte & 0xf8) == 0xf0) {
        extra = 3, code = byte & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (i + extra >= text.size())
        return 0;
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3f);
    }
    // C1 81 decodes to 0x41, below the 0x80 that two bytes must reach, so this longer spelling of
    // 'A' is refused.
    if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)
        || (code >= 0x80 && code < 0xa0))
        return 0;
    return extra + 1;
}

bool isTextLine(std::string_view line)
{
    std::size_t i = 0;
    while (i < line.size()) {
        const std::size_t length = textCharLength(line, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}
