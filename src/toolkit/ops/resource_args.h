#pragma once
// What the operations on a page's host objects (images, menus, tray icons, paths) read from a
// call's arguments, and the refusals they share. Each reader says what it wanted in its
// error, which the operation hands to the page as `invalid-argument`.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "common/result.h"
#include "toolkit/ops/page_calls.h"
#include "toolkit/ops/resources.h"

namespace orvanta::toolkit::ops {

inline CallError failed(std::string message) { return {std::string(FAILED), std::move(message)}; }

// A number the calling document holds no object of that kind under, whoever else may.
inline CallError unknown_resource(ResourceKind kind, std::uint64_t id) {
    return failed("this page has no " + std::string(resource_kind_name(kind)) + " numbered " + std::to_string(id));
}

inline Result<std::uint64_t> number_argument(const Json& args, const char* name) {
    if (!args.contains(name) || !args[name].is_number_unsigned()) {
        return make_error(std::string("the argument \"") + name + "\" must be a resource number");
    }
    return args[name].get<std::uint64_t>();
}

inline Result<bool> flag_argument(const Json& args, const char* name) {
    if (!args.contains(name) || !args[name].is_boolean()) {
        return make_error(std::string("the argument \"") + name + "\" must be true or false");
    }
    return args[name].get<bool>();
}

// An optional member: absent or null is nothing; anything but the type is an error.
template <typename T>
Result<std::optional<T>> optional_argument(const Json& args, const char* name) {
    if (!args.contains(name) || args[name].is_null()) return std::optional<T>();
    const Json& value = args[name];
    if constexpr (std::is_same_v<T, std::string>) {
        if (value.is_string()) return std::optional<T>(value.get<std::string>());
        return make_error(std::string("the argument \"") + name + "\" must be a text");
    } else if constexpr (std::is_same_v<T, bool>) {
        if (value.is_boolean()) return std::optional<T>(value.get<bool>());
        return make_error(std::string("the argument \"") + name + "\" must be true or false");
    } else {
        if (value.is_number_unsigned()) return std::optional<T>(value.get<T>());
        return make_error(std::string("the argument \"") + name + "\" must be a resource number");
    }
}

inline Result<std::vector<std::string>> text_list_argument(const Json& args, const char* name) {
    if (!args.contains(name) || !args[name].is_array()) {
        return make_error(std::string("the argument \"") + name + "\" must be an array of texts");
    }
    std::vector<std::string> out;
    for (const Json& element : args[name]) {
        if (!element.is_string()) return make_error(std::string("the argument \"") + name + "\" must hold texts only");
        out.push_back(element.get<std::string>());
    }
    return out;
}

}  // namespace orvanta::toolkit::ops
