#pragma once
// The page side of the channel: one non-writable page global, window.__ovInvoke(operation,
// args), that returns a Promise. A call is one XMLHttpRequest to the channel scheme: the
// operation is the path, the arguments are the query (Qt 6.4 gives scheme handlers no
// request body), and the engine itself tells the host which document made it.

#include <string>
#include <string_view>

namespace orvanta::toolkit::ops {

inline constexpr std::string_view INVOKE_GLOBAL = "__ovInvoke";
inline constexpr std::string_view CHANNEL_HOST = "ipc";

// "<scheme>://ipc/"
std::string channel_base(std::string_view channel_scheme);

// The script for the top-level document of every page, before the page's own scripts.
std::string channel_script(std::string_view channel_scheme);

}  // namespace orvanta::toolkit::ops
