#pragma once

#include <QString>

#include <string_view>

namespace korvane::desktop {

// Our texts are UTF-8 in standard strings; Qt's are its own. The one conversion the layers share.
inline QString q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace korvane::desktop
