#pragma once
// The text of one formula field: filled from the stored formula, kept while the user types, and
// handed on only when it reads. Return applies a good formula even unchanged (to rebuild with it
// again); leaving the field applies it only when it changed. Typing alone applies nothing.
#include <optional>
#include <string>
#include <vector>

namespace Quarvel {

class FormulaDraft {
public:
    /// The stored formula: taken into the field unless the user is typing in it.
    void show(const std::string& text);
    void edit(std::string draft) { draft_ = std::move(draft); }
    void focusIn() { focused_ = true; }
    /// The formula to apply on Return: the draft when it reads.
    std::optional<std::string> returnPressed(const std::vector<std::string>& variables) const;
    /// The formula to apply on leaving the field: the draft when it reads and differs from the
    /// stored one. A draft that does not read stays, with its message.
    std::optional<std::string> focusOut(const std::vector<std::string>& variables);
    /// The evaluator's sentence for a draft that does not read; none for a good or empty draft.
    std::optional<std::string> message(const std::vector<std::string>& variables) const;

    const std::string& draft() const { return draft_; }
    bool focused() const { return focused_; }

private:
    std::string draft_;
    std::string stored_;
    bool filled_ = false;
    bool focused_ = false;
};

} // namespace Quarvel
