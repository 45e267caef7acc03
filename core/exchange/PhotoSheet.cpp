// The paper sizes of photo outlines.
#include "core/exchange/PhotoOutlineInternal.h"

namespace TolvaCore::PhotoOutline {

const std::vector<Paper>& allPapers() {
    static const std::vector<Paper> all{Paper::a4, Paper::letter};
    return all;
}
std::string rawValue(Paper paper) { return paper == Paper::a4 ? "a4" : "letter"; }
std::string title(Paper paper) { return paper == Paper::a4 ? "A4" : "Letter"; }
std::optional<Paper> paperFromRaw(const std::string& raw) {
    for (Paper p : allPapers())
        if (rawValue(p) == raw) return p;
    return std::nullopt;
}
TolvaKernel::Vec2 size(Paper paper) {
    return paper == Paper::a4 ? TolvaKernel::Vec2{210, 297} : TolvaKernel::Vec2{215.9, 279.4};
}

} // namespace TolvaCore::PhotoOutline
