#pragma once
// The text of one formula or entry field: filled from the stored text, kept while the user types,
// and handed on only when it reads. Return applies a good text even unchanged (to rebuild with it
// again); leaving the field applies it only when it reads as something else than the stored text.
// Typing alone applies nothing.
#include <optional>
#include <string>
#include <vector>

#include "app/panels/PanelRows.h"

namespace Quarvel {

/// Reads a formula with these variables: the text as typed, or the evaluator's sentence.
TextReader formulaReader(std::vector<std::string> variables);

class FormulaDraft {
public:
    /// The stored text: taken into the field unless the user is typing in it.
    void show(const std::string& text);
    void edit(std::string draft) { draft_ = std::move(draft); }
    void focusIn() { focused_ = true; }
    /// The text to apply on Return: the draft's reading, when it reads.
    std::optional<std::string> returnPressed(const TextReader& read) const;
    /// The text to apply on leaving the field: the draft's reading when it differs from the stored
    /// text's. A draft that does not read stays, with its message.
    std::optional<std::string> focusOut(const TextReader& read);
    /// The sentence of a draft that does not read; none for a good or empty draft.
    std::optional<std::string> message(const TextReader& read) const;

    const std::string& draft() const { return draft_; }
    bool focused() const { return focused_; }

private:
    std::string draft_;
    std::string stored_;
    bool filled_ = false;
    bool focused_ = false;
};

} // namespace Quarvel
