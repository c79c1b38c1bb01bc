#pragma once
// A second start of the shell while one of the same user runs hands its deep link to the
// running one and ends, so that the user has one window on one web storage. What travels
// over the local channel is one line: a small JSON object with the link (empty for a plain
// start), the activation token the desktop gave the second start (empty when none) and the
// moment the second start stops waiting, and the running shell's one-line answer. Anything
// else is dropped, and so is a message read too late: a running shell that was stopped for a
// while must not act on a link whose start has gone on by itself.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"

namespace orvanta::startup {

// The longest message, line feed included: a link of the scheme and a token fit many
// times over; more is not a hand-over.
inline constexpr std::size_t MAX_HANDOVER_BYTES = 16 * 1024;

// How long a second start waits for the running shell to take its link, connection
// included; then it starts on its own.
inline constexpr int HANDOVER_WAIT_MS = 2000;

// What the running shell answers once it has taken a message.
inline constexpr std::string_view HANDOVER_TAKEN = "taken\n";

// The line the running shell writes for a message it dropped.
inline constexpr std::string_view HANDOVER_DROPPED_MESSAGE = "Ikinci baslatmadan gelen mesaj birakildi: ";

// A running shell takes a message only this long before the second start stops waiting, so
// that the answer reaches it in time.
inline constexpr std::int64_t HANDOVER_MARGIN_MS = 250;

struct Handover {
    std::string link;              // a deep link as the second start was given it, or empty
    std::string activation_token;  // the desktop's token for the second start, or empty
    std::int64_t deadline_ms = 0;  // when the second start stops waiting: ms since 1970, UTC
    friend bool operator==(const Handover&, const Handover&) = default;
};

// The message, one line ending in a line feed.
std::string encode_handover(const Handover& handover);

// Reads one message (its line, without the line feed); an error says why it is not one.
Result<Handover> decode_handover(std::string_view line);

}  // namespace orvanta::startup
