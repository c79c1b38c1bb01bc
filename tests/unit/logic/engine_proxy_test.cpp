/*
 * Checks how the desktop's proxy settings become switches for the engine. desktop_proxy_switches
 * turns mode, servers and direct hosts into name and value pairs, and the table-driven tests
 * compare these exactly. proxy_variables_set looks for proxy variables through a lookup function,
 * so the tests need not touch the real environment. merge_engine_switches then adds such a switch
 * to the user's text unless a proxy switch is already there. As the settings end up inside one
 * switch text, a group of cases tries blanks, quotes and separators in them.
 */
#include "toolkit/engine_proxy.h"

#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/engine_switches.h"

namespace orvanta::toolkit {
namespace {

using Mode = DesktopProxy::Mode;
using Switches = std::vector<ProxySwitch>;

// Servers left out stay default-constructed, and the cases rely on such a server counting as not
// set: with only the first one given, the result holds just an "http=" rule.
DesktopProxy manual(DesktopProxy::Server http, DesktopProxy::Server https = {}, DesktopProxy::Server socks = {},
                    std::vector<std::string> ignore = {}, bool same = false) {
    DesktopProxy p;
    p.mode = Mode::Manual;
    p.http = std::move(http);
    p.https = std::move(https);
    p.socks = std::move(socks);
    p.ignore_hosts = std::move(ignore);
    p.same_for_all = same;
    return p;
}

DesktopProxy automatic(std::string url) {
    DesktopProxy p;
    p.mode = Mode::Automatic;
    p.autoconfig_url = std::move(url);
    return p;
}

struct SwitchCase {
    const char* what;
    DesktopProxy proxy;
    Switches expected;
};

void expect_switches(std::span<const SwitchCase> cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Compares whole vectors, so the order counts too: the bypass list has to come after the
        // server.
        EXPECT_EQ(desktop_proxy_switches(c.proxy), c.expected);
    }
}

TEST(DesktopProxySwitches, TheDesktopsSettingsAsTheEnginesSwitches) {
    // The mode decides first, and servers are ignored when it is None. A server needs a host and a
    // port from 1 to 65535: 0 and 65536 drop that server only, and the others keep their rules. If
    // none is left, there is no switch at all. With the same server for all, the HTTP one is
    // written without a scheme and {"other", 1} is ignored. An IPv6 host gets brackets before its
    // port, yet stands bare in the bypass list.
    const SwitchCase cases[] = {
        {"no proxy: nothing", DesktopProxy{}, {}},
        {"no proxy, even with servers filled in", [] {
             // manual() sets the mode to Manual, so it is switched back afterwards to keep a
             // filled-in server under mode None.
             auto p = manual({"proxy.local", 3128});
             p.mode = Mode::None;
             return p;
         }(), {}},
        {"one HTTP server", manual({"proxy.local", 3128}), {{"--proxy-server", "http=proxy.local:3128"}}},
        {"one server for every scheme", manual({"proxy.local", 3128}, {"other", 1}, {}, {}, true),
         {{"--proxy-server", "proxy.local:3128"}}},
        {"a server per scheme, SOCKS as version 5",
         manual({"h", 80}, {"s", 443}, {"socks.local", 1080}),
         {{"--proxy-server", "http=h:80;https=s:443;socks=socks5://socks.local:1080"}}},
        {"an IPv6 server in brackets", manual({"::1", 8080}), {{"--proxy-server", "http=[::1]:8080"}}},
        {"the hosts to reach directly", manual({"h", 80}, {}, {}, {"localhost", "127.0.0.0/8", "::1", "*.corp.local"}),
         {{"--proxy-server", "http=h:80"}, {"--proxy-bypass-list", "localhost;127.0.0.0/8;::1;*.corp.local"}}},
        {"manual without a usable server: nothing", manual({"", 3128}, {"s", 0}), {}},
        {"a port out of range is no server", manual({"h", 65536}, {"s", 443}), {{"--proxy-server", "https=s:443"}}},
        {"automatic with a PAC address", automatic("http://wpad.corp.local/proxy.pac"),
         {{"--proxy-pac-url", "http://wpad.corp.local/proxy.pac"}}},
        {"automatic without an address: the engine looks for one", automatic(""), {{"--proxy-auto-detect", ""}}},
    };
    expect_switches(cases);
}

TEST(DesktopProxySwitches, ASettingCannotAddSwitchesOrRulesOfItsOwn) {
    // A semicolon separates rules and a blank separates switches. Pasted in unchecked, the host
    // "h;https=evil" with port 80 would give "http=h;https=evil:80", a second rule out of one
    // setting. A bad value is dropped whole, not repaired: a bad server or bypass entry leaves its
    // neighbours in place, and a bad PAC address gives no switch, not even the auto-detect one.
    const SwitchCase cases[] = {
        {"a blank in the host", manual({"h --no-sandbox", 80}), {}},
        {"a quote in the host", manual({"h\"", 80}), {}},
        {"a rule separator in the host", manual({"h;https=evil", 80}, {"s", 443}), {{"--proxy-server", "https=s:443"}}},
        {"a scheme smuggled in as a host", manual({"socks5://x", 80}), {}},
        {"a bypass entry with a blank or separator is dropped, the others kept",
         manual({"h", 80}, {}, {}, {"a b", "c;d", "good.local"}),
         {{"--proxy-server", "http=h:80"}, {"--proxy-bypass-list", "good.local"}}},
        {"a PAC address with a blank", automatic("http://x/p.pac --no-sandbox"), {}},
        {"a PAC address with a quote", automatic("http://x/\"p.pac"), {}},
    };
    expect_switches(cases);
}

TEST(DesktopProxySwitches, AnyProxyVariableInEitherCaseWins) {
    const struct {
        const char* what;
        std::map<std::string, std::string> environment;
        bool expected;
    } cases[] = {
        {"none", {}, false},
        {"unrelated ones", {{"HOME", "/h"}, {"ftp_proxy", "http://p:1"}}, false},
        {"set but empty", {{"http_proxy", ""}, {"HTTPS_PROXY", ""}}, false},
        {"http_proxy", {{"http_proxy", "http://p:1"}}, true},
        {"HTTPS_PROXY", {{"HTTPS_PROXY", "http://p:1"}}, true},
        {"all_proxy", {{"all_proxy", "socks5://p:1"}}, true},
        {"ALL_PROXY", {{"ALL_PROXY", "socks5://p:1"}}, true},
        {"no_proxy alone", {{"no_proxy", "localhost"}}, true},
        {"NO_PROXY alone", {{"NO_PROXY", "localhost"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Keeps "not set" (nullopt) apart from "set but empty", so that the case with empty values
        // really tests the second; both must count as no proxy.
        const auto variable = [&c](std::string_view name) -> std::optional<std::string> {
            const auto found = c.environment.find(std::string(name));
            if (found == c.environment.end()) return std::nullopt;
            return found->second;
        };
        EXPECT_EQ(proxy_variables_set(variable), c.expected);
    }
}

TEST(DesktopProxySwitches, AProxySwitchOfTheUsersKeepsTheDesktopsOut) {
    // The last field names the switches whose presence in the user's text keeps this one out. It
    // covers more than the switch's own name: "--no-proxy-server" blocks the PAC address as well.
    const std::array own{EngineSwitch{"--proxy-pac-url", "http://x/p.pac", false, USER_PROXY_SWITCHES}};
    const std::pair<const char*, std::string> cases[] = {
        {"--lang=tr", "--lang=tr --proxy-pac-url=http://x/p.pac"},
        {"--proxy-server=http://127.0.0.1:1", "--proxy-server=http://127.0.0.1:1"},
        {"--no-proxy-server", "--no-proxy-server"},
        {"--proxy-auto-detect", "--proxy-auto-detect"},
        {"--proxy-bypass-list=a", "--proxy-bypass-list=a"},
        {"--proxy-pac-url=http://mine/p.pac", "--proxy-pac-url=http://mine/p.pac"},
    };
    for (const auto& [given, expected] : cases) {
        SCOPED_TRACE(given);
        // The single argument stands for the program's name, which adds nothing to the result.
        EXPECT_EQ(merge_engine_switches(given, std::vector<std::string>{"p"}, own), expected);
    }
}

}  // namespace
}  // namespace orvanta::toolkit
