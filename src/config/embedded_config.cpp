/*
 * Turns the build-time constants into one record that owns its strings, and answers questions
 * about that record. make_embedded_config does the building: a version or base address that does
 * not parse is returned as an error in place of a partial record, and the tables are copied
 * through to_strings and policy_from_table. is_own_page later compares addresses with the base
 * parsed there.
 */
#include "config/embedded_config.h"

#include <algorithm>
#include <limits>

#include "config/embedded_config_data.h"

namespace orvanta::config {
namespace {

std::vector<std::string> to_strings(std::span<const std::string_view> texts) {
    return {texts.begin(), texts.end()};
}

}  // namespace

Result<SemanticVersion> parse_version(std::string_view text) {
    const auto fail = [&] {
        return make_error("not a version of three dot-separated numbers: \"" + std::string(text) + "\"");
    };
    unsigned parts[3] = {};
    std::size_t position = 0;
    for (int index = 0; index < 3; ++index) {
        if (index > 0) {
            if (position >= text.size() || text[position] != '.') return fail();
            ++position;
        }
        const std::size_t start = position;
        unsigned long long value = 0;
        while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
            value = value * 10 + static_cast<unsigned>(text[position] - '0');
            // Tested after each digit, so value is small enough that the next multiplication
            // cannot wrap. With a 32-bit unsigned, 4294967295 passes and 4294967296 fails.
            if (value > std::numeric_limits<unsigned>::max()) return fail();
            ++position;
        }
        const std::size_t digits = position - start;
        // "1..2" fails for having no digits and "1.02.3" for its leading zero, while the single
        // zero in "1.0.3" is accepted.
        if (digits == 0 || (digits > 1 && text[start] == '0')) return fail();
        parts[index] = static_cast<unsigned>(value);
    }
    if (position != text.size()) return fail();
    return SemanticVersion{parts[0], parts[1], parts[2]};
}

std::string serialize_policy(std::span<const PolicyDirective> directives) {
    std::string text;
    for (const PolicyDirective& directive : directives) {
        if (!text.empty()) text += "; ";
        text += directive.name;
        for (const std::string& source : directive.sources) {
            text += ' ';
            text += source;
        }
    }
    return text;
}

std::vector<PolicyDirective> policy_from_table(std::span<const std::span<const std::string_view>> rows) {
    std::vector<PolicyDirective> directives;
    for (std::span<const std::string_view> row : rows) {
        // front() on an empty span is undefined, so such a row must be skipped; a row with a name
        // alone gives a directive without sources.
        if (row.empty()) continue;
        directives.push_back({std::string(row.front()), to_strings(row.subspan(1))});
    }
    return directives;
}

// The pointer leads into scopes and holds only until that vector changes or goes away. Of two
// scopes with the same key, the first is found.
const Scope* PagePermissionSet::find_scope(std::string_view key) const {
    const auto it = std::find_if(scopes.begin(), scopes.end(), [&](const Scope& s) { return s.key == key; });
    return it == scopes.end() ? nullptr : &*it;
}

Result<EmbeddedConfig> make_embedded_config() {
    EmbeddedConfig config;
    config.product_name = data::PRODUCT_NAME;
    config.version = data::VERSION;
    auto version = parse_version(data::VERSION);
    if (!version) return version.error();
    config.version_parts = version.value();
    config.identifier = data::IDENTIFIER;
    config.package_name = data::PACKAGE_NAME;
    config.authors = to_strings(data::AUTHORS);
    config.description = data::DESCRIPTION;

    auto base = url::parse(data::FRONTEND_BASE);
    if (!base) return make_error("front-end base address: " + base.error().description);
    config.frontend_base = std::move(base).value();

    config.content_security_policy = policy_from_table(data::CONTENT_SECURITY_POLICY);
    config.content_scheme = data::CONTENT_SCHEME;
    config.channel_scheme = data::CHANNEL_SCHEME;
    config.channel_loopback_host = data::CHANNEL_LOOPBACK_HOST;
    config.icon_files = to_strings(data::ICON_FILES);
    // The size is stated here and not derived from the table, which has to hold 32 * 32 * 4 = 4096
    // bytes to match it.
    config.default_window_icon = WindowIcon{
        32, 32, {data::DEFAULT_WINDOW_ICON_RGBA.begin(), data::DEFAULT_WINDOW_ICON_RGBA.end()}};

    // Outside a template the untaken branch is still compiled, so the validator constant must
    // exist even when the flag is false; the optional then stays empty.
    if constexpr (data::HAS_SHELL_SETTINGS) {
        config.plugins.shell = ShellSettings{std::string(data::SHELL_OPEN_VALIDATOR)};
    }
    if constexpr (data::HAS_DEEP_LINK_SETTINGS) {
        config.plugins.deep_link = DeepLinkSettings{to_strings(data::DEEP_LINK_SCHEMES)};
    }

    for (const data::ScopeData& scope : data::SCOPES) {
        config.permissions.scopes.push_back(
            {std::string(scope.key), to_strings(scope.allow), to_strings(scope.deny)});
    }
    for (const data::GrantData& grant : data::GRANTS) {
        Grant made{std::string(grant.operation), to_strings(grant.windows), to_strings(grant.webviews),
                   std::nullopt};
        // An empty scope text in the table means no scope, kept as nullopt so that it is not taken
        // for a key to look up.
        if (!grant.scope.empty()) made.scope = std::string(grant.scope);
        config.permissions.grants.push_back(std::move(made));
    }
    return config;
}

bool is_own_page(const url::Url& address, const EmbeddedConfig& config) {
    // Here the scheme alone decides, whatever the host. The emptiness test keeps an unset content
    // scheme from matching anything.
    if (!config.content_scheme.empty() && address.scheme() == config.content_scheme) return true;
    const url::Url& base = config.frontend_base;
    // All four parts must agree: with an https base, the same host over http or on another port is
    // not an own page.
    return address.scheme() == base.scheme() && address.host_kind() == base.host_kind() &&
           address.host_text() == base.host_text() && address.port_number() == base.port_number();
}

}  // namespace orvanta::config
