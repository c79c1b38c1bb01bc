#pragma once
// Host objects a page creates through the channel (images, menus and their items, tray
// icons), each known to the page by a number. Every one belongs to the document of the
// window that created it: only calls from that window reach it, and all of a window's go
// when its document does (navigation, reload, the window closing). The table bounds what
// one document may hold, so that a page cannot exhaust the host's memory with them.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace orvanta::toolkit::ops {

enum class ResourceKind { Image, Menu, MenuItem, Tray };

std::string_view resource_kind_name(ResourceKind kind);

class Resource {
public:
    virtual ~Resource() = default;
    virtual ResourceKind kind() const = 0;
    // Bytes of memory the resource holds beyond its bookkeeping (an image's pixels).
    virtual std::size_t weight() const { return 0; }
};

struct ResourceLimits {
    std::size_t count_per_document = 4096;
    std::size_t bytes_per_document = std::size_t{256} << 20;
};

class ResourceTable {
public:
    explicit ResourceTable(ResourceLimits limits = {}) : limits_(limits) {}
    ResourceTable(const ResourceTable&) = delete;
    ResourceTable& operator=(const ResourceTable&) = delete;
    ~ResourceTable();

    // A new number, never given before, or an error when the window's document is at one of
    // its limits (the resource is then destroyed).
    Result<std::uint64_t> add(std::string_view window, std::unique_ptr<Resource> resource);

    // The resource of that number if `window` owns it and it is of `kind` (any kind when none
    // is named); nullptr otherwise, whoever else may own it.
    Resource* find(std::string_view window, std::uint64_t id, std::optional<ResourceKind> kind = std::nullopt) const;

    // Releases one; false when the window owns no resource of that number.
    bool close(std::string_view window, std::uint64_t id);

    // Releases every resource of the window's document, newest first.
    void release_document(std::string_view window);

    // The numbers the window owns, oldest first.
    std::vector<std::uint64_t> ids(std::string_view window) const;

    // The window that owns the resource, if any.
    std::optional<std::string> owner(std::uint64_t id) const;

private:
    struct Entry {
        std::string window;
        std::unique_ptr<Resource> resource;
    };
    ResourceLimits limits_;
    std::map<std::uint64_t, Entry> entries_;
    std::uint64_t next_id_ = 1;
};

}  // namespace orvanta::toolkit::ops
