/*
 * Escapes the bytes that could break a quoted argument, then checks the length, since each escape
 * turns one character into three.
 */
#include "platform/windows/handler_address.h"

#include "common/utf16.h"

namespace orvanta::platform {

Result<std::string> handler_address(std::string_view address) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string argument;
    argument.reserve(address.size());
    for (const char c : address) {
        // Were it signed, a UTF-8 byte from 0x80 up would count as below 0x20 and be escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || c == '"') {
            argument.push_back('%');
            argument.push_back(HEX[byte >> 4]);
            argument.push_back(HEX[byte & 0x0F]);
        } else {
            // A percent sign passes unchanged, so "%20" in the address does not become "%2520".
            argument.push_back(c);
        }
    }
    const std::size_t units = utf16_length(argument);
    if (units > MAX_HANDLER_ADDRESS_UNITS) {
        return make_error("the address is " + std::to_string(units) + " characters long; Windows hands at most " +
                          std::to_string(MAX_HANDLER_ADDRESS_UNITS) + " to a handler");
    }
    return argument;
}

}  // namespace orvanta::platform
