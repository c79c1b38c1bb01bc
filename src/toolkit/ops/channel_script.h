#pragma once
// The page side of the channel, in two scripts that every document of a window gets (frames
// too) before its own scripts run:
//
// - in the page's world, one non-writable global, window.__ovInvoke(operation, args), that
//   returns a Promise and hands the call to the shell's world;
// - in a script world of the shell's own, which the page's scripts cannot reach, the
//   document's token (random, made when the document is created) and the requests that carry
//   calls to the host: "<scheme>://ipc/<token>/<operation>?<arguments>", the operation and the
//   JSON arguments percent-encoded (Qt 6.4 gives scheme handlers no request body). The first
//   call opens the document with a hold, a request the host keeps open for as long as the
//   document lives; a second one, answered whenever events are waiting, brings the
//   document's events. A hold carries "<serial>.<proof>": the proof is the HMAC-SHA-256 of
//   "<token>/<serial>" under a key of the shell's that only this world's script holds, so
//   that a request made by hand (in the page's world, a worker) cannot open a document. A
//   hold the page cancels while the document lives (window.stop()) is sent again.
//
// The two worlds share only the document's DOM: they speak through DOM events on the
// document whose details are texts. A page can listen to them or send them, which gains it
// nothing: it reaches only its own calls and events, which are its own anyway.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvanta::toolkit::ops {

inline constexpr std::string_view INVOKE_GLOBAL = "__ovInvoke";
inline constexpr std::string_view CHANNEL_HOST = "ipc";

// The transport's own requests; neither can be the name of an operation.
inline constexpr std::string_view HOLD_REQUEST = ".hold";
inline constexpr std::string_view EVENTS_REQUEST = ".events";

// "<scheme>://ipc/"
std::string channel_base(std::string_view channel_scheme);

// The longest request address the engine carries (Chromium's url::kMaxURLChars): a longer one
// is dropped on its way to the network service and the request fails unseen by the host.
inline constexpr std::size_t MAX_CALL_ADDRESS = std::size_t{2} << 20;

// The room a call's percent-encoded operation and arguments have together in its address
// "<scheme>://ipc/<token>/<operation>?<arguments>": the shell's world refuses a call that
// needs more, as invalid-argument, before it opens anything.
std::size_t call_room(std::string_view channel_scheme);

// The page world's script: the primitive.
std::string channel_script();

// The shell world's script: the token and the requests; hold_key proves its holds.
std::string channel_world_script(std::string_view channel_scheme, std::string_view hold_key);

}  // namespace orvanta::toolkit::ops
