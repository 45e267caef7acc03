#pragma once
// The settings of a generated landscape. The rows do not know where the settings live: each edit
// hands a complete copy with one thing changed to `set`.
#include <cstdint>
#include <functional>
#include <vector>

#include "app/panels/PanelRows.h"
#include "core/maps/NoiseSettings.h"

namespace Quarvel {

using SetNoise = std::function<void(const TolvaCore::NoiseSettings&)>;

std::vector<PanelRow> noiseFields(const TolvaCore::NoiseSettings& noise, const SetNoise& set);

/// A fresh seed for the dice: a whole number from 1 to 99999, drawn uniformly.
uint32_t randomSeed();

} // namespace Quarvel
