#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace korvane::safety {

// One process whose current folder lies in a project.
struct ProcessUsage {
    std::int32_t pid = 0;
    std::string name;
    // Symbolic links resolved when possible.
    std::string workingDirectory;

    bool operator==(const ProcessUsage&) const = default;
};

// Whether a project may be changed now. Callers treat `unknown` like in use.
class ProjectUsage {
public:
    struct InUse {
        std::vector<ProcessUsage> users;
        bool operator==(const InUse&) const = default;
    };
    struct Unknown {
        std::string reason;
        bool operator==(const Unknown&) const = default;
    };
    // No process uses it, and every process of the user could be inspected.
    struct Free {
        bool operator==(const Free&) const = default;
    };
    using Value = std::variant<InUse, Unknown, Free>;

    static ProjectUsage inUse(std::vector<ProcessUsage> users) { return ProjectUsage(InUse{std::move(users)}); }
    static ProjectUsage unknown(std::string reason) { return ProjectUsage(Unknown{std::move(reason)}); }
    static ProjectUsage free() { return ProjectUsage(Free{}); }

    const Value& value() const { return value_; }
    bool isFree() const { return std::holds_alternative<Free>(value_); }

    bool operator==(const ProjectUsage&) const = default;

private:
    explicit ProjectUsage(Value value) : value_(std::move(value)) {}
    Value value_;
};

} // namespace korvane::safety
