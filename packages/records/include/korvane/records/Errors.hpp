#pragma once

// How the core records report failure. Building, comparing and formatting records never fails.
// Reading a text answers std::optional, absent when it doesn't parse (FileURL::parse,
// percentDecode, fromRawValue). Decoding JSON throws json::DecodingError and yields no partial
// value. A long operation in any module stops, when its caller asks, by throwing
// CancellationError, which callers treat as a silent stop.

#include "korvane/records/Cancellation.hpp"
#include "korvane/records/JSONCoding.hpp"
