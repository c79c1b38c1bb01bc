// Download names: whatever a page or a server offers, the file goes into the Downloads folder
// under one plain name, never "." or "..", with no separator or control character, and never
// longer than the bound; the unique name of a plain one is plain too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "navigation/download_names.h"

using namespace orvanta;

namespace {

void require_plain(std::string_view name, std::size_t limit, std::string_view offered) {
    fuzz::require(!name.empty(), "an empty name", offered);
    fuzz::require(name != "." && name != "..", "a name that is a folder", offered);
    fuzz::require(name.find_first_of("/\\") == std::string_view::npos, "a name with a separator", offered);
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        fuzz::require(byte >= 0x20 && byte != 0x7F, "a name with a control character", offered);
    }
    fuzz::require(name.size() <= limit, "a name over the bound", offered);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string offered(reinterpret_cast<const char*>(data), size);
    const std::string name = plain_download_name(offered);
    require_plain(name, DOWNLOAD_NAME_LIMIT, offered);
    fuzz::require(plain_download_name(name) == name, "a plain name that is not its own plain name", offered);

    // Every name up to the tenth is taken: the unique one keeps the same form.
    int asked = 0;
    const std::string unique = unique_download_name(name, [&](std::string_view) { return ++asked <= 10; });
    require_plain(unique, DOWNLOAD_NAME_LIMIT + std::string_view(" (10000)").size(), offered);
    return 0;
}
