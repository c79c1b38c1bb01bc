#pragma once
// The page side of the channel, in two scripts that every document of a window gets (frames
// too) before its own scripts run:
//
// - in the page's world, one non-writable global, window.__ovInvoke(operation, args), that
//   returns a Promise and hands the call to the shell's world;
// - in a script world of the shell's own, which the page's scripts cannot reach, the
//   document's token (random, made when the document is created) and the requests that carry
//   calls to the host: "<scheme>://ipc/<token>/<operation>", the operation percent-encoded,
//   and the JSON arguments either percent-encoded after a "?" in the same address (Qt before
//   6.7 gives scheme handlers no request body) or as the UTF-8 body of a fetch() POST; the host
//   says which when it makes the script, never the page. The first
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

// Where a call's arguments travel: in its address, or in the body of a POST to it.
enum class CallCarrier { Address, Body };

// The most bytes of arguments the host takes in a call's body: the shell's world refuses a
// call that needs more, as the host does with a request made by hand, as invalid-argument.
// What one call may make the host hold at once; the calls waiting for their hold together
// have room for two (32 MiB).
inline constexpr std::size_t MAX_CALL_BODY = std::size_t{16} << 20;

// The host's refusal of a body over MAX_CALL_BODY (a request made by hand: the script
// refuses such a call before it sends it, giving its size).
inline constexpr std::string_view BODY_REFUSAL_MESSAGE =
    "the call's request body is larger than the 16777216 bytes the shell takes";

// The page world's script: the primitive.
std::string channel_script();

// The shell world's script: the token and the requests; hold_key proves its holds, and the
// carrier is the one the host reads the arguments from.
std::string channel_world_script(std::string_view channel_scheme, std::string_view hold_key, CallCarrier carrier);

}  // namespace orvanta::toolkit::ops
