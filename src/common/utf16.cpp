#include "common/utf16.h"

namespace orvanta {

std::size_t utf16_length(std::string_view utf8) {
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = 1;
        if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
        } else if (lead >= 0xE0) {
            length = 3;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            length = 2;
        }
        // A sequence cut short or with a stray byte: the lead byte alone, as one unit.
        bool whole = i + length <= utf8.size();
        for (std::size_t k = 1; whole && k < length; ++k) {
            whole = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
        }
        if (!whole || lead > 0xF4) {
            length = 1;
        }
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return units;
}

}  // namespace orvanta
