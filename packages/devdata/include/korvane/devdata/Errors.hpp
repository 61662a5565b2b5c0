#pragma once

#include "korvane/records/Cancellation.hpp"
#include "korvane/platform/Errors.hpp"

// How developer data reports failure. What the outside world does (a tool that fails or answers
// something unreadable, a folder that can't be read, a process table that can't be listed) is an
// answer, never an exception: a read answers platform::Result, whose message is the sentence for
// the user, or std::optional where "not there" is all there is to tell; a run answers its outcome
// with each command's result (ToolCommandResult::failureReason); what can't be measured counts
// as 0 or unknown, with a note where the user sees it. Two things throw: DevDataCleaner::Refusal,
// only before anything ran or moved, and records::CancellationError for a cancelled scan.
