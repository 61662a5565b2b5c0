#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane::records {

// Full Unicode lower-case mapping in canonical composed form, so that names that
// are canonically equivalent compare equal. Bytes that are not UTF-8 are kept,
// with only ASCII letters lowered.
std::string lowercased(std::string_view text);

// Unicode case folding in canonical composed form, for matching text whatever its case:
// "ÉCOLE" and "école" fold alike, and so do "STRASSE" and "Straße". Text that is not
// UTF-8 has only its ASCII letters lowered.
std::string caseFolded(std::string_view text);

// Canonical composed form (NFC); text that is not UTF-8 is returned unchanged.
std::string canonicalComposed(std::string_view text);

bool isValidUTF8(std::string_view text);

// An error's description as it goes into a composed sentence: white space
// trimmed, trailing "." and "!" removed.
std::string trimmedDescription(std::string_view description);

// Decimal byte count in the file style: "Zero KB", "1 byte", "N bytes",
// KB without fraction, MB with one digit, GB and larger with two, trailing zeros dropped.
std::string formatByteCount(std::uint64_t bytes);

// 64-bit FNV-1a of the text's bytes, lower-case hexadecimal without leading zeros.
std::string stableIdentifier(std::string_view text);

} // namespace korvane::records
