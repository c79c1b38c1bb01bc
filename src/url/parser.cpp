// The basic URL parser.
// @see https://url.spec.whatwg.org/#concept-basic-url-parser
//
// The input is read as UTF-8 bytes. Every decision the state machine takes is on an ASCII
// code point, and every percent-encode set holds all bytes above 0x7F, so stepping byte by
// byte gives the same result as stepping by code point once the input is well-formed UTF-8;
// parse() makes sure of that first.
//
// Each state is a member function that sees one code point (or EOF) and may move the
// pointer, as in the standard. The URL setters' state override would enter run() at a
// given state with an existing URL; the steps that only apply with an override are left
// out, and the states keep the standard's order of checks so that they can be put back.

#include <algorithm>
#include <cstddef>
#include <string>

#include "url/ascii.h"
#include "url/host.h"
#include "url/percent_encode.h"
#include "url/scheme.h"
#include "url/url.h"
#include "url/utf8.h"

namespace orvanta::url {
namespace {

constexpr int END_OF_INPUT = -1;

// @see https://url.spec.whatwg.org/#windows-drive-letter
bool is_windows_drive_letter(std::string_view text) noexcept {
    return text.size() == 2 && is_ascii_alpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

// @see https://url.spec.whatwg.org/#normalized-windows-drive-letter
bool is_normalized_windows_drive_letter(std::string_view text) noexcept {
    return text.size() == 2 && is_ascii_alpha(text[0]) && text[1] == ':';
}

// @see https://url.spec.whatwg.org/#start-with-a-windows-drive-letter
bool starts_with_windows_drive_letter(std::string_view text) noexcept {
    if (text.size() < 2 || !is_windows_drive_letter(text.substr(0, 2))) {
        return false;
    }
    if (text.size() == 2) {
        return true;
    }
    const char third = text[2];
    return third == '/' || third == '\\' || third == '?' || third == '#';
}

// @see https://url.spec.whatwg.org/#single-dot-path-segment
bool is_single_dot_segment(std::string_view segment) noexcept {
    return segment == "." || equals_ignoring_ascii_case(segment, "%2e");
}

// @see https://url.spec.whatwg.org/#double-dot-path-segment
bool is_double_dot_segment(std::string_view segment) noexcept {
    switch (segment.size()) {
    case 2:
        return segment == "..";
    case 4:
        return equals_ignoring_ascii_case(segment, ".%2e") || equals_ignoring_ascii_case(segment, "%2e.");
    case 6:
        return equals_ignoring_ascii_case(segment, "%2e%2e");
    default:
        return false;
    }
}

// @see https://url.spec.whatwg.org/#c0-control-or-space
constexpr bool is_c0_control_or_space(char ch) noexcept { return static_cast<unsigned char>(ch) <= 0x20; }

constexpr bool is_tab_or_newline(char ch) noexcept { return ch == '\t' || ch == '\n' || ch == '\r'; }

}  // namespace

class Parser {
public:
    enum class State : std::uint8_t {
        SchemeStart,
        Scheme,
        NoScheme,
        SpecialRelativeOrAuthority,
        PathOrAuthority,
        Relative,
        RelativeSlash,
        SpecialAuthoritySlashes,
        SpecialAuthorityIgnoreSlashes,
        Authority,
        Host,
        Port,
        File,
        FileSlash,
        FileHost,
        PathStart,
        Path,
        OpaquePath,
        Query,
        Fragment,
    };

    // input must be well-formed UTF-8 with no leading or trailing C0 control or space and
    // no tab or newline. base and url must outlive the parser.
    Parser(std::string_view input, const Url* base, Url& url) noexcept
        : input_(input), size_(static_cast<std::ptrdiff_t>(input.size())), base_(base), url_(url) {}

    // Runs the state machine from state; nullptr on success, else the failure's description.
    const char* run(State state);

private:
    using Step = const char*;  // nullptr: carry on; otherwise the failure's description

