#pragma once
// Reading the Web Platform Tests URL data, and the exact-size copies the parser is fed.

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace orvanta::url::testing {

inline nlohmann::json load_wpt_file(const std::string& name) {
    const std::string path = std::string(ORVANTA_TESTDATA_DIR) + "/url/" + name;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot open " + path);
    }
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return nlohmann::json::parse(text);
}

// A heap copy with no spare byte after the text and no terminating NUL, so that
// AddressSanitizer reports any read past the end of the input.
class ExactCopy {
public:
    explicit ExactCopy(std::string_view text) : size_(text.size()), bytes_(new char[text.size()]) {
        if (size_ != 0) {
            std::memcpy(bytes_.get(), text.data(), size_);
        }
    }
    std::string_view view() const noexcept { return {bytes_.get(), size_}; }

private:
    std::size_t size_;
    std::unique_ptr<char[]> bytes_;
};

}  // namespace orvanta::url::testing
