#pragma once
// What orvanta-url answers for one request line. Kept apart from main() so that the unit
// tests check the tool's exact output against the URL test data.
//
// Header-only because the tool's target compiles a single source file; a field that needs
// the shell's logic library (how the shell classifies the URL, the deep-link route) goes
// into url_to_json below.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "url/url.h"

namespace orvanta::tools {

// Keys in the order a reader expects them, not nlohmann's alphabetical default.
using Json = nlohmann::ordered_json;

// The URL API's getters for a parsed URL, or {"failure": true} when it did not parse.
inline Json url_to_json(const Result<url::Url>& parsed) {
    if (!parsed) {
        return Json{{"failure", true}};
    }
    const url::Url& url = *parsed;
    return Json{
        {"href", url.href()},         {"protocol", url.protocol()}, {"username", url.username()},
        {"password", url.password()}, {"host", url.host()},         {"hostname", url.hostname()},
        {"port", url.port()},         {"pathname", url.pathname()}, {"search", url.search()},
        {"hash", url.hash()},
    };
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
