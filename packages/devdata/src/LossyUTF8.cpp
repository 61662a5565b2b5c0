#include "LossyUTF8.hpp"

namespace korvane::devdata {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the valid sequence at `at`, 0 when it is invalid; `prefix` is set to the length of
// the longest valid beginning of a sequence, which is one maximal subpart to replace.
std::size_t sequenceLength(std::string_view bytes, std::size_t at, std::size_t& prefix)
{
    const auto lead = static_cast<unsigned char>(bytes[at]);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead < 0x80) return prefix = 1;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        prefix = 1;
        return 0;
    }
    prefix = 1;
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= bytes.size()) return 0;
        const auto c = static_cast<unsigned char>(bytes[at + i]);
        if (i == 1 ? (c < low || c > high) : !isContinuation(c)) return 0;
        prefix = i + 1;
    }
    return length;
}

} // namespace

std::string decodeLossyUTF8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        // A run of valid text goes over in one copy: a tool's output is mostly plain ASCII, and
        // copying it character by character made a flood cost seconds.
        std::size_t end = at;
        std::size_t prefix = 0;
        while (end < bytes.size()) {
            if (static_cast<unsigned char>(bytes[end]) < 0x80) {
                ++end;
                continue;
            }
            const std::size_t length = sequenceLength(bytes, end, prefix);
            if (length == 0) break;
            end += length;
        }
        out.append(bytes.substr(at, end - at));
        at = end;
        if (at < bytes.size()) {
            out.append(replacement);
            at += prefix;
        }
    }
    return out;
}

namespace {

// Where an unfinished but so far valid sequence at the very end begins; the size when none does.
std::size_t heldBackFrom(std::string_view bytes)
{
    std::size_t start = bytes.size();
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto c = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if (!isContinuation(c)) {
            std::size_t prefix = 0;
            if (c >= 0xC2 && sequenceLength(bytes, bytes.size() - back, prefix) == 0 && prefix == back)
                start = bytes.size() - back;
            break;
        }
    }
    return start;
}

} // namespace

std::string StreamingUTF8Decoder::decode(std::string_view chunk)
{
    // Nothing held back: the chunk is read where it lies, not copied first.
    if (pending_.empty()) {
        const std::size_t start = heldBackFrom(chunk);
        auto out = decodeLossyUTF8(chunk.substr(0, start));
        pending_.assign(chunk.substr(start));
        return out;
    }
    pending_.append(chunk);
    const std::size_t start = heldBackFrom(pending_);
    auto out = decodeLossyUTF8(std::string_view(pending_).substr(0, start));
    pending_.erase(0, start);
    return out;
}

std::string StreamingUTF8Decoder::finish()
{
    auto out = decodeLossyUTF8(pending_);
    pending_.clear();
    return out;
}

} // namespace korvane::devdata
