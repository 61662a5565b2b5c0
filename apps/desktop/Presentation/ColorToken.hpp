#pragma once

// The design system's colours by name, so presentation rules can choose one without drawing it.
namespace korvane::desktop {

enum class ColorToken {
    builds, devTools, apps, appData, documents, media, homebrew, system, free, docker, ai, warning, danger, accent,
    systemGray, systemCyan, secondary
};

} // namespace korvane::desktop
