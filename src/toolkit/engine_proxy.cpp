/*
 * Turns the desktop's proxy settings into command-line switches for the engine, and tells whether
 * the proxy variables already hold a value. desktop_proxy_switches picks by mode; manual settings
 * go through manual_switches, which has server_text check and format each server. Values that fail
 * the character or port checks are dropped, and when nothing usable remains the list is empty.
 */
#include "toolkit/engine_proxy.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace orvanta::toolkit {

namespace {

constexpr std::array<std::string_view, 4> PROXY_VARIABLES{"http_proxy", "https_proxy", "all_proxy", "no_proxy"};

// A host name, an IPv4 address or a bracketless IPv6 address; bypass entries also take the
// wildcard, a port and a prefix length ("*.example.com", "10.0.0.0/8", "host:8080").
bool plain_host(std::string_view text, std::string_view extra) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [extra](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' || c == ':' ||
               extra.find(c) != std::string_view::npos;
    });
}

// An address of the configuration file: printable, without blanks, quotes or a separator.
bool plain_address(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return c > ' ' && c < 0x7f && c != '"' && c != ';' && c != ',' && c != '\\';
    });
}

std::optional<std::string> server_text(const DesktopProxy::Server& server) {
    // A server left at its defaults, with an empty host and port 0, is refused here and so adds no
    // rule.
    if (!plain_host(server.host, "[]") || server.port < 1 || server.port > 65535) return std::nullopt;
    // Brackets keep the address's colons apart from the port's: "::1" with port 3128 becomes
    // "[::1]:3128". A host already in brackets is kept as it is.
    const bool ipv6 = server.host.find(':') != std::string::npos && server.host.front() != '[';
    return (ipv6 ? "[" + server.host + "]" : server.host) + ":" + std::to_string(server.port);
}

std::vector<ProxySwitch> manual_switches(const DesktopProxy& proxy) {
    const auto http = server_text(proxy.http);
    std::string rules;
    const auto add = [&rules](std::string_view rule) { rules += (rules.empty() ? "" : ";") + std::string(rule); };
    // A rule without a scheme serves them all. If the shared HTTP server is unusable, the other
    // branch still tries the HTTPS and SOCKS ones.
    if (proxy.same_for_all && http) {
        add(*http);
    } else {
        if (http) add("http=" + *http);
        if (const auto https = server_text(proxy.https)) add("https=" + *https);
        // GNOME's SOCKS server is a version 5 one, for whatever the others do not carry.
        if (const auto socks = server_text(proxy.socks)) add("socks=socks5://" + *socks);
    }
    // Without a server there is nothing to bypass, so ignore_hosts is not even read.
    if (rules.empty()) return {};
    std::vector<ProxySwitch> switches{{"--proxy-server", rules}};
    std::string bypass;
    for (const auto& host : proxy.ignore_hosts) {
        if (plain_host(host, "*/[]")) bypass += (bypass.empty() ? "" : ";") + host;
    }
    if (!bypass.empty()) switches.push_back({"--proxy-bypass-list", bypass});
    return switches;
}

}  // namespace

bool proxy_variables_set(const std::function<std::optional<std::string>(std::string_view)>& variable) {
    return std::any_of(PROXY_VARIABLES.begin(), PROXY_VARIABLES.end(), [&variable](std::string_view name) {
        std::string upper(name);
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
        // A variable set to empty text counts as not set, and no_proxy alone is enough for true.
        const auto lower_value = variable(name);
        const auto upper_value = variable(upper);
        return (lower_value && !lower_value->empty()) || (upper_value && !upper_value->empty());
    });
}

std::vector<ProxySwitch> desktop_proxy_switches(const DesktopProxy& proxy) {
    switch (proxy.mode) {
    case DesktopProxy::Mode::None:
        return {};
    case DesktopProxy::Mode::Manual:
        return manual_switches(proxy);
    case DesktopProxy::Mode::Automatic:
        if (proxy.autoconfig_url.empty()) return {{"--proxy-auto-detect", {}}};
        // An unusable address gives no switch at all; it does not fall back to auto-detection,
        // which is for an empty one.
        if (!plain_address(proxy.autoconfig_url)) return {};
        return {{"--proxy-pac-url", proxy.autoconfig_url}};
    }
    return {};
}

}  // namespace orvanta::toolkit
