#pragma once
// The decision on one page call, before any operation runs. Everything it looks at comes
// from the engine: the labels of the window and web view the call came through, and the
// address (origin) of the document that made it. Nothing the page sends takes part.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "config/embedded_config.h"
#include "url/url.h"

namespace orvanta::permissions {

struct Caller {
    std::string_view window;   // empty: the call came through no window of ours
    std::string_view webview;
    // The calling document's address as the engine reports it; none when the engine could
    // not tell (an opaque origin, a worker without a page), which is never an own page.
    const url::Url* document = nullptr;
};

enum class Refusal {
    NotOffered,   // the toolkit has no such operation
    NoGrant,      // no grant names the operation
    NotThisView,  // no grant for this window or web view
    RemotePage,   // the calling document is not one of the application's own pages
};

struct Decision {
    bool allowed = false;
    Refusal refusal = Refusal::NoGrant;    // when refused
    const config::Scope* scope = nullptr;  // when allowed and the grant names one
};

Decision check_page_call(const config::EmbeddedConfig& config, std::string_view operation, const Caller& caller);

// A label or URL pattern: "*" stands for any run of characters, slashes included; every
// other character matches itself, letters in their case.
bool wildcard_match(std::string_view pattern, std::string_view text);

// Whether `address` passes a scope: it matches an allowed entry and no denied one.
bool scope_allows(const config::Scope& scope, std::string_view address);

// The longest address a validator is run on, in bytes. The standard library's matcher
// recurses once per character, so a page's megabyte-long address would overflow the stack
// of the thread that answers page calls; at this length it stays far from that in every
// build, sanitised ones included.
inline constexpr std::size_t MAX_VALIDATED_ADDRESS_BYTES = 4096;

// Whether the whole address matches the regular expression (ECMAScript, as if between "^"
// and "$"). "." matches no line break, so an address with one never passes "https://.+".
// An expression that does not compile, or an address longer than
// MAX_VALIDATED_ADDRESS_BYTES, lets nothing through.
bool validator_allows(std::string_view expression, std::string_view address);

}  // namespace orvanta::permissions
