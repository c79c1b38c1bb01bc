#include "common/json_string.h"

namespace orvanta {

std::string json_string_literal(std::string_view utf8) {
    static constexpr char HEX_DIGITS[] = "0123456789abcdef";
    std::string literal;
    literal.reserve(utf8.size() + 2);
    literal.push_back('"');
    for (const char c : utf8) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the test
        // below 0x20; the unsigned copy keeps it out of the escapes.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"': literal.append("\\\""); break;
            case '\\': literal.append("\\\\"); break;
            case '\b': literal.append("\\b"); break;
            case '\t': literal.append("\\t"); break;
            case '\n': literal.append("\\n"); break;
            case '\f': literal.append("\\f"); break;
            case '\r': literal.append("\\r"); break;
            default:
                if (byte < 0x20) {
                    literal.append("\\u00");
                    literal.push_back(HEX_DIGITS[byte >> 4]);
                    literal.push_back(HEX_DIGITS[byte & 0x0f]);
                } else {
                    literal.push_back(c);
                }
        }
    }
    literal.push_back('"');
    return literal;
}

}  // namespace orvanta
