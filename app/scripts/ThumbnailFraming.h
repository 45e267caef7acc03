#pragma once
// The camera a library thumbnail is drawn with: the default view direction in perspective,
// distanced so that a box fills the picture.
#include "app/camera/Camera.h"

namespace Quarvel {

/// Looks at the box's centre from the default direction with a 35° field of view, far enough that
/// the box fits a picture of `aspect` (width over height) with a little room; never closer than a
/// 1 mm box would need, so flat and tiny parts still show.
Camera thumbnailCamera(TolvaKernel::Vec3 min, TolvaKernel::Vec3 max, double aspect);

} // namespace Quarvel
