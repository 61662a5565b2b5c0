#pragma once

#include <string>
#include <string_view>

namespace korvane::devdata {

// UTF-8 with each maximal invalid subpart replaced by U+FFFD.
std::string decodeLossyUTF8(std::string_view bytes);

// Decodes a stream chunk by chunk, holding back a sequence cut at a chunk's end so that
// it is not shown as a replacement character.
class StreamingUTF8Decoder {
public:
    std::string decode(std::string_view chunk);
    // What is still held back, replaced.
    std::string finish();

private:
    std::string pending_;
};

} // namespace korvane::devdata
