#pragma once

#include "support/x11/TemporaryFolder.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nokto::test {

// A real-desktop test whose settings, logs and caches live in a private folder: the folder stands for
// the user's configuration, state and cache folders while the test runs. Skips without a display.
class X11FolderFixture : public ::testing::Test {
protected:
    // A fixture that builds more calls this first and goes on only when
    // `IsSkipped() || HasFatalFailure()` is false.
    void SetUp() override {
        if (!hasDisplay())
            GTEST_SKIP() << "no X display";
        ensureApplication();
        for (const char* variable : variables) {
            const char* old = std::getenv(variable);
            saved.emplace_back(variable, old ? std::optional<std::string>(old) : std::nullopt);
            setenv(variable, folder.path().c_str(), 1);
        }
    }

    // A fixture with a TearDown of its own calls this last.
    void TearDown() override {
        for (const auto& [variable, value] : saved) {
            if (value)
                setenv(variable, value->c_str(), 1);
            else
                unsetenv(variable);
        }
    }

    static constexpr const char* variables[] = {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"};
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    TemporaryFolder folder;
};

} // namespace nokto::test
