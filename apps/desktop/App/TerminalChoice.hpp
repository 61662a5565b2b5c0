#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>
#include <QString>

#include "Services/SettingsStore.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop {

// The terminal projects open in: the stored choice, the table of terminals the settings offer, and
// which of them this computer has. Main thread only.
class TerminalChoice final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString terminalBundleID READ terminalBundleIDText NOTIFY terminalBundleIDChanged)

public:
    // A terminal the settings offer: `bundleID` is the program's name on the search path.
    struct Terminal {
        std::string bundleID;
        std::string displayName;
        bool operator==(const Terminal&) const = default;
    };

    // A terminal found on this computer.
    struct ResolvedTerminal {
        std::string program;
        std::string displayName;
        bool operator==(const ResolvedTerminal&) const = default;
    };

    // Finds an installed program by name: its absolute path, or nothing.
    using Workspace = std::function<std::optional<std::string>(const std::string& name)>;

    static constexpr const char* defaultTerminal = "x-terminal-emulator";

    // Reads the stored choice; writes nothing. Without `workspace` programs are looked up on $PATH.
    explicit TerminalChoice(std::shared_ptr<SettingsStore> defaults, Workspace workspace = {},
                            QObject* parent = nullptr);

    // The rows offered, in order; the first stands for the desktop's default terminal.
    static const std::vector<Terminal>& terminals();
    // Looks `name` up on $PATH (absolute entries only): an executable regular file.
    static std::optional<std::string> findOnSearchPath(const std::string& name);

    const std::string& terminalBundleID() const { return terminalBundleID_; }
    QString terminalBundleIDText() const { return QString::fromStdString(terminalBundleID_); }
    void setTerminalBundleID(const std::string& value);

    // The table's terminals that are installed, in table order.
    std::vector<Terminal> installedTerminals() const;
    // The chosen terminal when installed, else $TERMINAL's, else the first installed of the table, else nothing.
    std::optional<ResolvedTerminal> resolvedTerminal() const;

signals:
    void terminalBundleIDChanged();

private:
    std::shared_ptr<SettingsStore> defaults_;
    Workspace workspace_;
    std::string terminalBundleID_;
};

} // namespace korvane::desktop
