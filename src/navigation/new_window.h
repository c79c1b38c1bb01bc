#pragma once
// The shell never opens a second window. A new-window request is always denied; the address
// is downloaded in place, handed to the operating system, or refused.

#include <string>
#include <string_view>

#include "common/diagnostics.h"
#include "toolkit/api.h"
#include "url/url.h"

namespace orvanta {

inline constexpr std::string_view NEW_WINDOW_HANDOFF_FAILED_MESSAGE =
    "Yeni pencere sistem tarayicisinda acilamadi: ";
// A new window that no user action asked for, declined without opening anything.
inline constexpr std::string_view UNASKED_NEW_WINDOW_MESSAGE = "Kullanici istemeden acilmak istenen pencere engellendi: ";

// A one-line page script that makes the page download the address through a temporary anchor
// with an empty download attribute. The address goes in as a JSON string literal.
std::string download_in_place_script(std::string_view address);

// A file link of the application's interface: an http or https address on APP_HOST whose path
// begins "/api/" (case-sensitive). Port and user information are not examined.
bool is_interface_file_link(const url::Url& requested);

// The new-window hook for a readable address. Always answers Deny.
toolkit::NewWindowResponse handle_new_window(toolkit::Application& app, Diagnostics& diagnostics,
                                             const url::Url& requested);

// The same for a request as the engine reports it. A request no user started that may come
// from an embedded frame is declined with nothing handed out or downloaded, and one line
// names its address; an address our parser cannot read is refused with the engine's scheme.
toolkit::NewWindowResponse handle_new_window(toolkit::Application& app, Diagnostics& diagnostics,
                                             const toolkit::NewWindowRequest& request);

}  // namespace orvanta
