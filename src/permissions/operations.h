#pragma once
// Every host operation a page can name, with the area it belongs to and whether this
// toolkit offers it at all. Whether a page may call it is the permission set's business
// (config/app.json); an operation that is not offered is refused like one without a grant.

#include <span>
#include <string_view>

namespace orvanta::permissions {

// The page API's version, which every document can read as window.__ovInvoke.apiVersion.
// It goes up by one when something a page can rely on changes: an operation added, or a
// documented behaviour changed (docs/page-api.md, "Versions", lists what each one brought).
//   1: the first complete shell (0.1.6);
//   2: what a document makes belongs to it and goes with it; events reach only the document
//      that listened; arguments nest at most 128 levels.
inline constexpr int PAGE_API_VERSION = 2;

struct OperationInfo {
    std::string_view name;
    std::string_view area;
    bool offered;
    std::string_view summary;
    // The page API version that first offered it (an operation offered later says so here).
    int since = 1;
};

std::span<const OperationInfo> operation_catalogue();

// nullptr for a name the toolkit has never heard of.
const OperationInfo* find_operation(std::string_view name);

}  // namespace orvanta::permissions
