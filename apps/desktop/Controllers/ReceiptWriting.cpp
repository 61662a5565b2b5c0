/*
 * Gives a receipt's finishing write two tries and returns the text of a std::exception from the
 * last one, so the calling background task learns of the failure as a value.
 */
#include "Controllers/ReceiptWriting.hpp"

#include <exception>

namespace korvane::desktop {

std::optional<std::string> finalizeReceiptWithRetry(ReceiptWriting& history, const std::string& id,
                                                    records::CleanupStatus status, const std::vector<std::string>& paths,
                                                    std::uint64_t bytes, const std::optional<std::string>& note)
{
    std::string failure;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (note) history.finalizeReceiptWithNote(id, status, paths, bytes, note);
            else history.finalizeReceipt(id, status, paths, bytes);
            // A success on the second try also ends here, and the first error's text is dropped.
            return std::nullopt;
        } catch (const std::exception& error) {
            failure = error.what();
        }
    }
    return failure;
}

} // namespace korvane::desktop