    Step scheme_start(int c);
    Step scheme(int c);
    Step no_scheme(int c);
    Step special_relative_or_authority(int c);
    Step path_or_authority(int c);
    Step relative(int c);
    Step relative_slash(int c);
    Step special_authority_slashes(int c);
    Step special_authority_ignore_slashes(int c);
    Step authority(int c);
    Step host(int c);
    Step port(int c);
    Step file(int c);
    Step file_slash(int c);
    Step file_host(int c);
    Step path_start(int c);
    Step path(int c);
    Step opaque_path(int c);
    Step query(int c);
    Step fragment(int c);

    bool remaining_starts_with(char ch) const noexcept {
        return pointer_ + 1 < size_ && input_[static_cast<std::size_t>(pointer_ + 1)] == ch;
    }
    // The input from the pointer on.
    std::string_view rest() const noexcept { return input_.substr(static_cast<std::size_t>(pointer_)); }
    // The input between mark_ and the pointer: the buffer of the authority, host and port
    // states, which only ever hold input code points unchanged.
    std::string_view marked() const noexcept {
        return input_.substr(static_cast<std::size_t>(mark_), static_cast<std::size_t>(pointer_ - mark_));
    }
    // Position of the first byte at or after the pointer for which stop() holds, or the
    // end. Lets a state take a run of ordinary code points in one step.
    template <typename Stop>
    std::ptrdiff_t find_from_pointer(Stop stop) const noexcept {
        std::ptrdiff_t end = pointer_;
        while (end < size_ && !stop(input_[static_cast<std::size_t>(end)])) {
            ++end;
        }
        return end;
    }
    std::string_view slice(std::ptrdiff_t from, std::ptrdiff_t to) const noexcept {
        return input_.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    }
    // Whether c ends a path segment or an authority for this URL ('\' does in special URLs).
    bool is_slash(int c) const noexcept { return c == '/' || (special_ && c == '\\'); }

    void set_scheme_from(const Url& source) {
        url_.scheme_ = source.scheme_;
        special_ = source.is_special();
    }
    void copy_authority_from(const Url& source) {
        url_.username_ = source.username_;
        url_.password_ = source.password_;
        url_.host_kind_ = source.host_kind_;
        url_.host_ = source.host_;
        url_.port_ = source.port_;
    }
    void set_host(detail::Host&& host) {
        url_.host_kind_ = host.kind;
        url_.host_ = std::move(host.text);
    }
    void set_empty_host() {
        url_.host_kind_ = HostKind::Empty;
        url_.host_.clear();
    }
    void start_query(State next = State::Query) {
        url_.query_.emplace();
        state_ = next;
    }
    void start_fragment() {
        url_.fragment_.emplace();
        state_ = State::Fragment;
    }
    // @see https://url.spec.whatwg.org/#shorten-a-urls-path
    void shorten_path() {
        std::vector<std::string>& path = url_.path_;
        if (url_.scheme_ == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) {
            return;
        }
        if (!path.empty()) {
            path.pop_back();
        }
    }

