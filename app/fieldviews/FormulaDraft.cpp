#include "app/fieldviews/FormulaDraft.h"

#include "core/formula/Formula.h"

namespace Quarvel {

namespace {

// The failure's sentence, or none when the text reads. An empty text never reads.
std::optional<std::string> failure(const std::string& text, const std::vector<std::string>& variables) {
    try {
        (void)TolvaCore::Formula::parse(text, variables);
        return std::nullopt;
    } catch (const TolvaCore::Formula::Failure& f) {
        return f.message();
    }
}

} // namespace

void FormulaDraft::show(const std::string& text) {
    stored_ = text;
    if (filled_ && focused_) return;
    filled_ = true;
    draft_ = text;
}

std::optional<std::string> FormulaDraft::returnPressed(const std::vector<std::string>& variables) const {
    if (failure(draft_, variables)) return std::nullopt;
    return draft_;
}

std::optional<std::string> FormulaDraft::focusOut(const std::vector<std::string>& variables) {
    focused_ = false;
    if (draft_ == stored_) return std::nullopt;
    return returnPressed(variables);
}

std::optional<std::string> FormulaDraft::message(const std::vector<std::string>& variables) const {
    if (draft_.empty()) return std::nullopt;
    return failure(draft_, variables);
}

} // namespace Quarvel
