#pragma once
// Shared by the field edits: a record's case as the edit keeps it.
namespace Quarvel {

/// The case a value of a cased record holds, else that case's defaults: an edit of one case's
/// field makes the record that case, keeping the case's other fields.
template <class Case, class Cased>
Case caseOrDefault(const Cased& cased) {
    return cased.template is<Case>() ? cased.template get<Case>() : Case{};
}

} // namespace Quarvel
