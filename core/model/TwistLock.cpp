/*
 * Chooses the gap of a twist lock and carries its settings to and from JSON. Size, count and fit
 * may be absent and go through the optional helpers.
 */
#include "core/model/TwistLock.h"

namespace TolvaCore {

// A chosen fit wins and the stored clearance is then ignored; the default 0.2 counts only while
// fit is empty.
double TwistLock::clearanceFor(const FitSettings& settings) const { return fit ? settings.gap(*fit) : clearance; }

Json toJSON(const TwistLock& t) {
    Json j = {{"lugs", toJSON(t.lugs)},
              {"turn", toJSON(t.turn)},
              {"clearance", toJSON(t.clearance)},
              {"detent", toJSON(t.detent)},
              {"keyed", toJSON(t.keyed)}};
    putOptional(j, "size", t.size);
    putOptional(j, "count", t.count);
    putOptional(j, "fit", t.fit);
    return j;
}

TwistLock fromJSON(const Json& j, TwistLock*) {
    TwistLock t;
    t.lugs = field<int>(j, "lugs");
    t.turn = field<double>(j, "turn");
    t.size = optionalField<double>(j, "size");
    t.clearance = field<double>(j, "clearance");
    t.detent = field<bool>(j, "detent");
    t.keyed = field<bool>(j, "keyed");
    t.count = optionalField<int>(j, "count");
    t.fit = optionalField<Fit>(j, "fit");
    return t;
}

} // namespace TolvaCore
