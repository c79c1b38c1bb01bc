/*
 * Keeps track of which documents may use the channel, from their first hold until they are closed.
 * A token moves from unknown to open, may change between held and unheld, and ends in a bounded
 * memory of gone tokens; one that meets a limit goes there directly, with the reason. A token is
 * in at most one of the two maps, because open() refuses remembered tokens and close() erases the
 * entry before remembering it.
 */
#include "toolkit/ops/documents.h"

#include <algorithm>

namespace orvanta::toolkit::ops {

bool is_document_token(std::string_view text) {
    return text.size() == DOCUMENT_TOKEN_LENGTH &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

Result<void> DocumentRegistry::open(std::string_view token, std::string_view window, std::uint64_t serial,
                                    HoldRefusal* refusal) {
    // The description is copied for the caller first, because the error then takes it by move.
    const auto refuse = [&](bool bound, std::string description) -> Result<void> {
        if (refusal) *refusal = HoldRefusal{bound, description};
        return make_error(std::move(description));
    };
    if (!is_document_token(token)) return refuse(false, "not a document token");
    if (const auto it = open_.find(token); it != open_.end()) {
        Entry& entry = it->second;
        // A later hold of its own script: the earlier one ended, or is ending (the engine may
        // report that after the next hold came).
        if (entry.window != window || serial <= entry.serial) {
            return refuse(false, "this document holds its channel already");
        }
        entry.held = true;
        entry.serial = serial;
        return {};
    }
    if (state(token) != DocumentState::Unknown) return refuse(false, "this document has gone");
    // Unheld entries count too. With a limit of 256 the 256th document opens and the 257th is
    // refused.
    const auto in_window = static_cast<std::size_t>(
        std::count_if(open_.begin(), open_.end(), [&](const auto& entry) { return entry.second.window == window; }));
    std::string bound;
    if (in_window >= limits_.open_per_window) {
        bound = "this window has " + std::to_string(in_window) + " open documents, the most it may have";
    } else if (open_.size() >= limits_.open_per_process) {
        bound = "the shell has " + std::to_string(open_.size()) + " open documents, the most it may have";
    }
    if (!bound.empty()) {
        // Remembering the token makes a repeated hold fail as gone, even if room has become free
        // since.
        remember_gone(std::string(token), bound);
        return refuse(true, bound);
    }
    open_.emplace(std::string(token), Entry{std::string(window), serial, true});
    return {};
}

DocumentState DocumentRegistry::state(std::string_view token) const {
    if (const auto it = open_.find(token); it != open_.end()) {
        return it->second.held ? DocumentState::Open : DocumentState::Unheld;
    }
    if (gone_.find(token) != gone_.end()) return DocumentState::Gone;
    return DocumentState::Unknown;
}

std::optional<std::string> DocumentRegistry::window_of(std::string_view token) const {
    const auto it = open_.find(token);
    if (it == open_.end()) return std::nullopt;
    return it->second.window;
}

// An empty text marks a document that was closed in the ordinary way, so it gives no reason here.
std::optional<std::string> DocumentRegistry::bound_refusal(std::string_view token) const {
    const auto it = gone_.find(token);
    if (it == gone_.end() || it->second.empty()) return std::nullopt;
    return it->second;
}

// The entry stays and keeps its place in the limits until close() or a later hold. No serial is
// passed, so the caller must not report an earlier hold's end once a later one has taken over.
bool DocumentRegistry::release(std::string_view token) {
    const auto it = open_.find(token);
    if (it == open_.end() || !it->second.held) return false;
    it->second.held = false;
    return true;
}

bool DocumentRegistry::close(std::string_view token) {
    const auto it = open_.find(token);
    if (it == open_.end()) return false;
    // Copied before the erase, which destroys the key.
    std::string gone = it->first;
    open_.erase(it);
    remember_gone(std::move(gone), {});
    return true;
}

std::vector<std::string> DocumentRegistry::close_window(std::string_view window) {
    // Tokens are collected first because close() erases from the map being walked.
    std::vector<std::string> tokens;
    for (const auto& [token, entry] : open_) {
        if (entry.window == window) tokens.push_back(token);
    }
    for (const std::string& token : tokens) close(token);
    return tokens;
}

void DocumentRegistry::remember_gone(std::string token, std::string bound) {
    // With a limit of 0 the loop below would call front() on an empty queue.
    if (limits_.gone_remembered == 0) return;
    // The oldest token leaves both containers together: with a limit of 2, adding C after A and B
    // drops A.
    while (gone_order_.size() >= limits_.gone_remembered) {
        gone_.erase(gone_order_.front());
        gone_order_.pop_front();
    }
    gone_.emplace(token, std::move(bound));
    gone_order_.push_back(std::move(token));
}

}  // namespace orvanta::toolkit::ops
