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
        auto last = std::prev(entries_.end());
        std::unique_ptr<Resource> resource = std::move(last->second.resource);
        entries_.erase(last);
        resource.reset();
    }
}

Result<std::uint64_t> ResourceTable::add(std::string_view owner, std::unique_ptr<Resource> resource) {
    if (!resource) return make_error("no resource");
    std::size_t count = 0;
    std::size_t bytes = 0;
    for (const auto& [id, entry] : entries_) {
        if (entry.owner != owner) continue;
        ++count;
        bytes += entry.resource->weight();
    }
    if (count >= limits_.count_per_document) {
        return make_error("this page holds " + std::to_string(count) + " resources, the most one page may hold");
    }
    const std::size_t weight = resource->weight();
    if (weight > limits_.bytes_per_document || bytes > limits_.bytes_per_document - weight) {
        return make_error("this page's resources would hold more than " +
                          std::to_string(limits_.bytes_per_document >> 20) + " MiB");
    }
    const std::uint64_t id = next_id_++;
    entries_.emplace(id, Entry{std::string(owner), std::move(resource)});
    return id;
}

Status ResourceTable::can_grow(std::string_view owner, std::size_t bytes) const {
    std::size_t held = 0;
    for (const auto& [id, entry] : entries_) {
        if (entry.owner == owner) held += entry.resource->weight();
    }
    if (bytes > limits_.bytes_per_document || held > limits_.bytes_per_document - bytes) {
        return make_error("this page's resources would hold more than " +
                          std::to_string(limits_.bytes_per_document >> 20) + " MiB");
    }
    return {};
}

Resource* ResourceTable::find(std::string_view owner, std::uint64_t id, std::optional<ResourceKind> kind) const {
    const auto it = entries_.find(id);
    if (it == entries_.end() || it->second.owner != owner) return nullptr;
    if (kind && it->second.resource->kind() != *kind) return nullptr;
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
