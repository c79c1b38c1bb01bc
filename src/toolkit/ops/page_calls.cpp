/*
 * Takes a page's call from its raw text to an encoded reply. handle_page_call asks the permission
 * check, looks the operation up in the table, measures the nesting of the argument text, parses
 * it, and runs the operation with a context built for that one call. Each step guards the next, so
 * the order must stay: arguments are not examined until the call is allowed, and not built into a
 * value until their depth is known. Failures travel as a CallError inside the CallResult, which
 * encode_reply turns into JSON text.
 */
#include "toolkit/ops/page_calls.h"

#include "config/build_settings.h"
#include "permissions/operations.h"

namespace orvanta::toolkit::ops {

// Adding a name that is already present replaces its operation.
void OperationTable::add(std::string name, Operation operation) { operations_[std::move(name)] = std::move(operation); }

// The pointer leads into the map's own node, so adding other names later does not invalidate it.
// The map's transparent comparison lets a string_view be looked up without building a string.
const Operation* OperationTable::find(std::string_view name) const {
    const auto it = operations_.find(name);
    return it == operations_.end() ? nullptr : &it->second;
}

std::vector<std::string> OperationTable::mismatches_with_catalogue() const {
    std::vector<std::string> names;
    for (const permissions::OperationInfo& info : permissions::operation_catalogue()) {
        // Catches both an offered operation with no entry and an entry the catalogue lists as not
        // offered. The loop below adds entries the catalogue does not know at all.
        if (info.offered != (find(info.name) != nullptr)) names.emplace_back(info.name);
    }
    for (const auto& [name, operation] : operations_) {
        if (!permissions::find_operation(name)) names.push_back(name);
    }
    return names;
}

CallError invalid_argument(std::string message) { return {std::string(INVALID_ARGUMENT), std::move(message)}; }

Result<std::string> text_argument(const Json& args, std::string_view name) {
    const std::string key(name);
    // The const operator[] must not be asked for a missing member, so contains has to be tested
    // before it.
    if (!args.is_object() || !args.contains(key) || !args[key].is_string()) {
        return make_error("the argument \"" + key + "\" must be a text");
    }
    return args[key].get<std::string>();
}

namespace {

// Counts nesting while the parser reads; refusing a start ends the parse there.
class DepthProbe final : public nlohmann::json_sax<Json> {
public:
    explicit DepthProbe(std::size_t limit) : limit_(limit) {}
    bool too_deep() const { return too_deep_; }

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    // Malformed text stops the parse without setting too_deep_, so nests_within answers true for
    // it unless the limit was passed earlier. Rejecting bad syntax is left to the real parse.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // With a limit of 2, the third "[" of "[[[" raises the depth to 3, sets the flag and returns
    // false, which ends the parse. The flag is not cleared again, so a probe serves one text.
    bool enter() {
        if (++depth_ > limit_) too_deep_ = true;
        return !too_deep_;
    }
    bool leave() {
        --depth_;
        return true;
    }
    std::size_t limit_;
    std::size_t depth_ = 0;
    bool too_deep_ = false;
};

}  // namespace

bool nests_within(std::string_view json_text, std::size_t limit) {
    DepthProbe probe(limit);
    (void)Json::sax_parse(json_text.begin(), json_text.end(), &probe, nlohmann::json::input_format_t::json,
                          /*strict=*/true);
    return !probe.too_deep();
}

CallError refusal(std::string_view operation) {
    // One answer for every refusal: a page learns nothing of the set from it.
    return CallError{std::string(NOT_ALLOWED), "not allowed: " + std::string(operation)};
}

CallResult handle_page_call(const OperationTable& table, Application& app, const config::EmbeddedConfig& config,
                            std::string_view operation, std::string_view args_text,
                            const permissions::Caller& caller, std::string_view document) {
    // A permitted name with no entry in the table gets the same refusal as a forbidden one, so the
    // answer does not tell the two apart.
    const permissions::Decision decision = permissions::check_page_call(config, operation, caller);
    const Operation* run = table.find(operation);
    if (!decision.allowed || !run) return refusal(operation);
    if (!nests_within(args_text, MAX_ARGUMENT_DEPTH)) {
        return invalid_argument("the arguments nest deeper than " + std::to_string(MAX_ARGUMENT_DEPTH) + " levels");
    }
    // With exceptions turned off, a syntax error yields a discarded value instead of a throw, and
    // the next line tests for it.
    Json args = Json::parse(args_text.begin(), args_text.end(), nullptr, /*allow_exceptions=*/false);
    if (args.is_discarded() || !(args.is_object() || args.is_null())) {
        return invalid_argument("the arguments must be a JSON object");
    }
    // Operations therefore receive an object in every case, if perhaps an empty one.
    if (args.is_null()) args = Json::object();
    // The context holds references and string views owned by the caller. An operation that keeps
    // any of them beyond its return must copy the text.
    return (*run)(CallContext{app, config, caller.window, document, decision.scope}, args);
}

std::string encode_reply(const CallResult& result) {
    Json reply;
    if (result.ok()) {
        reply["result"] = result.value();
    } else {
        // The JSON library reads a braced list of pairs that each begin with a string as an
        // object, so this becomes {"code": ..., "message": ...}, not an array of arrays.
        reply["error"] = {{"code", result.error().code}, {"message", result.error().message}};
    }
    // Texts that are not UTF-8 (a path, an address as the page sent it) are replaced, not
    // thrown over.
    return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The toolkit version is moved into its lambda and lives as long as the table entry; the name,
// version and identifier are read from the call's configuration each time.
void add_application_operations(OperationTable& table, std::string toolkit_version) {
    table.add("app.name", [](const CallContext& c, const Json&) -> CallResult { return Json(c.config.product_name); });
    table.add("app.version", [](const CallContext& c, const Json&) -> CallResult { return Json(c.config.version); });
    table.add("app.identifier",
              [](const CallContext& c, const Json&) -> CallResult { return Json(c.config.identifier); });
    table.add("app.toolkit_version",
              [version = std::move(toolkit_version)](const CallContext&, const Json&) -> CallResult {
                  return Json(version);
              });
    table.add("app.package_kind",
              [](const CallContext&, const Json&) -> CallResult { return Json(std::string(settings::PACKAGE_KIND)); });
    table.add("app.supports_multiple_windows", [](const CallContext&, const Json&) -> CallResult { return Json(true); });
}

}  // namespace orvanta::toolkit::ops
