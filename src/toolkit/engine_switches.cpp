#include "toolkit/engine_switches.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace orvanta::toolkit {

namespace {

constexpr std::array SHELL_SWITCHES{
    // Each site (scheme and registrable domain) in a renderer process of its own, so that the
    // video players' frames and whatever they load never share a process with the
    // application's page and its call channel. Chromium 102 leaves this off for embedders.
    EngineSwitch{"--site-per-process", {}, false, "--disable-site-isolation-trials"},
    // With isolation on, the engine keeps a spare renderer process started for the next
    // site. The window shows one site and rarely leaves it, so the spare would be memory
    // held for nothing the whole time the shell runs.
    EngineSwitch{"--disable-features", "SpareRendererForSitePerProcess", true, {}},
};

constexpr std::string_view WEB_ENGINE_ARGS = "--webEngineArgs";

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view switch_name(std::string_view token) { return token.substr(0, token.find('=')); }

std::string_view switch_value(std::string_view token) {
    const auto equals = token.find('=');
    return equals == std::string_view::npos ? std::string_view{} : token.substr(equals + 1);
}

// A part the engine's splitter gives back as it is: one with a blank goes in quotes.
std::string quoted(std::string_view token) {
    if (token.find(' ') == std::string_view::npos) return std::string(token);
    return "\"" + std::string(token) + "\"";
}

bool list_holds(std::string_view list, std::string_view item) {
    while (!list.empty()) {
        const auto comma = list.find(',');
        if (list.substr(0, comma) == item) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace

std::span<const EngineSwitch> shell_engine_switches() { return SHELL_SWITCHES; }

std::vector<std::string> split_engine_switches(std::string_view text) {
    std::vector<std::string> parts;
    std::string part;
    bool in_part = false;
    bool in_quotes = false;
    for (const char c : text) {
        if (c == '"') {
            in_quotes = !in_quotes;
            in_part = true;
        } else if (c == ' ' && !in_quotes) {
            if (in_part) parts.push_back(std::move(part));
            part.clear();
            in_part = false;
        } else {
            part += c;
            in_part = true;
        }
    }
    if (in_part && !part.empty()) parts.push_back(std::move(part));
    return parts;
}

std::string merge_engine_switches(std::optional<std::string_view> environment,
                                  std::span<const std::string> arguments, std::span<const EngineSwitch> own) {
    std::string text;
    std::vector<std::string> tokens;
    if (environment) {
        text = std::string(*environment);
        tokens = split_engine_switches(text);
    } else {
        // Once the variable is set the engine ignores the command line, so what the user
        // gave there moves into the variable.
        const auto marker = std::find_if(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end(),
                                         [](const std::string& a) { return equal_ignoring_case(a, WEB_ENGINE_ARGS); });
        if (marker != arguments.end()) tokens.assign(marker + 1, arguments.end());
        // The variable has no way to spell a quote: one inside an argument is left out, so
        // that it cannot open a quote that swallows what follows.
        for (auto& token : tokens) token.erase(std::remove(token.begin(), token.end(), '"'), token.end());
        for (const auto& token : tokens) text += (text.empty() ? "" : " ") + quoted(token);
    }
    // The engine reads everything after a quote that is never closed as one part, blanks and
    // all, so a switch added after it would become part of the user's last one. The text is
    // written again from the parts the engine reads from it alone: the user's switches mean
    // what they meant, and ours stand on their own.
    if (std::count(text.begin(), text.end(), '"') % 2 != 0) {
        tokens = split_engine_switches(text);
        text.clear();
        for (const auto& token : tokens) {
            if (!token.empty()) text += (text.empty() ? "" : " ") + quoted(token);
        }
    }
    if (text.find_first_not_of(' ') == std::string::npos) text.clear();

    const auto append = [&text](std::string_view token) {
        if (!text.empty()) text += ' ';
        text += quoted(token);
    };
    const auto given = [&tokens](std::string_view name) {
        return std::any_of(tokens.begin(), tokens.end(), [name](const std::string& t) { return switch_name(t) == name; });
    };
    const auto given_any = [&given](std::string_view names) {
        while (!names.empty()) {
            const auto comma = names.find(',');
            if (given(names.substr(0, comma))) return true;
            if (comma == std::string_view::npos) break;
            names.remove_prefix(comma + 1);
        }
        return false;
    };
    for (const EngineSwitch& wanted : own) {
        if (given_any(wanted.unless)) continue;
        // The engine takes the last of several switches of one name.
        const auto last = std::find_if(tokens.rbegin(), tokens.rend(),
                                       [&](const std::string& t) { return switch_name(t) == wanted.name; });
        if (last == tokens.rend()) {
            append(wanted.value.empty() ? std::string(wanted.name)
                                        : std::string(wanted.name) + "=" + std::string(wanted.value));
            continue;
        }
        if (!wanted.list || list_holds(switch_value(*last), wanted.value)) continue;
        // A later switch of the same name replaces the user's, so it carries the user's items too.
        const std::string_view theirs = switch_value(*last);
        append(std::string(wanted.name) + "=" + std::string(theirs) + (theirs.empty() ? "" : ",") +
               std::string(wanted.value));
    }
    return text;
}

}  // namespace orvanta::toolkit
