#pragma once

// How the advisor reports failure: it mostly can't fail, since it computes from the records it is
// given. Decoding a stored level throws records::json::DecodingError, as every JSON decoding does;
// a reader it is handed (MergedBranchReader) may throw, and what it was reading for then counts
// as unknown rather than stopping the advice.

#include "korvane/records/JSONCoding.hpp"
