#pragma once
// The flow-lines tool's draft as its field view changes it.
#include <functional>

#include "core/formula/FlowLines.h"

namespace Quarvel {

class Editor;

/// Changes the open flow-lines draft, then refreshes the result mode and regenerates; other
/// drafts are written back unchanged, and without a draft nothing happens.
void changeFlowLines(Editor& editor, const std::function<void(TolvaCore::FlowLines&)>& change);

} // namespace Quarvel
