/*
 * Normalizes text for comparison, words byte counts for display and hashes text into short
 * identifiers. The Unicode functions share one pattern: ASCII or ill-formed input stays on a byte
 * path, and the rest goes through ICU and ends in NFC, so composed and decomposed spellings come
 * out alike.
 */
#include "korvane/records/Text.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <fmt/format.h>

#include <array>

namespace korvane::records {

bool isValidUTF8(std::string_view text)
{
    int32_t i = 0;
    const auto length = static_cast<int32_t>(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    while (i < length) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        // U8_NEXT moves i past the sequence and leaves c negative when the sequence is ill-formed
        // or cut short.
        if (c < 0) return false;
    }
    return true;
}

namespace {

bool isASCII(std::string_view text)
{
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

std::string normalizeNFC(const icu::UnicodeString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    std::string out;
    // Without a normalizer the text is returned as it came, so callers get a usable string instead
    // of an error.
    if (U_FAILURE(status)) {
        text.toUTF8String(out);
        return out;
    }
    icu::UnicodeString normalized = nfc->normalize(text, status);
    if (U_FAILURE(status)) normalized = text;
    normalized.toUTF8String(out);
    return out;
}

} // namespace

std::string lowercased(std::string_view text)
{
    // Ill-formed input must not reach fromUTF8, which would replace its bad bytes. RAW followed by
    // the byte FF becomes raw followed by the same byte.
    if (isASCII(text) || !isValidUTF8(text)) {
        std::string out(text);
        for (auto& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale keeps the result independent of the user's language, such as the Turkish
    // rules for the letter I.
    unicode.toLower(icu::Locale::getRoot());
    return normalizeNFC(unicode);
}

std::string caseFolded(std::string_view text)
{
    if (isASCII(text) || !isValidUTF8(text)) return lowercased(text);
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.foldCase(U_FOLD_CASE_DEFAULT);
    return normalizeNFC(unicode);
}

std::string canonicalComposed(std::string_view text)
{
    if (isASCII(text) || !isValidUTF8(text)) return std::string(text);
    return normalizeNFC(icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))));
}

// Whitespace has to go first, since a final newline would hide the punctuation before it: "Disk
// full!." with a newline after it becomes "Disk full".
std::string trimmedDescription(std::string_view description)
{
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    std::size_t begin = 0;
    std::size_t end = description.size();
    while (begin < end && isSpace(description[begin])) ++begin;
    while (end > begin && isSpace(description[end - 1])) --end;
    while (end > begin && (description[end - 1] == '.' || description[end - 1] == '!')) --end;
    return std::string(description.substr(begin, end - begin));
}

std::string formatByteCount(std::uint64_t bytes)
{
    if (bytes == 0) return "Zero KB";
    if (bytes == 1) return "1 byte";
    if (bytes < 1000) return fmt::format("{} bytes", bytes);

    struct Unit {
        const char* name;
        int fractionDigits;
    };
    static constexpr std::array<Unit, 6> units{{{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};

    using u128 = unsigned __int128;
    // 128 bits are needed because a large 64-bit count times 200 no longer fits in 64 bits.
    u128 divisor = 1000;
    for (std::size_t index = 0; index < units.size(); ++index) {
        const auto& unit = units[index];
        u128 scale = 1;
        for (int i = 0; i < unit.fractionDigits; ++i) scale *= 10;
        // Rounded half up to the unit's fraction digits.
        u128 scaled = (static_cast<u128>(bytes) * scale * 2 + divisor) / (divisor * 2);
        bool last = index + 1 == units.size();
        // Tests the rounded value, not the raw one: 999,500 bytes round to 1000 KB, so the loop
        // moves on and prints 1 MB.
        if (!last && scaled >= 1000 * scale) {
            divisor *= 1000;
            continue;
        }
        auto whole = static_cast<std::uint64_t>(scaled / scale);
        auto fraction = static_cast<std::uint64_t>(scaled % scale);
        std::string text = fmt::format("{}", whole);
        if (fraction != 0) {
            // Zero padding keeps the place of each digit: 1,050,000,000 bytes leave a fraction of
            // 5, which must print as 1.05 GB and not 1.5 GB.
            std::string digits = fmt::format("{:0{}}", fraction, unit.fractionDigits);
            while (!digits.empty() && digits.back() == '0') digits.pop_back();
            text += '.';
            text += digits;
        }
        text += ' ';
        text += unit.name;
        return text;
    }
    return {};
}

std::string stableIdentifier(std::string_view text)
{
    // FNV-1a: the xor comes before the multiply, and unsigned wraparound is part of the hash. The
    // hex text is not padded, so it can be shorter than 16 digits.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return fmt::format("{:x}", hash);
}

} // namespace korvane::records
