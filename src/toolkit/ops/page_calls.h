#pragma once
// The host side of the page-to-host channel, above the transport: a table of operations by
// name, and one entry point that checks a call against the permission set before it runs.
// The transport (Qt) only carries the call and tells who made it; it never decides.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <nlohmann/json.hpp>

#include "config/embedded_config.h"
#include "permissions/check.h"
#include "toolkit/api.h"

namespace orvanta::toolkit::ops {

using Json = nlohmann::json;

// Error codes a page can rely on; the messages are for people.
inline constexpr std::string_view NOT_ALLOWED = "not-allowed";
inline constexpr std::string_view INVALID_ARGUMENT = "invalid-argument";
inline constexpr std::string_view VALIDATION = "validation";
inline constexpr std::string_view FAILED = "failed";

struct CallError {
    std::string code;
    std::string message;
};

class CallResult {
public:
    CallResult(Json value) : value_(std::move(value)) {}
    CallResult(CallError error) : error_(std::move(error)), ok_(false) {}
    bool ok() const noexcept { return ok_; }
    const Json& value() const { return value_; }
    const CallError& error() const { return error_; }

private:
    Json value_;
    CallError error_;
    bool ok_ = true;
};

struct CallContext {
    Application& app;
    const config::EmbeddedConfig& config;
    std::string_view window;             // the caller's window label
    std::string_view document;           // the calling document's token: what it makes is its own
    const config::Scope* scope = nullptr;  // the kept grant's scope, if it names one
};

using Operation = std::function<CallResult(const CallContext& context, const Json& args)>;

class OperationTable {
public:
    void add(std::string name, Operation operation);
    const Operation* find(std::string_view name) const;
    // Names the catalogue lists as offered that have no operation here, and the other way
    // round: both are faults of the build, reported once at start-up.
    std::vector<std::string> mismatches_with_catalogue() const;

private:
    std::map<std::string, Operation, std::less<>> operations_;
};

// How deep arrays and objects may nest in a call's arguments. Copying and printing a JSON
// value recurses once per level on the thread that answers calls; at this depth that stays
// far from the end of any stack.
inline constexpr std::size_t MAX_ARGUMENT_DEPTH = 128;

// Whether the JSON text nests no deeper than `limit` (a scalar is depth 0). Reads the text
// once, without building anything, and stops at the first level too deep.
bool nests_within(std::string_view json_text, std::size_t limit);

// Checks the call, then runs it for the document `document` (its token). `args_text` is the
// JSON text the page sent; anything but an object or null, or a value nested deeper than
// MAX_ARGUMENT_DEPTH, is an invalid argument, but only once the call is allowed, so that a
// refused caller learns nothing from the shape of its arguments.
CallResult handle_page_call(const OperationTable& table, Application& app, const config::EmbeddedConfig& config,
                            std::string_view operation, std::string_view args_text,
                            const permissions::Caller& caller, std::string_view document);

// The refusal a page gets for every call it may not make, whatever the reason.
CallError refusal(std::string_view operation);

// The reply as the page receives it: {"result": ...} or {"error": {"code", "message"}}.
std::string encode_reply(const CallResult& result);

// A text argument; a missing or non-text member is an invalid argument.
Result<std::string> text_argument(const Json& args, std::string_view name);
CallError invalid_argument(std::string message);

// Application information that needs nothing of the toolkit but its version text.
void add_application_operations(OperationTable& table, std::string toolkit_version);

}  // namespace orvanta::toolkit::ops
