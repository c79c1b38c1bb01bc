#pragma once
// Host objects a page creates through the channel (images, menus and their items, tray
// icons), each known to the page by a number. Every one belongs to the document that created
// it (its owner, named by the document's channel token): only calls from that document reach
// it, and all of a document's go when it does (navigation, reload, a removed frame, the
// window closing). The table bounds what one document, one window and the shell may hold, so
// that pages cannot exhaust the host's memory with them.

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
    std::size_t count_per_window = 8192;
    std::size_t bytes_per_window = std::size_t{512} << 20;
    std::size_t count_per_process = 16384;
    std::size_t bytes_per_process = std::size_t{1} << 30;
};

class ResourceTable {
public:
    explicit ResourceTable(ResourceLimits limits = {}) : limits_(limits) {}
    ResourceTable(const ResourceTable&) = delete;
    ResourceTable& operator=(const ResourceTable&) = delete;
    ~ResourceTable();

    // A new number, never given before, or an error when the owner, its window or the shell
    // is at one of its limits (the resource is then destroyed).
    Result<std::uint64_t> add(std::string_view owner, std::string_view window, std::unique_ptr<Resource> resource);

    // Whether the owner (of that window) may hold `bytes` more than it does now (a resource
    // it holds grows).
    Status can_grow(std::string_view owner, std::string_view window, std::size_t bytes) const;

    // The resource of that number if `owner` owns it and it is of `kind` (any kind when none
    // is named); nullptr otherwise, whoever else may own it.
    Resource* find(std::string_view owner, std::uint64_t id, std::optional<ResourceKind> kind = std::nullopt) const;

    // Releases one; false when the owner has no resource of that number.
    bool close(std::string_view owner, std::uint64_t id);

    // Releases every resource of the owner, newest first.
    void release_document(std::string_view owner);

    // The numbers the owner has, oldest first.
    std::vector<std::uint64_t> ids(std::string_view owner) const;

    // The owner of the resource, if any.
    std::optional<std::string> owner(std::uint64_t id) const;

private:
    struct Entry {
        std::string owner;
        std::string window;
        std::unique_ptr<Resource> resource;
    };
    Status room(std::string_view owner, std::string_view window, std::size_t count, std::size_t bytes) const;
    ResourceLimits limits_;
    std::map<std::uint64_t, Entry> entries_;
    std::uint64_t next_id_ = 1;
};

}  // namespace orvanta::toolkit::ops
