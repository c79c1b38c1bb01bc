// The URL serialiser and the URL API's getters.

#include "url/url.h"

#include "url/scheme.h"

namespace orvanta::url {
namespace {

// The test is for presence, not value, so a stored port 0 is still written as ":0".
void append_port(std::string& out, std::optional<std::uint16_t> port) {
    if (port) {
        out.push_back(':');
        out += std::to_string(*port);
    }
}

// @see https://url.spec.whatwg.org/#url-path-serializer
void append_path(std::string& out, bool opaque, const std::vector<std::string>& path) {
    // An opaque path must hold exactly one string: front() on an empty vector is undefined, and
    // further elements would be dropped.
    if (opaque) {
        out += path.front();
        return;
    }
    // The slash goes before each segment, so {"a", ""} gives "/a/" and an empty list gives
    // nothing.
    for (const std::string& segment : path) {
        out.push_back('/');
        out += segment;
    }
}

}  // namespace

bool Url::is_special() const noexcept { return detail::find_special_scheme(scheme_) != nullptr; }

// @see https://url.spec.whatwg.org/#concept-url-serializer
std::string Url::href() const {
    std::string out;
    // Only an estimate: path segments are not counted, so a long path can still make the string
    // grow.
    out.reserve(scheme_.size() + username_.size() + password_.size() + host_.size() + 16 +
                (query_ ? query_->size() : 0) + (fragment_ ? fragment_->size() : 0));
    out += scheme_;
    out.push_back(':');
    if (host_kind_ != HostKind::None) {
        out += "//";
        // A password without a username is still written, as ":secret@"; with both empty the '@'
        // is left out too.
        if (!username_.empty() || !password_.empty()) {
            out += username_;
            if (!password_.empty()) {
                out.push_back(':');
                out += password_;
            }
            out.push_back('@');
        }
        out += host_;
        append_port(out, port_);
    } else if (!opaque_path_ && path_.size() > 1 && path_[0].empty()) {
        // Without it, "web+demo:/.//x" would come back as a URL whose host is "x".
        out += "/.";
    }
    append_path(out, opaque_path_, path_);
    // Presence alone decides here, so an empty query keeps its bare '?' and the URL survives being
    // parsed again. search() differs: it gives "" for an empty query as well as for a missing one.
    if (query_) {
        out.push_back('?');
        out += *query_;
    }
    if (fragment_) {
        out.push_back('#');
        out += *fragment_;
    }
    return out;
}

// @see https://url.spec.whatwg.org/#dom-url-protocol
std::string Url::protocol() const { return scheme_ + ":"; }

// @see https://url.spec.whatwg.org/#dom-url-host
std::string Url::host() const {
    std::string out = host_;
    append_port(out, port_);
    return out;
}

// @see https://url.spec.whatwg.org/#dom-url-hostname
std::string Url::hostname() const { return host_; }

// @see https://url.spec.whatwg.org/#dom-url-port
std::string Url::port() const { return port_ ? std::to_string(*port_) : std::string(); }

// @see https://url.spec.whatwg.org/#dom-url-pathname
std::string Url::pathname() const {
    std::string out;
    append_path(out, opaque_path_, path_);
    return out;
}

// @see https://url.spec.whatwg.org/#dom-url-search
std::string Url::search() const {
    if (!query_ || query_->empty()) {
        return {};
    }
    return "?" + *query_;
}

// @see https://url.spec.whatwg.org/#dom-url-hash
std::string Url::hash() const {
    // As in search(), "x#" and "x" cannot be told apart by this getter; fragment() and href() keep
    // the difference.
    if (!fragment_ || fragment_->empty()) {
        return {};
    }
    return "#" + *fragment_;
}

// @see https://url.spec.whatwg.org/#concept-url-origin
// @see https://url.spec.whatwg.org/#ascii-serialisation-of-an-origin
std::string Url::origin() const {
    if (scheme_ == "blob") {
        // A blob: URL made by a page carries that page's origin in its path.
        const Result<Url> inner = parse(pathname());
        if (inner.ok() && (inner->scheme_ == "http" || inner->scheme_ == "https")) {
            return inner->origin();
        }
        return "null";
    }
    const detail::SpecialScheme* special = detail::find_special_scheme(scheme_);
    // "file" is in the special table but has no host-based origin, so it is excluded by name.
    if (special == nullptr || scheme_ == "file") {
        return "null";
    }
    std::string out = scheme_;
    out += "://";
    out += host_;
    append_port(out, port_);
    return out;
}

}  // namespace orvanta::url
