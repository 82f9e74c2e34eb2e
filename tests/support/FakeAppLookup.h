#pragma once

#include "platform/AppLookup.h"

#include <map>

namespace tavimo::test {

// The apps the desktop knows, by process id, as the test lists them.
class FakeAppLookup final : public AppLookup {
public:
    std::map<std::int32_t, DesktopApp> apps;

    std::optional<DesktopApp> app(std::int32_t pid) const override {
        const auto it = apps.find(pid);
        return it == apps.end() ? std::nullopt : std::optional<DesktopApp>(it->second);
    }
};

} // namespace tavimo::test
