#pragma once
// The names under which a script refers to the steps and smart objects of a project: what the
// printer writes and what lines added to an existing project use.
#include <map>
#include <set>
#include <string>

#include "core/document/Project.h"

namespace TolvaCore {

/// Script names given one after another, each unique among those given before.
class ScriptNames {
public:
    /// Words a script name may not be: the language's own words and the words that readers
    /// look for where a name may stand.
    static const std::set<std::string, std::less<>>& reservedWords();

    /// The script name of the step or object `id` titled `title`: lower case, letters and numbers
    /// joined by "_", never a reserved word, numbered on a clash. Recorded under `id`.
    const std::string& name(const UUID& id, const std::string& title);

    const std::map<UUID, std::string>& all() const { return names_; }

    /// The names of a project's smart objects and then its steps, in that order, so a step is
    /// named alike in printed scripts and in lines added to the project. Keyed by id.
    static std::map<UUID, std::string> variableNames(const Project& project);

private:
    std::map<UUID, std::string> names_;
    std::set<std::string, std::less<>> given_;
};

} // namespace TolvaCore
