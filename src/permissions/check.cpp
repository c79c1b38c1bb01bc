/*
 * Decides whether a page call may run by passing it through a fixed series of gates: the operation
 * is offered, a grant names it, a grant fits the calling window or web view, and the document is
 * an own page. The first gate that fails gives the refusal. The operation's arguments take no
 * part; an allowed decision carries the grant's scope, and testing an address is left to
 * scope_allows and validator_allows.
 */
#include "permissions/check.h"

#include <algorithm>
#include <regex>

#include "permissions/operations.h"

namespace orvanta::permissions {

bool wildcard_match(std::string_view pattern, std::string_view text) {
    // Greedy with one backtrack point: linear in practice, and no recursion for a page to
    // drive deep with a long address.
    std::size_t p = 0, t = 0;
    // star is the last '*' seen in the pattern, npos until there is one; resume is where the text
    // after its run is tried.
    std::size_t star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            // The star takes one more character and the rest of the pattern starts over: "*ab" on
            // "aab" fails at the second 'a', moves resume from 0 to 1, then matches.
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool scope_allows(const config::Scope& scope, std::string_view address) {
    const auto matches = [&](const std::string& pattern) { return wildcard_match(pattern, address); };
    // An empty allow list lets nothing through, and a denied match outweighs any allowed one.
    return std::any_of(scope.allow.begin(), scope.allow.end(), matches) &&
           std::none_of(scope.deny.begin(), scope.deny.end(), matches);
}

bool validator_allows(std::string_view expression, std::string_view address) {
    if (address.size() > MAX_VALIDATED_ADDRESS_BYTES) return false;
    // Matching can throw regex_error as well as compiling, so both stand inside the try.
    try {
        const std::regex validator(expression.begin(), expression.end(), std::regex::ECMAScript);
        return std::regex_match(address.begin(), address.end(), validator);
    } catch (const std::regex_error&) {
        return false;
    }
}

Decision check_page_call(const config::EmbeddedConfig& config, std::string_view operation, const Caller& caller) {
    Decision decision;
    const OperationInfo* info = find_operation(operation);
    if (!info || !info->offered) {
        decision.refusal = Refusal::NotOffered;
        return decision;
    }
    // The set has no refusals of its own: an operation without a grant is refused.
    bool any_grant = false;
    const config::Grant* kept = nullptr;
    for (const config::Grant& grant : config.permissions.grants) {
        if (grant.operation != operation) continue;
        any_grant = true;
        const auto label_matches = [](std::string_view label) {
            // The empty label is ruled out first, because "*" would match it.
            return [label](const std::string& pattern) { return !label.empty() && wildcard_match(pattern, label); };
        };
        const bool window_ok = std::any_of(grant.windows.begin(), grant.windows.end(), label_matches(caller.window));
        const bool webview_ok =
            std::any_of(grant.webviews.begin(), grant.webviews.end(), label_matches(caller.webview));
        // Either label is enough. The first fitting grant in configuration order wins, so its
        // scope applies even where a later grant names another.
        if (window_ok || webview_ok) {
            kept = &grant;
            break;
        }
    }
    if (!any_grant) {
        decision.refusal = Refusal::NoGrant;
        return decision;
    }
    if (!kept) {
        decision.refusal = Refusal::NotThisView;
        return decision;
    }
    // Every grant of this set is for own pages only.
    if (!caller.document || !config::is_own_page(*caller.document, config)) {
        decision.refusal = Refusal::RemotePage;
        return decision;
    }
    decision.allowed = true;
    if (kept->scope) decision.scope = config.permissions.find_scope(*kept->scope);
    return decision;
}

}  // namespace orvanta::permissions
