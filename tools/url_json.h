#pragma once
// What orvanta-url answers for one request line. Kept apart from main() so that the unit
// tests check the tool's exact output against the URL test data.
//
// Besides the URL API's getters, each answer says how the shell's navigation policy
// classifies the URL ("class") and, for a deep link, which route it leads to ("route").

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "navigation/deep_links.h"
#include "navigation/navigation_policy.h"
#include "url/url.h"

namespace orvanta::tools {

// Keys in the order a reader expects them, not nlohmann's alphabetical default.
using Json = nlohmann::ordered_json;

inline constexpr std::string_view DEEP_LINK_SCHEME = "orvanta";

inline const char* destination_class_name(DestinationClass verdict) {
    switch (verdict) {
    case DestinationClass::InWindow:
        return "InWindow";
    case DestinationClass::SystemBrowser:
        return "SystemBrowser";
    case DestinationClass::Refused:
        break;
    }
    return "Refused";
}

// The URL API's getters, the policy's verdict and the deep-link route for a parsed URL, or
// {"failure": true} when it did not parse.
inline Json url_to_json(const Result<url::Url>& parsed) {
    if (!parsed) {
        return Json{{"failure", true}};
    }
    const url::Url& url = *parsed;
    Json answer{
        {"href", url.href()},         {"protocol", url.protocol()}, {"username", url.username()},
        {"password", url.password()}, {"host", url.host()},         {"hostname", url.hostname()},
        {"port", url.port()},         {"pathname", url.pathname()}, {"search", url.search()},
        {"hash", url.hash()},
    };
    // Where the shell would send it, had the window been asked to go there.
    answer["class"] = destination_class_name(classify_destination(url));
    // What a deep link of the shell's scheme turns into.
    if (url.scheme() == DEEP_LINK_SCHEME) {
        answer["route"] = route_from_deep_link(url);
    }
    return answer;
}

// Answers one line {"input": "...", "base": "..."}, base optional or null. A base that
// does not parse fails the request, as it fails new URL(input, base). A line that is not
// such an object gives {"failure": true, "error": "..."}.
inline Json answer_line(std::string_view line) {
    const auto malformed = [](std::string error) { return Json{{"failure", true}, {"error", std::move(error)}}; };
    const Json request = Json::parse(line.begin(), line.end(), nullptr, false);
    if (request.is_discarded()) {
        return malformed("not a JSON text (or not UTF-8)");
    }
    if (!request.is_object()) {
        return malformed("expected a JSON object");
    }
    const auto input = request.find("input");
    if (input == request.end() || !input->is_string()) {
        return malformed("\"input\" must be a string");
    }
    const auto base = request.find("base");
    if (base == request.end() || base->is_null()) {
        return url_to_json(url::parse(input->get_ref<const std::string&>()));
    }
    if (!base->is_string()) {
        return malformed("\"base\" must be a string or null");
    }
    return url_to_json(url::parse(input->get_ref<const std::string&>(), base->get_ref<const std::string&>()));
}

}  // namespace orvanta::tools
