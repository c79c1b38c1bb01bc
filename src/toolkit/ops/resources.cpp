/*
 * Keeps the host objects made for pages in one map ordered by number and lets a caller reach an
 * object only by giving its owner along with its number. Adding and growing both go through one
 * scan of the table, which sums what the page, its window and the shell hold before either is
 * allowed. Removal takes an entry out of the map before its object is destroyed, so a destructor
 * that calls back finds the table consistent.
 */
#include "toolkit/ops/resources.h"

#include <algorithm>

namespace orvanta::toolkit::ops {

std::string_view resource_kind_name(ResourceKind kind) {
    switch (kind) {
    case ResourceKind::Image:
        return "image";
    case ResourceKind::Menu:
        return "menu";
    case ResourceKind::MenuItem:
        return "menu item";
    case ResourceKind::Tray:
        return "tray icon";
    }
    return "resource";
}

ResourceTable::~ResourceTable() {
    // Newest first, as a document's release does: an item goes before the menu it was made for.
    while (!entries_.empty()) {
        // Looked up afresh each turn, since a destructor may have removed other entries; the
        // highest number is the newest.
        auto last = std::prev(entries_.end());
        std::unique_ptr<Resource> resource = std::move(last->second.resource);
        entries_.erase(last);
        resource.reset();
    }
}

Status ResourceTable::room(std::string_view owner, std::string_view window, std::size_t count,
                           std::size_t bytes) const {
    // What the owner, its window and the shell hold now, against what each may hold.
    struct Held {
        const char* who;
        std::size_t count = 0;
        std::size_t bytes = 0;
        std::size_t max_count;
        std::size_t max_bytes;
    };
    // Narrowest first, so when several limits are reached the error names the page before the
    // window and the shell.
    Held held[] = {{"this page", 0, 0, limits_.count_per_document, limits_.bytes_per_document},
                   {"this window", 0, 0, limits_.count_per_window, limits_.bytes_per_window},
                   {"the shell", 0, 0, limits_.count_per_process, limits_.bytes_per_process}};
    for (const auto& [id, entry] : entries_) {
        // Asked anew on every scan, so a resource that has grown since it was added counts at its
        // present size.
        const std::size_t weight = entry.resource->weight();
        const bool in[] = {entry.owner == owner, entry.window == window, true};
        for (std::size_t i = 0; i < std::size(held); ++i) {
            if (!in[i]) continue;
            ++held[i].count;
            held[i].bytes += weight;
        }
    }
    for (const Held& h : held) {
        // A count of 0 means growth of a resource already held, which a page at its full count may
        // still do.
        if (count > 0 && h.count + count > h.max_count) {
            return make_error(std::string(h.who) + " holds " + std::to_string(h.count) +
                              " resources, the most it may hold");
        }
        // Subtracting instead of adding keeps a huge request from wrapping round. With a limit of
        // 256 MiB and 200 held, 56 more fits (200 > 200 is false) and 57 does not (200 > 199).
        if (bytes > h.max_bytes || h.bytes > h.max_bytes - bytes) {
            return make_error(std::string(h.who) + "'s resources would hold more than " +
                              std::to_string(h.max_bytes >> 20) + " MiB");
        }
    }
    return {};
}

Result<std::uint64_t> ResourceTable::add(std::string_view owner, std::string_view window,
                                         std::unique_ptr<Resource> resource) {
    if (!resource) return make_error("no resource");
    if (Status fits = room(owner, window, 1, resource->weight()); !fits) return fits.error();
    // Taken only after the checks, so a refused resource uses up no number; counting starts at 1,
    // so 0 is never given.
    const std::uint64_t id = next_id_++;
    entries_.emplace(id, Entry{std::string(owner), std::string(window), std::move(resource)});
    return id;
}

Status ResourceTable::can_grow(std::string_view owner, std::string_view window, std::size_t bytes) const {
    return room(owner, window, 0, bytes);
}

Resource* ResourceTable::find(std::string_view owner, std::uint64_t id, std::optional<ResourceKind> kind) const {
    const auto it = entries_.find(id);
    if (it == entries_.end() || it->second.owner != owner) return nullptr;
    if (kind && it->second.resource->kind() != *kind) return nullptr;
    // The table keeps ownership: the pointer is good only until the resource is closed or its
    // document released.
    return it->second.resource.get();
}

bool ResourceTable::close(std::string_view owner, std::uint64_t id) {
    const auto it = entries_.find(id);
    if (it == entries_.end() || it->second.owner != owner) return false;
    // Out of the table before it is destroyed: its destructor may reach the table again.
    std::unique_ptr<Resource> resource = std::move(it->second.resource);
    entries_.erase(it);
    resource.reset();
    return true;
}

void ResourceTable::release_document(std::string_view owner) {
    // Gathered in rising order of number and destroyed from the back only after the loop, so no
    // destructor can disturb the iterator.
    std::vector<std::unique_ptr<Resource>> gone;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.owner == owner) {
            gone.push_back(std::move(it->second.resource));
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    while (!gone.empty()) gone.pop_back();
}

std::vector<std::uint64_t> ResourceTable::ids(std::string_view owner) const {
    std::vector<std::uint64_t> out;
    for (const auto& [id, entry] : entries_) {
        if (entry.owner == owner) out.push_back(id);
    }
    return out;
}

std::optional<std::string> ResourceTable::owner(std::uint64_t id) const {
    const auto it = entries_.find(id);
    if (it == entries_.end()) return std::nullopt;
    return it->second.owner;
}

}  // namespace orvanta::toolkit::ops
