#pragma once
// Every host operation a page can name, with the area it belongs to and whether this
// toolkit offers it at all. Whether a page may call it is the permission set's business
// (config/app.json); an operation that is not offered is refused like one without a grant.

#include <span>
#include <string_view>

namespace orvanta::permissions {

struct OperationInfo {
    std::string_view name;
    std::string_view area;
    bool offered;
    std::string_view summary;
};

std::span<const OperationInfo> operation_catalogue();

// nullptr for a name the toolkit has never heard of.
const OperationInfo* find_operation(std::string_view name);

}  // namespace orvanta::permissions
