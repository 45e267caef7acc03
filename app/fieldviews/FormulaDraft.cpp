/*
 * Keeps the typed text apart from the stored one and decides when it is handed back; the reader
 * passed to each call says whether a text is good, and the caller does the applying.
 */
#include "app/fieldviews/FormulaDraft.h"

#include "core/formula/Formula.h"

namespace Quarvel {

TextReader formulaReader(std::vector<std::string> variables) {
    return [variables = std::move(variables)](const std::string& text) -> TextReading {
        try {
            (void)TolvaCore::Formula::parse(text, variables);
            return {text, ""};
        } catch (const TolvaCore::Formula::Failure& f) {
            return {std::nullopt, f.message()};
        }
    };
}

void FormulaDraft::show(const std::string& text) {
    stored_ = text;
    // The very first text is taken even with the focus already in the field; after that stored_
    // alone follows while the user types.
    if (filled_ && focused_) return;
    filled_ = true;
    draft_ = text;
}

std::optional<std::string> FormulaDraft::returnPressed(const TextReader& read) const { return read(draft_).value; }

std::optional<std::string> FormulaDraft::focusOut(const TextReader& read) {
    focused_ = false;
    auto reading = read(draft_).value;
    // Readings are compared, not texts, so two spellings with one reading apply nothing.
    if (reading == read(stored_).value) return std::nullopt;
    return reading;
}

std::optional<std::string> FormulaDraft::message(const TextReader& read) const {
    if (draft_.empty()) return std::nullopt;
    TextReading reading = read(draft_);
    if (reading.value) return std::nullopt;
    return std::move(reading.failure);
}

} // namespace Quarvel
