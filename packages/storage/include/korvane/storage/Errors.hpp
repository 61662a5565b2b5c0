#pragma once

// How measuring reports failure: by exception, and only for the measurement as a whole. A root
// that cannot be listed throws std::system_error carrying the errno; a cancelled walk throws
// records::CancellationError. What cannot be read below the root is part of the answer, not a
// failure: it is named in StorageMeasurement::unreadableEntryNames, or counts as nothing.

#include "korvane/records/Cancellation.hpp"

#include <system_error>
