#include "Presentation/SpokenText.hpp"

namespace korvane::desktop {

std::string spokenText(const std::vector<std::string>& parts)
{
    std::string text;
    for (const auto& part : parts) {
        // Collapse runs of spaces and drop the ones at either end, so no part reads as a pause.
        std::string words;
        for (const char c : part) {
            if (c == ' ' || c == '\t' || c == '\n') {
                if (!words.empty() && words.back() != ' ') words += ' ';
            } else {
                words += c;
            }
        }
        while (!words.empty() && words.back() == ' ') words.pop_back();
        if (words.empty()) continue;
        if (!text.empty()) text += ", ";
        text += words;
    }
    return text;
}

} // namespace korvane::desktop
