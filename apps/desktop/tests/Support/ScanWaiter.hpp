#pragma once

#include "Controllers/ScanController.hpp"
#include "Support/ManualTime.hpp"

#include <QObject>

#include <cstdint>

namespace korvane::desktop::testing {

// Waits for the scan a step of a test starts, however quickly it ran: each wait holds until a scan
// begun since the previous wait has ended. (Looking for "is scanning" misses a scan that began and
// ended between two looks, and then sits out its whole bound.) Make it before the first scan starts.
class ScanWaiter {
public:
    explicit ScanWaiter(const ScanController& scanController) : scanController_(&scanController)
    {
        if (scanController.isScanning()) ++begun_;
        QObject::connect(&scanController, &ScanController::isScanningChanged, &context_, [this] {
            if (scanController_->isScanning()) ++begun_;
        });
    }

    // Whether a newly begun scan ended within `timeoutMs`.
    bool next(int timeoutMs = 60'000)
    {
        const bool ended = waitUntil([&] { return begun_ > waited_ && !scanController_->isScanning(); }, timeoutMs);
        waited_ = begun_;
        return ended;
    }

private:
    const ScanController* scanController_;
    QObject context_;
    std::uint64_t begun_ = 0;
    std::uint64_t waited_ = 0;
};

} // namespace korvane::desktop::testing
