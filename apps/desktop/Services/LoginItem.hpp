#pragma once

#include <string>

namespace korvane::desktop {

// Whether the application opens when the user logs in.
class LoginItemControlling {
public:
    virtual ~LoginItemControlling() = default;
    virtual bool isEnabled() const = 0;
    // Throws std::runtime_error with a sentence for the user when the change could not be made.
    virtual void setEnabled(bool enabled) = 0;
};

// The freedesktop.org autostart entry "$XDG_CONFIG_HOME/autostart/korvane.desktop": written to open at
// login, removed to stop. An entry marked Hidden counts as off, as the session manager reads it.
class SystemLoginItem final : public LoginItemControlling {
public:
    // `executable` is what the entry starts; this program's own file when empty.
    explicit SystemLoginItem(std::string executable = {});

    bool isEnabled() const override;
    void setEnabled(bool enabled) override;

    // Where the entry lives, read from the environment at each call.
    static std::string entryPath();
    // The entry's text for `executable`, its Exec quoted as the desktop-entry rules want.
    static std::string entryText(const std::string& executable);

private:
    std::string executable_;
};

} // namespace korvane::desktop
