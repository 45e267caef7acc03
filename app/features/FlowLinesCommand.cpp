#include "app/features/FlowLinesCommand.h"

#include "app/commands/CommandsInternal.h"

namespace Quarvel {

void changeFlowLines(Editor& editor, const std::function<void(TolvaCore::FlowLines&)>& change) {
    updateDraft<TolvaCore::FlowLines>(editor, change);
}

} // namespace Quarvel