    std::string_view input_;
    std::ptrdiff_t size_;
    std::ptrdiff_t pointer_ = 0;
    std::ptrdiff_t mark_ = 0;
    const Url* base_;
    Url& url_;
    State state_ = State::SchemeStart;
    bool special_ = false;
    bool at_sign_seen_ = false;
    bool inside_brackets_ = false;
    bool password_token_seen_ = false;
    // The path segment being built, percent-encoded.
    std::string buffer_;
};

const char* Parser::run(State state) {
    state_ = state;
    for (;;) {
        const int c = pointer_ < size_ ? static_cast<unsigned char>(input_[static_cast<std::size_t>(pointer_)])
                                       : END_OF_INPUT;
        Step failure = nullptr;
        switch (state_) {
        case State::SchemeStart: failure = scheme_start(c); break;
        case State::Scheme: failure = scheme(c); break;
        case State::NoScheme: failure = no_scheme(c); break;
        case State::SpecialRelativeOrAuthority: failure = special_relative_or_authority(c); break;
        case State::PathOrAuthority: failure = path_or_authority(c); break;
        case State::Relative: failure = relative(c); break;
        case State::RelativeSlash: failure = relative_slash(c); break;
        case State::SpecialAuthoritySlashes: failure = special_authority_slashes(c); break;
        case State::SpecialAuthorityIgnoreSlashes: failure = special_authority_ignore_slashes(c); break;
        case State::Authority: failure = authority(c); break;
        case State::Host: failure = host(c); break;
        case State::Port: failure = port(c); break;
        case State::File: failure = file(c); break;
        case State::FileSlash: failure = file_slash(c); break;
        case State::FileHost: failure = file_host(c); break;
        case State::PathStart: failure = path_start(c); break;
        case State::Path: failure = path(c); break;
        case State::OpaquePath: failure = opaque_path(c); break;
        case State::Query: failure = query(c); break;
        case State::Fragment: failure = fragment(c); break;
        }
        if (failure != nullptr) {
            return failure;
        }
        if (pointer_ >= size_) {
            return nullptr;
        }
        ++pointer_;
    }
}

// @see https://url.spec.whatwg.org/#scheme-start-state
Parser::Step Parser::scheme_start(int c) {
    if (c != END_OF_INPUT && is_ascii_alpha(static_cast<char>(c))) {
        url_.scheme_.push_back(to_ascii_lower(static_cast<char>(c)));
        state_ = State::Scheme;
    } else {
        state_ = State::NoScheme;
        --pointer_;
    }
    return nullptr;
}

// @see https://url.spec.whatwg.org/#scheme-state
Parser::Step Parser::scheme(int c) {
    if (c != END_OF_INPUT && (is_ascii_alphanumeric(static_cast<char>(c)) || c == '+' || c == '-' || c == '.')) {
        url_.scheme_.push_back(to_ascii_lower(static_cast<char>(c)));
        return nullptr;
    }
    if (c == ':') {
        special_ = detail::find_special_scheme(url_.scheme_) != nullptr;
        if (url_.scheme_ == "file") {
            state_ = State::File;
        } else if (special_ && base_ != nullptr && base_->scheme_ == url_.scheme_) {
            state_ = State::SpecialRelativeOrAuthority;
        } else if (special_) {
            state_ = State::SpecialAuthoritySlashes;
        } else if (remaining_starts_with('/')) {
            state_ = State::PathOrAuthority;
            ++pointer_;
        } else {
            url_.opaque_path_ = true;
            url_.path_.assign(1, std::string());
            state_ = State::OpaquePath;
        }
        return nullptr;
    }
    // Not a scheme after all: start over, reading the input as a relative reference.
    url_.scheme_.clear();
    state_ = State::NoScheme;
    pointer_ = -1;
    return nullptr;
}

// @see https://url.spec.whatwg.org/#no-scheme-state
Parser::Step Parser::no_scheme(int c) {
    if (base_ == nullptr || (base_->opaque_path_ && c != '#')) {
        return "missing scheme";
    }
    if (base_->opaque_path_) {
        set_scheme_from(*base_);
        url_.opaque_path_ = true;
        url_.path_ = base_->path_;
        url_.query_ = base_->query_;
        start_fragment();
    } else if (base_->scheme_ != "file") {
        state_ = State::Relative;
        --pointer_;
    } else {
        state_ = State::File;
        --pointer_;
    }
    return nullptr;
}

// @see https://url.spec.whatwg.org/#special-relative-or-authority-state
Parser::Step Parser::special_relative_or_authority(int c) {
    if (c == '/' && remaining_starts_with('/')) {
        state_ = State::SpecialAuthorityIgnoreSlashes;
        ++pointer_;
    } else {
        state_ = State::Relative;
        --pointer_;
    }
    return nullptr;
}

// @see https://url.spec.whatwg.org/#path-or-authority-state
Parser::Step Parser::path_or_authority(int c) {
    if (c == '/') {
        state_ = State::Authority;
        mark_ = pointer_ + 1;
    } else {
        state_ = State::Path;
        --pointer_;
    }
    return nullptr;
}

// @see https://url.spec.whatwg.org/#relative-state
Parser::Step Parser::relative(int c) {
    set_scheme_from(*base_);
    if (is_slash(c)) {
        state_ = State::RelativeSlash;
        return nullptr;
    }
    copy_authority_from(*base_);
    url_.path_ = base_->path_;
    url_.query_ = base_->query_;
    if (c == '?') {
        start_query();
    } else if (c == '#') {
        start_fragment();
    } else if (c != END_OF_INPUT) {
        url_.query_.reset();
        shorten_path();
        state_ = State::Path;
        --pointer_;
    }
    return nullptr;
}

// @see https://url.spec.whatwg.org/#relative-slash-state
Parser::Step Parser::relative_slash(int c) {
    if (special_ && (c == '/' || c == '\\')) {
        state_ = State::SpecialAuthorityIgnoreSlashes;
    } else if (c == '/') {
        state_ = State::Authority;
        mark_ = pointer_ + 1;
    } else {
        copy_authority_from(*base_);
        state_ = State::Path;
        --pointer_;
    }
    return nullptr;
}

// @see https://url.spec.whatwg.org/#special-authority-slashes-state
Parser::Step Parser::special_authority_slashes(int c) {
    state_ = State::SpecialAuthorityIgnoreSlashes;
    if (c == '/' && remaining_starts_with('/')) {
        ++pointer_;
    } else {
        --pointer_;
    }
    return nullptr;
}

// @see https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
Parser::Step Parser::special_authority_ignore_slashes(int c) {
    if (c != '/' && c != '\\') {
        state_ = State::Authority;
        --pointer_;
        mark_ = pointer_ + 1;
    }
    return nullptr;
}

// @see https://url.spec.whatwg.org/#authority-state
Parser::Step Parser::authority(int c) {
    if (c == '@') {
        // Everything up to the last '@' is user information; earlier '@'s belong to it.
        if (at_sign_seen_) {
            (password_token_seen_ ? url_.password_ : url_.username_).append("%40");
        }
        at_sign_seen_ = true;
        std::string_view buffer = marked();
        if (!password_token_seen_) {
            const std::size_t colon = buffer.find(':');
            percent_encode_append(url_.username_, buffer.substr(0, colon), EncodeSet::Userinfo);
            if (colon != std::string_view::npos) {
                password_token_seen_ = true;
                buffer.remove_prefix(colon + 1);
            } else {
                buffer = {};
            }
        }
        if (password_token_seen_) {
            percent_encode_append(url_.password_, buffer, EncodeSet::Userinfo);
        }
        mark_ = pointer_ + 1;
    } else if (c == END_OF_INPUT || is_slash(c) || c == '?' || c == '#') {
        if (at_sign_seen_ && mark_ == pointer_) {
            return "missing host";
        }
        // Read the buffer again, this time as host and port.
        pointer_ = mark_ - 1;
        state_ = State::Host;
    } else {
        pointer_ = find_from_pointer([this](char ch) {
                       return ch == '@' || ch == '/' || ch == '?' || ch == '#' || (special_ && ch == '\\');
                   }) -
                   1;
    }
    return nullptr;
}

// @see https://url.spec.whatwg.org/#host-state
Parser::Step Parser::host(int c) {
    if (c == ':' && !inside_brackets_) {
        if (mark_ == pointer_) {
            return "missing host";
        }
        detail::Host parsed;
        if (const char* failure = detail::parse_host(marked(), !special_, parsed)) {
            return failure;
        }
        set_host(std::move(parsed));
        state_ = State::Port;
        mark_ = pointer_ + 1;
    } else if (c == END_OF_INPUT || is_slash(c) || c == '?' || c == '#') {
        const std::string_view buffer = marked();
        --pointer_;
        if (special_ && buffer.empty()) {
            return "missing host";
        }
        detail::Host parsed;
        if (const char* failure = detail::parse_host(buffer, !special_, parsed)) {
            return failure;
        }
        set_host(std::move(parsed));
        state_ = State::PathStart;
    } else {
        // The buffer is the input itself: take the whole run up to the next delimiter,
        // noting brackets on the way, since a ':' inside them belongs to an IPv6 address.
        std::ptrdiff_t end = pointer_;
        for (; end < size_; ++end) {
            const char ch = input_[static_cast<std::size_t>(end)];
            if (ch == '[') {
                inside_brackets_ = true;
            } else if (ch == ']') {
                inside_brackets_ = false;
            } else if ((ch == ':' && !inside_brackets_) || ch == '/' || ch == '?' || ch == '#' ||
                       (special_ && ch == '\\')) {
                break;
            }
        }
        pointer_ = end - 1;
    }
    return nullptr;
}

// @see https://url.spec.whatwg.org/#port-state
Parser::Step Parser::port(int c) {
    if (c != END_OF_INPUT && is_ascii_digit(static_cast<char>(c))) {
        return nullptr;
    }
    if (c == END_OF_INPUT || is_slash(c) || c == '?' || c == '#') {
        const std::string_view digits = marked();
        if (!digits.empty()) {
            std::uint32_t value = 0;
            for (const char digit : digits) {
                value = value * 10 + static_cast<std::uint32_t>(digit - '0');
                if (value > 0xFFFF) {
                    return "port out of range";
                }
            }
            const auto number = static_cast<std::uint16_t>(value);
            if (detail::default_port(url_.scheme_) == number) {
                url_.port_.reset();
            } else {
                url_.port_ = number;
            }
        }
        state_ = State::PathStart;
        --pointer_;
        return nullptr;
    }
    return "invalid port";
}

// @see https://url.spec.whatwg.org/#file-state
Parser::Step Parser::file(int c) {
    url_.scheme_ = "file";
    special_ = true;
    set_empty_host();
    if (c == '/' || c == '\\') {
        state_ = State::FileSlash;
    } else if (base_ != nullptr && base_->scheme_ == "file") {
        url_.host_kind_ = base_->host_kind_;
        url_.host_ = base_->host_;
        url_.path_ = base_->path_;
        url_.query_ = base_->query_;
        if (c == '?') {
            start_query();
        } else if (c == '#') {
            start_fragment();
        } else if (c != END_OF_INPUT) {
            url_.query_.reset();
            if (!starts_with_windows_drive_letter(rest())) {
                shorten_path();
            } else {
                // A drive letter in a relative reference replaces the base's path.
                url_.path_.clear();
            }
            state_ = State::Path;
            --pointer_;
        }
    } else {
        state_ = State::Path;
        --pointer_;
    }
    return nullptr;
}

// @see https://url.spec.whatwg.org/#file-slash-state
Parser::Step Parser::file_slash(int c) {
    if (c == '/' || c == '\\') {
        state_ = State::FileHost;
        mark_ = pointer_ + 1;
        return nullptr;
    }
    if (base_ != nullptr && base_->scheme_ == "file") {
        url_.host_kind_ = base_->host_kind_;
        url_.host_ = base_->host_;
        if (!starts_with_windows_drive_letter(rest()) && !base_->path_.empty() &&
            is_normalized_windows_drive_letter(base_->path_[0])) {
            url_.path_.push_back(base_->path_[0]);
        }
    }
    state_ = State::Path;
    --pointer_;
    return nullptr;
}

// @see https://url.spec.whatwg.org/#file-host-state
Parser::Step Parser::file_host(int c) {
    if (!(c == END_OF_INPUT || c == '/' || c == '\\' || c == '?' || c == '#')) {
        return nullptr;
    }
    const std::string_view buffer = marked();
    --pointer_;
    if (is_windows_drive_letter(buffer)) {
        // "file://c:/" is a drive letter, not a host: it becomes the first path segment.
        buffer_.assign(buffer);
        state_ = State::Path;
    } else if (buffer.empty()) {
        set_empty_host();
        state_ = State::PathStart;
    } else {
        detail::Host parsed;
        if (const char* failure = detail::parse_host(buffer, false, parsed)) {
            return failure;
        }
        if (parsed.kind == HostKind::Domain && parsed.text == "localhost") {
            set_empty_host();
        } else {
            set_host(std::move(parsed));
        }
        state_ = State::PathStart;
    }
    return nullptr;
}

// @see https://url.spec.whatwg.org/#path-start-state
Parser::Step Parser::path_start(int c) {
    if (special_) {
        state_ = State::Path;
        if (c != '/' && c != '\\') {
            --pointer_;
        }
    } else if (c == '?') {
        start_query();
    } else if (c == '#') {
        start_fragment();
    } else if (c != END_OF_INPUT) {
        state_ = State::Path;
        if (c != '/') {
            --pointer_;
        }
    }
    return nullptr;
}

// @see https://url.spec.whatwg.org/#path-state
Parser::Step Parser::path(int c) {
    if (c == END_OF_INPUT || is_slash(c) || c == '?' || c == '#') {
        const bool slash = is_slash(c);
        if (is_double_dot_segment(buffer_)) {
            shorten_path();
            if (!slash) {
                url_.path_.emplace_back();
            }
        } else if (is_single_dot_segment(buffer_)) {
            if (!slash) {
                url_.path_.emplace_back();
            }
        } else {
            if (url_.path_.empty() && is_windows_drive_letter(buffer_) && url_.scheme_ == "file") {
                buffer_[1] = ':';
            }
            url_.path_.push_back(buffer_);
        }
        buffer_.clear();
        if (c == '?') {
            start_query();
        } else if (c == '#') {
            start_fragment();
        }
        return nullptr;
    }
    const std::ptrdiff_t end =
        find_from_pointer([this](char ch) { return ch == '/' || ch == '?' || ch == '#' || (special_ && ch == '\\'); });
    percent_encode_append(buffer_, slice(pointer_, end), EncodeSet::Path);
    pointer_ = end - 1;
    return nullptr;
}

// @see https://url.spec.whatwg.org/#cannot-be-a-base-url-path-state
Parser::Step Parser::opaque_path(int c) {
    std::string& path = url_.path_[0];
    if (c == '#') {
        start_fragment();
    } else if (c == ' ') {
        // A space right before the query or fragment is encoded, so that the path still
        // ends in the same code point when those are later removed.
        if (remaining_starts_with('?') || remaining_starts_with('#')) {
            path.append("%20");
        } else {
            path.push_back(' ');
        }
    } else if (c == '?') {
        start_query();
    } else if (c != END_OF_INPUT) {
        const std::ptrdiff_t end = find_from_pointer([](char ch) { return ch == '#' || ch == ' ' || ch == '?'; });
        percent_encode_append(path, slice(pointer_, end), EncodeSet::C0Control);
        pointer_ = end - 1;
    }
    return nullptr;
}

// @see https://url.spec.whatwg.org/#query-state
Parser::Step Parser::query(int c) {
    if (c == '#') {
        start_fragment();
    } else if (c != END_OF_INPUT) {
        const std::ptrdiff_t end = find_from_pointer([](char ch) { return ch == '#'; });
        percent_encode_append(*url_.query_, slice(pointer_, end),
                              special_ ? EncodeSet::SpecialQuery : EncodeSet::Query);
        pointer_ = end - 1;
    }
    return nullptr;
}

// @see https://url.spec.whatwg.org/#fragment-state
Parser::Step Parser::fragment(int c) {
    if (c != END_OF_INPUT) {
        percent_encode_append(*url_.fragment_, rest(), EncodeSet::Fragment);
        pointer_ = size_ - 1;
    }
    return nullptr;
}

Result<Url> parse(std::string_view input, const Url* base) {
    // Leading and trailing C0 controls and spaces go, then every tab and newline. Both
    // are ASCII, so neither can split a UTF-8 sequence or belong to an ill-formed one.
    while (!input.empty() && is_c0_control_or_space(input.front())) {
        input.remove_prefix(1);
    }
    while (!input.empty() && is_c0_control_or_space(input.back())) {
        input.remove_suffix(1);
    }
    std::string cleaned;
    const bool has_tab_or_newline = std::any_of(input.begin(), input.end(), is_tab_or_newline);
    const bool is_valid_utf8 = valid_utf8_prefix(input) == input.size();
    if (has_tab_or_newline || !is_valid_utf8) {
        if (!is_valid_utf8) {
            append_utf8_with_replacement(cleaned, input);
        } else {
            cleaned.assign(input);
        }
        cleaned.erase(std::remove_if(cleaned.begin(), cleaned.end(), is_tab_or_newline), cleaned.end());
        input = cleaned;
    }

    Url url;
    Parser parser(input, base, url);
    if (const char* failure = parser.run(Parser::State::SchemeStart)) {
        return make_error(failure);
    }
    return url;
}

Result<Url> parse(std::string_view input, std::string_view base) {
    Result<Url> parsed_base = parse(base, nullptr);
    if (!parsed_base) {
        return make_error("invalid base URL: " + parsed_base.error().description);
    }
    return parse(input, &parsed_base.value());
}

}  // namespace orvanta::url
