// Records of other subsystems made without naming their fields hold the documented defaults.
#include <gtest/gtest.h>

#include "core/formula/DataBody.h"
#include "core/formula/FlowLines.h"
#include "core/formula/FunctionBody.h"
#include "core/gears/GearSystem.h"
#include "core/maps/MapImport.h"
#include "core/print/BedGrid.h"
#include "core/print/BrimEars.h"
#include "core/print/PrintSettings.h"
#include "core/script/PlaceCopies.h"
#include "core/surface/SurfaceTexture.h"
#include "core/surface/SurfaceWaves.h"

using namespace TolvaCore;
using TolvaKernel::Vec2;

namespace {
const PlaneRef xy = PlaneRef::standard(StandardPlane::xy, 0);
}

TEST(DefaultFieldValues, Printability) {
    const PrintSettings print;
    EXPECT_EQ(print.printer, "bambu-x1");
    EXPECT_EQ(print.bridge, 10);
    const BrimEars ears;
    EXPECT_EQ(ears.body, std::nullopt);
    EXPECT_EQ((std::array{ears.diameter, ears.thickness, ears.sharperThan}), (std::array{10.0, 0.4, 100.0}));
    const BedGrid grid;
    EXPECT_EQ(grid.x, std::nullopt);
    EXPECT_EQ(grid.z, std::nullopt);
    EXPECT_TRUE(grid.labels);
}

TEST(DefaultFieldValues, GearSystem) {
    const GearSystem g;
    EXPECT_EQ(g.name, "Gear System");
    EXPECT_EQ(g.plane, xy);
    EXPECT_EQ((std::array{g.module, g.pressureAngle, g.width, g.layerGap}), (std::array{2.0, 20.0, 6.0, 0.6}));
    EXPECT_EQ(g.layers, 2);
    EXPECT_EQ(g.teeth, (std::pair{12, 80}));
    EXPECT_EQ(g.input.position, (Vec2{0, 0}));
    EXPECT_EQ(g.input.teeth, std::nullopt);
    EXPECT_EQ(g.input.turn, GearSystem::Turn::clockwise);
    ASSERT_EQ(g.outputs.size(), 1u);
    EXPECT_EQ(g.outputs[0].ratio, (GearRatio{1, 4}));
    EXPECT_EQ(g.outputs[0].direction, GearSystem::Direction::opposite);
    EXPECT_EQ(g.outputs[0].position, std::nullopt);
    EXPECT_EQ(g.outputs[0].layer, std::nullopt);
    EXPECT_EQ(g.fit, Fit::loose);
    EXPECT_EQ(g.axle, GearSystem::Axle{GearSystem::Axle::Pin{15}});
    EXPECT_EQ(g.bore, GearSystem::Bore{GearSystem::Bore::Round{}});
    EXPECT_EQ(g.frame, (GearSystem::Frame{GearSystem::Frame::Plate{3, 6}}));
    EXPECT_EQ(g.layout, std::nullopt);
    EXPECT_EQ(GearSystem::boreWall, 2);
}

TEST(DefaultFieldValues, SurfaceFinishes) {
    const SurfaceTexture t;
    EXPECT_EQ(t.body, std::nullopt);
    EXPECT_TRUE(t.faces.empty());
    EXPECT_EQ(t.pattern, TexturePattern::knurlDiamond);
    EXPECT_EQ((std::array{t.depth, t.scale, t.rotation, t.margin}), (std::array{0.6, 3.0, 0.0, 1.0}));
    EXPECT_EQ(t.seed, 1);
    EXPECT_FALSE(t.realGeometry);
    const SurfaceWaves w;
    EXPECT_TRUE(w.faces.empty() && w.drops.empty());
    EXPECT_EQ((std::array{w.amplitude, w.wavelength, w.decay, w.phase, w.margin}),
              (std::array{0.8, 8.0, 40.0, 0.0, 2.0}));
    EXPECT_FALSE(w.realGeometry);
}

TEST(DefaultFieldValues, FormulaDataAndMapBodies) {
    const DataBody d;
    EXPECT_EQ(d.kind, DataBody::Kind::bars);
    EXPECT_EQ((std::array{d.cell, d.gap, d.height, d.base, d.diameter}), (std::array{5.0, 0.5, 30.0, 2.0, 3.0}));
    EXPECT_EQ(d.missing, DataBody::Missing::skip);
    EXPECT_EQ(d.plane, xy);
    EXPECT_EQ(d.mode, ResultMode::newBody);

    const FunctionBody f;
    EXPECT_EQ((std::array{f.width, f.height}), (std::array{80.0, 20.0}));
    EXPECT_EQ(f.resolution, 80);
    EXPECT_EQ(f.body, SurfaceBodyMode{SurfaceBodyMode::Solid{2}});
    EXPECT_EQ(f.plane, xy);
    EXPECT_FALSE(f.clipToFace);

    const FlowLines l;
    EXPECT_EQ(l.name, "Flow Lines");
    EXPECT_TRUE(l.crossing);
    EXPECT_EQ((std::array{l.lineWidth, l.thickness, l.rimBottom, l.rimTop, l.detail}),
              (std::array{2.4, 1.6, 3.0, 3.0, 0.8}));
    EXPECT_EQ(l.side, ThicknessSide::both);

    const MapImport m;
    EXPECT_EQ((std::array{m.smoothing, m.width, m.spacing, m.contourInterval}), (std::array{0.0, 100.0, 0.25, 10.0}));
    EXPECT_TRUE(m.longitudeCorrection);
    EXPECT_EQ(m.height, MapImport::Height{MapImport::Height::Range{10}});
    EXPECT_EQ(m.body, SurfaceBodyMode{SurfaceBodyMode::Solid{2}});
    EXPECT_EQ(m.shape, MapImport::Outline{MapImport::Outline::Rectangle{}});
    EXPECT_EQ(m.crop, std::nullopt);
    EXPECT_FALSE(m.terraces);
    const NoiseSettings n;
    EXPECT_EQ(n.generatorVersion, 1);
    EXPECT_EQ(n.octaves, 6);
    EXPECT_EQ((std::array{n.roughness, n.lacunarity, n.warp, n.edgeFalloff}), (std::array{0.5, 2.0, 0.0, 0.0}));
    EXPECT_EQ(MapImport::ColourScale{}.tolerance, 12);

    const PlaceCopies p;
    EXPECT_TRUE(p.values.empty() && p.bindings.empty());
    EXPECT_EQ(p.turn, 0);
    EXPECT_EQ(p.mode, ResultMode::newBody);
    EXPECT_EQ(p.target, std::nullopt);
}
