#pragma once
// Paths turned into closed loops of kernel segments.
#include "core/sketch/Path2D.h"
#include "kernel/core/Segment.h"

#include <vector>

namespace TolvaCore::Outline {

/// Every subpath of `path` as one closed loop of lines and cubic Beziers, in path order and
/// direction. An open subpath is closed by a straight line; empty subpaths give nothing.
std::vector<std::vector<TolvaKernel::Segment>> loops(const Path2D& path);

} // namespace TolvaCore::Outline
