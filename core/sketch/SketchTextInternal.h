#pragma once
// The process-wide cache of laid-out glyph outlines behind sketch text.
#include "core/sketch/SketchText.h"

#include <cstddef>
#include <memory>
#include <string>

namespace TolvaCore::GlyphCache {

/// The glyphs of `string` in `font`, laid out once and then served from the cache. The cache
/// lock is held only to look up and to store, never while laying out.
std::shared_ptr<const std::vector<SketchText::Glyph>> glyphs(const std::string& string, const std::string& font);

/// How many layouts the font service has been asked for so far (cache misses).
std::size_t layoutCount();

/// The most entries kept; the oldest entry goes first when a new one would exceed it.
constexpr std::size_t capacity = 256;

} // namespace TolvaCore::GlyphCache
