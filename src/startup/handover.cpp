/*
 * Converts a hand-over to and from one line of JSON. The encoder appends the line feed, which must
 * be stripped before decoding; the decoder checks size, syntax, fields and token in that order,
 * and leaves judging the deadline to its caller.
 */
#include "startup/handover.h"

#include <nlohmann/json.hpp>

namespace orvanta::startup {

std::string encode_handover(const Handover& handover) {
    const nlohmann::json message = {{"link", handover.link},
                                    {"activation_token", handover.activation_token},
                                    {"deadline_ms", handover.deadline_ms}};
    // ASCII only: no byte of the message can be a line feed but the last.
    return message.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + "\n";
}

Result<Handover> decode_handover(std::string_view line) {
    // The line feed is already gone here, so with a limit of 16384 a line may hold at most 16383
    // bytes.
    if (line.size() >= MAX_HANDOVER_BYTES) return make_error("longer than " + std::to_string(MAX_HANDOVER_BYTES) + " bytes");
    const nlohmann::json message = nlohmann::json::parse(line.begin(), line.end(), nullptr, /*allow_exceptions=*/false);
    if (message.is_discarded() || !message.is_object()) return make_error("not a JSON object");
    // Three members with all three names present rules out extras. contains comes first because
    // the const operator[] must not be given a missing key.
    if (message.size() != 3 || !message.contains("link") || !message.contains("activation_token") ||
        !message.contains("deadline_ms") || !message["link"].is_string() || !message["activation_token"].is_string() ||
        !message["deadline_ms"].is_number_integer()) {
        return make_error(
            "not a hand-over: it must hold the texts \"link\" and \"activation_token\" and the whole number "
            "\"deadline_ms\", and nothing else");
    }
    Handover handover{message["link"].get<std::string>(), message["activation_token"].get<std::string>(),
                      message["deadline_ms"].get<std::int64_t>()};
    // A token is the desktop's printable ASCII; anything else is not one.
    for (const char c : handover.activation_token) {
        // Where char is signed, bytes from 0x80 up are negative and fail the first test; elsewhere
        // they fail the second. An empty token passes.
        if (c <= 0x20 || c >= 0x7f) return make_error("the activation token holds a byte no desktop puts in one");
    }
    return handover;
}

}  // namespace orvanta::startup
