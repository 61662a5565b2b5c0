/*
 * Strips a text down to its letters, marks and numbers in any script. Valid UTF-8 is judged by
 * Unicode category, code point by code point; other text is filtered byte by byte. Kept characters
 * are copied in their original bytes, without case or composition changes, so "a-É_1" gives "aÉ1".
 */
#include "korvane/records/Alphanumerics.hpp"

#include "korvane/records/Text.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace korvane::records {

namespace {

bool isASCIIAlphanumeric(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

std::string alphanumericsOnly(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // This check must come first: U8_NEXT yields a negative value for malformed input, which the
    // ASCII branch below would take for a small character.
    if (!isValidUTF8(text)) {
        // Bytes from 0x80 up cannot be classified without valid UTF-8, so they are kept rather
        // than lost.
        for (unsigned char c : text)
            if (c >= 0x80 || isASCIIAlphanumeric(c)) out.push_back(static_cast<char>(c));
        return out;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0x80) {
            if (isASCIIAlphanumeric(static_cast<unsigned char>(c))) out.push_back(static_cast<char>(c));
            continue;
        }
        // Marks are included so that a letter written with a separate combining accent keeps it.
        if (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK))
            out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    return out;
}

} // namespace korvane::records
