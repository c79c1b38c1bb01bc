#include "toolkit/ops/documents.h"

#include <algorithm>

namespace orvanta::toolkit::ops {

bool is_document_token(std::string_view text) {
    return text.size() == DOCUMENT_TOKEN_LENGTH &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

Status DocumentRegistry::open(std::string_view token, std::string_view window) {
    if (!is_document_token(token)) return make_error("not a document token");
    if (state(token) != DocumentState::Unknown) return make_error("this document was opened before");
    const auto in_window = static_cast<std::size_t>(
        std::count_if(open_.begin(), open_.end(), [&](const auto& entry) { return entry.second == window; }));
    if (in_window >= limits_.open_per_window) {
        return make_error("this window has " + std::to_string(in_window) + " open documents, the most it may have");
    }
    open_.emplace(std::string(token), std::string(window));
    return {};
}

DocumentState DocumentRegistry::state(std::string_view token) const {
    if (open_.find(token) != open_.end()) return DocumentState::Open;
    if (gone_.find(token) != gone_.end()) return DocumentState::Gone;
    return DocumentState::Unknown;
}

std::optional<std::string> DocumentRegistry::window_of(std::string_view token) const {
    const auto it = open_.find(token);
    if (it == open_.end()) return std::nullopt;
    return it->second;
}

bool DocumentRegistry::close(std::string_view token) {
    const auto it = open_.find(token);
    if (it == open_.end()) return false;
    std::string gone = it->first;
    open_.erase(it);
    remember_gone(std::move(gone));
    return true;
}

std::vector<std::string> DocumentRegistry::close_window(std::string_view window) {
    std::vector<std::string> tokens;
    for (const auto& [token, label] : open_) {
        if (label == window) tokens.push_back(token);
    }
    for (const std::string& token : tokens) close(token);
    return tokens;
}

void DocumentRegistry::remember_gone(std::string token) {
    if (limits_.gone_remembered == 0) return;
    while (gone_order_.size() >= limits_.gone_remembered) {
        gone_.erase(gone_order_.front());
        gone_order_.pop_front();
    }
    gone_.insert(token);
    gone_order_.push_back(std::move(token));
}

}  // namespace orvanta::toolkit::ops
