/*
 * Builds the errors for an unusable scan root; both factories go through one constructor, which
 * keeps the case and the root beside the text that std::runtime_error returns from what().
 */
#include "korvane/scanner/ScannerError.hpp"

#include "korvane/records/PlatformWords.hpp"

namespace korvane::scanner {

ScannerError::ScannerError(Case kind, const records::FileURL& root, const std::string& description)
    : std::runtime_error(description), case_(kind), root_(root)
{
}

ScannerError ScannerError::rootDoesNotExist(const records::FileURL& root)
{
    return ScannerError(Case::rootDoesNotExist, root, "The selected scan folder does not exist: " + root.path());
}

ScannerError ScannerError::rootUnreadable(const records::FileURL& root)
{
    // Names the folder by its last component alone, so /work/plain-file reads as plain-file, while
    // rootDoesNotExist gives the full path.
    return ScannerError(Case::rootUnreadable, root,
                        "Korvane can\u2019t read " + root.lastPathComponent() + ". Allow access when " +
                            std::string(records::platform_words::operatingSystemInSentence) + " asks, then choose the folder again.");
}

} // namespace korvane::scanner
