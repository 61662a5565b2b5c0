#include "korvane/safety/WakePlan.hpp"

#include "korvane/safety/SafetyEngineError.hpp"

namespace korvane::safety {

namespace json = models::json;

std::string WakePlan::displayCommand() const
{
    auto shown = [](const std::string& part) { return part.find(' ') == std::string::npos ? part : "\"" + part + "\""; };
    std::string text = shown(executable);
    for (const auto& argument : arguments) text += " " + shown(argument);
    return text;
}

json::Json WakePlan::toJSON() const
{
    return json::Json{{"executable", executable},
                      {"arguments", arguments},
                      {"workingDirectory", json::encodeURL(workingDirectory)},
                      {"scriptsEnabled", scriptsEnabled}};
}

WakePlan WakePlan::fromJSON(const json::Json& value)
{
    json::requireObject(value, "WakePlan");
    WakePlan plan;
    plan.executable = json::decodeString(json::require(value, "executable"));
    plan.arguments = json::decodeStrings(json::require(value, "arguments"));
    plan.workingDirectory = json::decodeURL(json::require(value, "workingDirectory"));
    plan.scriptsEnabled = json::decodeBool(json::require(value, "scriptsEnabled"));
    return plan;
}

WakePlan WakeCommandBuilder::make(models::PackageManager packageManager, const models::FileURL& workingDirectory,
                                  bool scriptsEnabled) const
{
    using models::PackageManager;
    WakePlan plan;
    switch (packageManager) {
    case PackageManager::npm:
        plan.executable = "npm";
        plan.arguments = {"ci"};
        break;
    case PackageManager::pnpm:
    case PackageManager::yarn:
    case PackageManager::bun:
        plan.executable = std::string(models::rawValue(packageManager));
        plan.arguments = {"install", "--frozen-lockfile"};
        break;
    case PackageManager::unknown:
        throw SafetyEngineError(SafetyEngineError::NoWakeCommand{packageManager});
    }
    if (!scriptsEnabled) {
        plan.arguments.emplace_back("--ignore-scripts");
        // A .pnpmfile.cjs is code pnpm runs during the install, scripts disabled or not.
        if (packageManager == PackageManager::pnpm) plan.arguments.emplace_back("--ignore-pnpmfile");
    }
    plan.workingDirectory = workingDirectory;
    plan.scriptsEnabled = scriptsEnabled;
    return plan;
}

} // namespace korvane::safety
