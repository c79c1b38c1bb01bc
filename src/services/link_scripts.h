#pragma once
// The page scripts the two opening services add to every top-level page: they take over
// clicks on links to web, mail and phone addresses that would otherwise ask for a new
// window, and hand the address to the service's open command through the channel, where
// the permission set decides. The click's default action is cancelled either way.

#include <string_view>

namespace orvanta::services {

// Shell service (A): a click on the body whose nearest enclosing <a> has target "_blank"
// and an address beginning with one of the four schemes; shell.open.
extern const std::string_view LINK_SCRIPT_SHELL;

// URL-opening service (B): a primary-button click on the window, not already cancelled, not
// with Meta or Alt, on the first <a> of the composed path with target "_blank" or with Ctrl
// or Shift held, to one of the four schemes; opener.open_url.
extern const std::string_view LINK_SCRIPT_OPENER;

}  // namespace orvanta::services
