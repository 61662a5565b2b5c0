#pragma once

#include "Services/LoginItem.hpp"

namespace korvane::desktop::testing {

// Never opens at login and ignores every change, so no test writes the real autostart entry.
class NoLoginItem final : public LoginItemControlling {
public:
    bool isEnabled() const override { return false; }
    void setEnabled(bool) override {}
};

} // namespace korvane::desktop::testing
