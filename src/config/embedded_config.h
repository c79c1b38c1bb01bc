#pragma once
// The configuration record compiled into the shell: identity, front end, content security
// policy, icons, the services' settings and the page permission set. Its values come from
// config/app.json, turned into constants when the program is built; the record is built
// once at start-up and read-only afterwards.

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "url/url.h"

namespace orvanta::config {

struct SemanticVersion {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
    friend auto operator<=>(const SemanticVersion&, const SemanticVersion&) = default;
};

// "MAJOR.MINOR.PATCH": three decimal numbers without leading zeros, nothing before or after.
Result<SemanticVersion> parse_version(std::string_view text);

struct PolicyDirective {
    std::string name;
    std::vector<std::string> sources;
};

// The policy as one header value: each directive as its name and its sources separated by
// single spaces, the directives joined by "; ", nothing after the last.
std::string serialize_policy(std::span<const PolicyDirective> directives);

// The directives of a generated table, each row its name followed by its sources.
std::vector<PolicyDirective> policy_from_table(std::span<const std::span<const std::string_view>> rows);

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

// Allowed and denied entries of a grant's scope, looked up by the key the grant carries.
struct Scope {
    std::string key;
    std::vector<std::string> allow;
    std::vector<std::string> deny;
};

// One grant: an operation, for windows and web views whose labels match the patterns, for
// the application's own pages only.
struct Grant {
    std::string operation;
    std::vector<std::string> windows;
    std::vector<std::string> webviews;
    std::optional<std::string> scope;
};

// An operation without a grant is refused; there are no refusals of their own.
struct PagePermissionSet {
    std::vector<Grant> grants;
    std::vector<Scope> scopes;
    const Scope* find_scope(std::string_view key) const;
};

// Raw pixels of a window icon: RGBA, not premultiplied, rows from the top.
struct WindowIcon {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<std::uint8_t> rgba;
};

// A file the shell serves itself, at "<content scheme>://localhost<path>".
struct ContentFile {
    std::string path;  // from the "/" on
    std::string media_type;
    std::string bytes;
};

struct EmbeddedConfig {
    std::string product_name;
    std::string version;
    SemanticVersion version_parts;
    std::string identifier;
    std::string package_name;
    std::vector<std::string> authors;
    std::string description;  // one line of Turkish
    url::Url frontend_base;   // APP_ORIGIN + "/"
    std::vector<PolicyDirective> content_security_policy;
    // Names of the toolkit's own: the scheme the shell serves itself (nothing, as it embeds
    // no front end), and the page-to-host channel's scheme and loopback host.
    std::string content_scheme;
    std::string channel_scheme;
    std::string channel_loopback_host;
    // What the content scheme serves: nothing, as the configuration embeds no front end
    // (only the test build adds a page, to show what such a page runs under).
    std::vector<ContentFile> content_files;
    std::vector<std::string> icon_files;  // relative to the configuration's folder
    WindowIcon default_window_icon;       // for every window given no icon of its own
    PluginSettings plugins;
    PagePermissionSet permissions;

    std::string policy_text() const { return serialize_policy(content_security_policy); }
};

// Builds the record from the build-time constants. Runs on the configuration thread.
Result<EmbeddedConfig> make_embedded_config();

// Whether a page at `address` is one of the application's own: the same scheme, host and
// port as the front-end base address, whatever its path, query or fragment; or a page of
// the shell's own content scheme.
bool is_own_page(const url::Url& address, const EmbeddedConfig& config);

}  // namespace orvanta::config
