#pragma once
// Which destinations the main window may load itself, which go to the operating system's
// default handler, and which are refused. The tests are pure functions of a parsed URL or
// its text; only handle_navigation and open_in_system_browser touch a service.

#include <array>
#include <string_view>

#include "common/diagnostics.h"
#include "common/result.h"
#include "config/build_settings.h"
#include "toolkit/api.h"
#include "url/url.h"

namespace orvanta {

enum class DestinationClass { InWindow, SystemBrowser, Refused };

// Closed list: a subdomain of one of these is not internal.
inline constexpr std::array<std::string_view, 5> INTERNAL_HOSTS = {
    settings::APP_HOST,           settings::PRODUCT_DOMAIN,    settings::BACKEND_HOST,
    settings::YOUTUBE_EMBED_HOST, settings::VIMEO_PLAYER_HOST,
};

// The engine's own documents; compared with the URL's scheme.
inline constexpr std::array<std::string_view, 3> IN_WINDOW_SCHEMES = {"about", "blob", "data"};

// Address prefixes handed to the operating system, tested in this order. The title hook uses
// exactly these rows; is_external_target accepts "http:" besides.
inline constexpr std::array<std::string_view, 4> EXTERNAL_SCHEMES = {"whatsapp:", "mailto:", "tel:",
                                                                     "https:"};

inline constexpr std::string_view UNSUPPORTED_ADDRESS_MESSAGE = "Desteklenmeyen adres acilmadi: ";
inline constexpr std::string_view NAVIGATION_HANDOFF_FAILED_MESSAGE =
    "Harici baglanti sistem tarayicisinda acilamadi: ";

// True for about:, blob: and data: addresses, and for https on an internal host with no port
// and an empty user name. Password, path, query and fragment are not examined.
bool is_internal_destination(const url::Url& destination);

// Byte-exact, case-sensitive prefix test of an address text against EXTERNAL_SCHEMES and "http:".
bool is_external_target(std::string_view address);

DestinationClass classify_destination(const url::Url& destination);

// Hands the address, unchanged, to the default handler. Writes nothing: each caller names its
// own failure.
Status open_in_system_browser(toolkit::Opener& opener, std::string_view address);

// The navigation hook: true lets the web view load the destination. A SystemBrowser destination
// is handed off exactly once and the window stays; a Refused one is reported by its scheme.
bool handle_navigation(toolkit::Opener& opener, Diagnostics& diagnostics,
                       const url::Url& destination);

// The same for a navigation as the engine reports it. An embedded frame that goes somewhere
// outside the window on its own (its first load, a script, a redirect) is stopped without a
// word: a frame of another site must not reach the operating system just by being shown. A
// link the user clicked or a form the user submitted inside a frame takes the full policy. An
// address our parser cannot read is refused with the engine's scheme.
bool handle_navigation(toolkit::Opener& opener, Diagnostics& diagnostics,
                       const toolkit::NavigationRequest& request);

}  // namespace orvanta
