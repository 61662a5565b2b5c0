#pragma once

#include "Presentation/AppsPresentation.hpp"

#include <functional>

namespace korvane::desktop {

class ComputerFeature;
class FeedbackFeature;

// The Apps page's confirmed Move to Trash, through the whole-computer controller: each application's own
// folder or file first and the data it keeps only once that went, then the leftovers and installers
// together. The moved items leave the inventory at once; a toast tells what moved and why the rest stayed;
// then the applications are read again and the free space is measured. `done` follows with the moved bytes.
void moveAppsToTrash(ComputerFeature& computer, FeedbackFeature& feedback, AppsPage::Selection items,
                     std::function<void(std::uint64_t movedBytes)> done = {});

} // namespace korvane::desktop
