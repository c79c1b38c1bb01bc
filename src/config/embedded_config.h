#pragma once
// The configuration record compiled into the shell: identity, front end and the settings
// sections the services read when they are initialised. Built once at start-up and
// read-only afterwards.

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace orvanta::config {

struct DeepLinkSettings {
    std::vector<std::string> desktop_schemes;
};

struct ShellSettings {
    // Matched against a whole address before the shell service opens it for a page.
    std::string open_validator;
};

// A section that is absent leaves the service on its defaults.
struct PluginSettings {
    std::optional<ShellSettings> shell;
    std::optional<DeepLinkSettings> deep_link;
};

struct EmbeddedConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string package_name;
    std::string authors;
    std::string description;
    std::string frontend_base;  // APP_ORIGIN + "/"
    PluginSettings plugins;
};

// Builds the record from the build-time constants. Runs on the configuration thread.
Result<EmbeddedConfig> make_embedded_config();

}  // namespace orvanta::config
