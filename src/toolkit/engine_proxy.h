#pragma once
// The desktop's proxy settings handed to the engine as its proxy switches. The engine follows
// the proxy variables (http_proxy, https_proxy, all_proxy, no_proxy) by itself but not the
// desktop's settings; those are read by the platform code and turned into switches here.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::toolkit {

// The desktop's proxy settings, as GNOME's org.gnome.system.proxy holds them.
struct DesktopProxy {
    enum class Mode { None, Manual, Automatic };
    struct Server {
        std::string host;
        int port = 0;
    };
    Mode mode = Mode::None;
    // Manual: a server per scheme; with same_for_all, the HTTP one for every scheme.
    Server http;
    Server https;
    Server socks;
    bool same_for_all = false;
    std::vector<std::string> ignore_hosts;
    // Automatic: the address of the proxy auto-configuration (PAC) file; empty: the engine
    // looks for one on the network (WPAD).
    std::string autoconfig_url;
};

struct ProxySwitch {
    std::string name;   // with its dashes
    std::string value;  // empty: a switch without a value
    bool operator==(const ProxySwitch&) const = default;
};

// The variables that set the engine's proxy, in either case.
bool proxy_variables_set(const std::function<std::optional<std::string>(std::string_view)>& variable);

// The engine's proxy switches: any one of them given by the user means the user chose, and the
// desktop's settings add nothing.
inline constexpr std::string_view USER_PROXY_SWITCHES =
    "--proxy-server,--proxy-pac-url,--proxy-auto-detect,--no-proxy-server,--proxy-bypass-list";

// The switches that make the engine use the desktop's settings; none for "no proxy" and for
// settings that name nothing usable. A host, address or bypass entry that is not a plain
// name (a blank, a quote, a separator of the switch's own syntax) is left out, so that a
// setting can never add a switch or a rule of its own.
std::vector<ProxySwitch> desktop_proxy_switches(const DesktopProxy& proxy);

}  // namespace orvanta::toolkit
