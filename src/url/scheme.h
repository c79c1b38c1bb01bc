#pragma once
// The special schemes and their default ports.
// @see https://url.spec.whatwg.org/#special-scheme

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvanta::url::detail {

struct SpecialScheme {
    std::string_view name;
    std::uint16_t default_port;  // 0: none (file)
};

inline constexpr SpecialScheme SPECIAL_SCHEMES[] = {
    {"ftp", 21}, {"file", 0}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443},
};

// nullptr for a scheme that is not special. scheme is expected in lower case, as the
// parser stores it.
constexpr const SpecialScheme* find_special_scheme(std::string_view scheme) noexcept {
    for (const SpecialScheme& special : SPECIAL_SCHEMES) {
        if (special.name == scheme) {
            return &special;
        }
    }
    return nullptr;
}

// @see https://url.spec.whatwg.org/#default-port
constexpr std::optional<std::uint16_t> default_port(std::string_view scheme) noexcept {
    const SpecialScheme* special = find_special_scheme(scheme);
    if (special == nullptr || special->default_port == 0) {
        return std::nullopt;
    }
    return special->default_port;
}

}  // namespace orvanta::url::detail
