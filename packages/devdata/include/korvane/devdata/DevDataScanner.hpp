#pragma once

#include "korvane/devdata/DevDataItem.hpp"
#include "korvane/devdata/DevDataMeasurement.hpp"
#include "korvane/devdata/DevDataScannerDocker.hpp"
#include "korvane/devdata/DevDataTarget.hpp"
#include "korvane/devdata/DockerUsage.hpp"
#include "korvane/records/Date.hpp"
#include "korvane/records/FileURL.hpp"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::devdata {

// Finds which catalog targets exist and measures each: folders by walking them, Docker and
// simulator runtimes by asking their tools. Holds no state between calls; every operation
// blocks its caller, so callers run it off the main thread.
class DevDataScanner {
public:
    using DockerProbe = std::function<std::optional<DockerUsage>()>;
    using SimulatorProbe = std::function<std::optional<std::vector<DevDataItem>>()>;
    using ToolPath = std::function<std::string()>;
    using DockerSocketLookup = std::function<std::optional<DockerEngineSocket>()>;
    // Called from the scanning thread, one measurement at a time, in order of completion.
    using Progress = std::function<void(const DevDataMeasurement&)>;
    // Polled once per entry from the measuring threads; true stops the work with
    // records::CancellationError.
    using CancellationTest = std::function<bool()>;

    struct Detected {
        DevDataTarget target;
        std::vector<records::FileURL> locations;
        // Why an override from the environment was not used.
        std::optional<std::string> note;
        bool operator==(const Detected&) const = default;
    };

    records::FileURL home;
    Environment environment;
    std::vector<DevDataTarget> catalog;
    // At least 1.
    int concurrency;
    // Empty: read the Docker inventory with the tool PATH (90 s, 64 MiB per command).
    DockerProbe dockerProbe;
    // Empty: ask the simulator tool with the tool PATH (60 s, 8 MiB per command).
    SimulatorProbe simulatorProbe;
    // The PATH the tools run with; empty: the login shell's (ShellEnvironment::path).
    ToolPath toolPath;
    // The engine's socket; empty: DockerEngineSocket::find with this home and environment.
    DockerSocketLookup dockerSocket;

    DevDataScanner(records::FileURL home, Environment environment, std::vector<DevDataTarget> catalog, int concurrency,
                   DockerProbe dockerProbe = {}, SimulatorProbe simulatorProbe = {});

    // The targets present now, in catalog order. Of the Docker-probe targets only the first
    // present one is kept; a Docker engine answering on its socket with the CLI on the tool
    // PATH makes the first Docker-probe target with folders on this platform present, with
    // no folders of its own.
    std::vector<Detected> detect() const;

    // Every detected target measured once, at most `concurrency` at a time; largest freeable
    // bytes first. A measurement that throws stops the others and is rethrown; what reached
    // `progress` stays with the caller.
    std::vector<DevDataMeasurement> scan(const Progress& progress = {}, const CancellationTest& isCancelled = {}) const;

    DevDataMeasurement measure(const DevDataTarget& target, const std::vector<records::FileURL>& locations,
                               const std::set<std::string>& skipping, const CancellationTest& isCancelled = {}) const;

    // Nothing when none of the target's folders exists (and, for Docker, no engine is found).
    std::optional<DevDataMeasurement> remeasure(const DevDataTarget& target,
                                                const CancellationTest& isCancelled = {}) const;

    // The folders of other detected, walked targets that lie inside this target's folders.
    static std::set<std::string> skipping(const DevDataTarget& target, const std::vector<records::FileURL>& locations,
                                          const std::vector<Detected>& detected);

    // The folder walk of one target. Hard links count once across all its folders; with a
    // Trash rule, entries at the rule's depth become items, except below hidden names. Mounts
    // below a folder are not entered. `threads` walking threads (0: the default count); the
    // result never depends on it.
    static DevDataMeasurement measure(const DevDataTarget& target, const std::vector<records::FileURL>& locations,
                                      const std::set<std::string>& skipping, records::Date now,
                                      const CancellationTest& isCancelled = {}, int threads = 0);

private:
    std::string currentToolPath() const;
    std::optional<DockerEngineSocket> currentDockerSocket() const;
    DevDataMeasurement measureDocker(const DevDataTarget& target, const std::vector<records::FileURL>& locations) const;
    DevDataMeasurement measureSimulatorRuntimes(const DevDataTarget& target,
                                                const std::vector<records::FileURL>& locations) const;
};

} // namespace korvane::devdata
