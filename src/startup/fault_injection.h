#pragma once
// Test builds only (orvanta-desktop-faults): makes the build or the set-up step fail on
// request, so that tests can watch the real fatal paths of the real executable, and gives
// the content scheme a page to serve, so that they can watch what such a page runs under.
// The shipped executable does not contain this file.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "startup/run_shell.h"

namespace orvanta::startup {

inline void inject_faults(ShellParts& parts) {
    // ORVANTA_TEST_CONTENT_PAGE names an HTML file served as <content scheme>://localhost/test.html.
    if (const char* page = std::getenv("ORVANTA_TEST_CONTENT_PAGE"); page && *page) {
        std::ifstream file(page, std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        parts.make_config = [bytes = std::move(bytes)] {
            auto config = config::make_embedded_config();
            if (config) config->content_files.push_back({"/test.html", "text/html", bytes});
            return config;
        };
    }
    const char* fault = std::getenv("ORVANTA_TEST_FAULT");
    const std::string_view which = fault ? fault : "";
    if (which == "build") {
        // A settings section that cannot be read: the deep-link service refuses it.
        parts.make_config = [] {
            auto config = config::make_embedded_config();
            if (config) config->plugins.deep_link = config::DeepLinkSettings{{"Orvanta:"}};
            return config;
        };
    } else if (which == "setup") {
        parts.setup = [](toolkit::Application&) -> Status { return make_error("injected set-up failure"); };
    } else if (which == "config") {
        parts.make_config = []() -> Result<config::EmbeddedConfig> {
            return make_error("injected configuration failure");
        };
    }
}

}  // namespace orvanta::startup
