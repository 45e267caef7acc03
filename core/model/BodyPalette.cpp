/*
 * Hands out one shared table of six colours with components between 0 and 1. The table is a
 * function-local static, so the returned reference stays valid after the call.
 */
#include "core/model/BodyPalette.h"

namespace TolvaCore {

const std::array<TolvaKernel::Vec3f, 6>& bodyPalette() {
    static const std::array<TolvaKernel::Vec3f, 6> colors{{{0.36f, 0.56f, 0.86f},
                                                           {0.89f, 0.55f, 0.27f},
                                                           {0.40f, 0.70f, 0.45f},
                                                           {0.78f, 0.40f, 0.55f},
                                                           {0.60f, 0.52f, 0.80f},
                                                           {0.85f, 0.75f, 0.30f}}};
    return colors;
}

} // namespace TolvaCore
