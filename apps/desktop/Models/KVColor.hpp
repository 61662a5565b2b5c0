#pragma once

#include <cstdint>

// Colour tokens: plain values without Qt so that display functions and controllers
// can carry them; views resolve them against the current appearance (KVTheme.hpp).
namespace korvane::desktop {

enum class KVAppearance { light, dark, contrastLight, contrastDark };

// One colour per appearance, each 0xAARRGGBB in sRGB.
struct KVDynamicColor {
    std::uint32_t light = 0xFF000000;
    std::uint32_t dark = 0xFF000000;
    std::uint32_t contrastLight = 0xFF000000;
    std::uint32_t contrastDark = 0xFF000000;

    static constexpr KVDynamicColor fixed(std::uint32_t argb) { return {argb, argb, argb, argb}; }

    constexpr std::uint32_t argb(KVAppearance appearance) const
    {
        switch (appearance) {
        case KVAppearance::dark: return dark;
        case KVAppearance::contrastLight: return contrastLight;
        case KVAppearance::contrastDark: return contrastDark;
        case KVAppearance::light: break;
        }
        return light;
    }

    constexpr bool operator==(const KVDynamicColor&) const = default;
};

// Our stand-ins for the desktop's semantic colours, which Qt does not name.
namespace KVSystemColor {

// Secondary text is darker in light than the desktop's own half black, and the raised control of
// increased contrast in dark deeper than its grey, so text on them reads at 4.5:1 or more.
inline constexpr KVDynamicColor label{0xD9000000, 0xD9FFFFFF, 0xFF000000, 0xFFFFFFFF};
inline constexpr KVDynamicColor secondaryLabel{0x94000000, 0x8CFFFFFF, 0xB3000000, 0xBFFFFFFF};
inline constexpr KVDynamicColor tertiaryLabel{0x42000000, 0x40FFFFFF, 0x80000000, 0x8CFFFFFF};
inline constexpr KVDynamicColor quaternaryLabel{0x1A000000, 0x1AFFFFFF, 0x4D000000, 0x4DFFFFFF};

inline constexpr KVDynamicColor fill{0x1A000000, 0x1AFFFFFF, 0x33000000, 0x33FFFFFF};
inline constexpr KVDynamicColor secondaryFill{0x14000000, 0x14FFFFFF, 0x29000000, 0x29FFFFFF};
inline constexpr KVDynamicColor tertiaryFill{0x0D000000, 0x0DFFFFFF, 0x1F000000, 0x1FFFFFFF};
inline constexpr KVDynamicColor quaternaryFill{0x08000000, 0x08FFFFFF, 0x14000000, 0x14FFFFFF};

inline constexpr KVDynamicColor windowBackground{0xFFECECEC, 0xFF323232, 0xFFFFFFFF, 0xFF000000};
inline constexpr KVDynamicColor barMaterial{0xF5F4F4F4, 0xF52A2A2A, 0xFFFFFFFF, 0xFF141414};
inline constexpr KVDynamicColor control{0xFFFFFFFF, 0xFF636366, 0xFFFFFFFF, 0xFF6C6C70};
inline constexpr KVDynamicColor separator{0x1F000000, 0x24FFFFFF, 0x66000000, 0x66FFFFFF};

inline constexpr KVDynamicColor red{0xFFFF3B30, 0xFFFF453A, 0xFFD70015, 0xFFFF6961};
inline constexpr KVDynamicColor orange{0xFFFF9500, 0xFFFF9F0A, 0xFFC93400, 0xFFFFB340};
inline constexpr KVDynamicColor green{0xFF28CD41, 0xFF32D74B, 0xFF007D1B, 0xFF31DE4B};
inline constexpr KVDynamicColor teal{0xFF59ADC4, 0xFF6AC4DC, 0xFF008299, 0xFF5DE6FF};
inline constexpr KVDynamicColor cyan{0xFF55BEF0, 0xFF5AC8F5, 0xFF0071A4, 0xFF70D7FF};
inline constexpr KVDynamicColor blue{0xFF007AFF, 0xFF0A84FF, 0xFF0040DD, 0xFF409CFF};
inline constexpr KVDynamicColor indigo{0xFF5856D6, 0xFF5E5CE6, 0xFF3634A3, 0xFF7D7AFF};
inline constexpr KVDynamicColor purple{0xFFAF52DE, 0xFFBF5AF2, 0xFF8944AB, 0xFFDA8FFF};
inline constexpr KVDynamicColor pink{0xFFFF2D55, 0xFFFF375F, 0xFFD30F45, 0xFFFF6482};
inline constexpr KVDynamicColor brown{0xFFA2845E, 0xFFAC8E68, 0xFF7F6545, 0xFFB59469};
inline constexpr KVDynamicColor gray{0xFF8E8E93, 0xFF98989D, 0xFF69696E, 0xFF98989D};

} // namespace KVSystemColor

namespace KVColor {

// Opaque colours from 0xRRGGBB values.
constexpr KVDynamicColor dynamic(std::uint32_t light, std::uint32_t dark, std::uint32_t contrastLight,
                                 std::uint32_t contrastDark)
{
    constexpr std::uint32_t opaque = 0xFF000000;
    return {opaque | light, opaque | dark, opaque | contrastLight, opaque | contrastDark};
}

inline constexpr KVDynamicColor accent = dynamic(0x5B45D6, 0x9C8CFF, 0x3F2BB8, 0xB8ADFF);
inline constexpr KVDynamicColor active = dynamic(0x0F7B6C, 0x3FD6C2, 0x075A4F, 0x6FE8D8);
inline constexpr KVDynamicColor recent = dynamic(0x2F6FD6, 0x7FB2FF, 0x1F52A8, 0xA6CBFF);
inline constexpr KVDynamicColor warning = dynamic(0x9A5B00, 0xFFB84D, 0x7A4700, 0xFFCB7A);
inline constexpr KVDynamicColor hibernated = dynamic(0x007A99, 0x5AD1F0, 0x005C73, 0x8ADFF5);
inline constexpr KVDynamicColor danger = dynamic(0xC0362C, 0xFF7A6E, 0x9A2A22, 0xFF9D94);
// `protected` is a C++ keyword.
inline constexpr const KVDynamicColor& protected_ = KVSystemColor::secondaryLabel;
inline constexpr const KVDynamicColor& kept = KVSystemColor::quaternaryLabel;

} // namespace KVColor

// Category colours of charts and kind lists; several names share one colour on purpose.
namespace KVKindColor {

inline constexpr const KVDynamicColor& builds = KVColor::accent;
inline constexpr const KVDynamicColor& devTools = KVSystemColor::purple;
inline constexpr const KVDynamicColor& apps = KVSystemColor::blue;
inline constexpr const KVDynamicColor& appData = KVSystemColor::cyan;
inline constexpr const KVDynamicColor& documents = KVSystemColor::orange;
inline constexpr const KVDynamicColor& media = KVSystemColor::pink;
inline constexpr const KVDynamicColor& homebrew = KVSystemColor::brown;
inline constexpr const KVDynamicColor& system = KVSystemColor::gray;
inline constexpr const KVDynamicColor& free = KVSystemColor::green;
inline constexpr const KVDynamicColor& docker = KVSystemColor::indigo;
inline constexpr const KVDynamicColor& ai = KVSystemColor::teal;
inline constexpr const KVDynamicColor& browsers = KVSystemColor::orange;
inline constexpr const KVDynamicColor& toolchains = KVSystemColor::gray;
inline constexpr const KVDynamicColor& warning = KVSystemColor::orange;
inline constexpr const KVDynamicColor& danger = KVSystemColor::red;

} // namespace KVKindColor

} // namespace korvane::desktop
