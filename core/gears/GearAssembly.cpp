/*
 * Turns chains of tooth counts into a flat layout of shafts, gears and meshes, then rotates the
 * gears so their teeth engage. assemble hands the work to an Assembler, which splits the chains
 * into stages and places the outputs one after another: an output reuses matching leading stages
 * of an earlier one, searches positions for the rest and commits them. The search works around
 * what earlier outputs committed, so the order of outputs changes the result. An output that finds
 * no place ends in a Failure. phased comes last because it needs the final shaft positions; it
 * also works alone on a finished layout.
 */
#include "core/gears/GearTrain.h"

#include "core/gears/GearProfile.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TolvaCore::GearTrain {

using TolvaKernel::Vec2;

namespace {

constexpr double pi = std::numbers::pi;
// Collision shortfalls below this against placed parts are rounding.
constexpr double placedSlack = 1e-9;
// A fixed axle counts as reached within this.
constexpr double reachTolerance = 1e-6;
// A single hop has no play, because its teeth fix the centre distance. The requested axle may miss
// that distance by up to this much, in mm.
constexpr double oneHopTolerance = 0.01;
// Shafts closer than this have no direction between them; +x is taken.
constexpr double coincident = 1e-9;
constexpr double chainConverged = 1e-7;
constexpr double chainDegenerate = 1e-12;
// Placement bounds: directions tried per hop (15 degrees apart both ways), idlers added to reach a
// fixed axle, attempts to lay its chain, sweeps of one chain.
constexpr int directionSteps = 12;
constexpr double directionStep = pi / 12;
constexpr int maxReachIdlers = 6;
constexpr int maxChainAttempts = 60;
constexpr int maxChainPasses = 40;

// A gear that needs a new shaft.
struct Hop {
    int fromGear = -1; // -1: the gear before it in the list
    int teeth = 0;
    int layer = 1;
    bool idler = false;
    int stage = 0;
};

// A gear seen as its tip circle, the widest it sweeps, so clearances hold whatever its phase.
struct Disc {
    int layer = 1;
    double radius = 0;
    int teeth = 0;
};

// Position and layer span of a committed shaft. records_ runs parallel to layout_.shafts, so one
// index serves both.
struct ShaftRecord {
    Vec2 position;
    int highest = 1, lowest = 1;
    double hubRadius = 0;
};

// discs_ holds one of these for each entry of layout_.gears, in the same order; add to both
// together.
struct GearDisc {
    int shaft = 0;
    int layer = 1;
    double tipRadius = 0;
};

// Where one stage ended up. built_[o][i] belongs to stage i of output o, which lets a later output
// branch off that shaft.
struct Built {
    int driven = 0;
    int shaft = 0;
};

Vec2 direction(Vec2 from, Vec2 to) {
    const Vec2 d = to - from;
    const double len = TolvaKernel::length(d);
    return len <= coincident ? Vec2{1, 0} : d / len;
}

class Assembler {
public:
    // Seeds shaft 0 and gear 0 as the input on layer 1; the code below relies on index 0 being the
    // input shaft. The hub radius is the same sum as in GearBodies.cpp (axle, gap and a 2 mm
    // wall), so change both together.
    Assembler(const GearSystem& system, int inputTeeth)
        : system_(system), m_(system.module), g_(gap(system.fit)), axleRadius_(system.axle.rodDiameter() / 2),
          hubRadius_(axleRadius_ + g_ + 2), lo_(system.teeth.first), hi_(system.teeth.second) {
        layout_.shafts.push_back({system.input.position, true, {}});
        layout_.gears.push_back({0, 1, inputTeeth, 0, false});
        records_.push_back({system.input.position, 1, 1, hubRadius_});
        discs_.push_back({0, 1, tip(inputTeeth)});
    }

    GearLayout run(const std::vector<Chain>& chains) {
        // Stages are worked out for all outputs first, so a layer request that cannot be met fails
        // before anything is placed, and place can compare an output with the earlier ones.
        std::vector<std::vector<Stage>> stages;
        for (size_t o = 0; o < chains.size(); ++o) stages.push_back(stagesOf(int(o), chains[o]));
        // Outputs without a position share the full turn evenly: three of them aim at 0, 120 and
        // 240 degrees. Fixed outputs take no slot.
        int freeCount = 0;
        for (const auto& output : system_.outputs) freeCount += output.position ? 0 : 1;
        int freeIndex = 0;
        for (size_t o = 0; o < chains.size(); ++o) {
            const bool fixed = system_.outputs[o].position.has_value();
            place(int(o), stages, fixed ? -1 : freeIndex++, std::max(freeCount, 1));
        }
        return phased(layout_);
    }

private:
    double centre(int a, int b) const { return GearProfile::centreDistance(a, b, m_, g_); }
    double tip(int z) const { return GearProfile::tipRadius(z, m_); }

    std::vector<Stage> stagesOf(int o, const Chain& chain) const {
        std::vector<Stage> stages;
        // Stage i starts on layer i + 1, so the two gears on a shaft between stages sit on
        // different layers. The chain must have at least one stage, as the last one is read below.
        for (size_t i = 0; i < chain.size(); ++i) stages.push_back({chain[i].first, chain[i].second, {}, int(i) + 1});
        const auto& output = system_.outputs[size_t(o)];
        const int n = int(stages.size());
        if (const auto layer = output.layer) {
            if (*layer == 1 && n > 1)
                throw Failure("Output " + std::to_string(o + 1) +
                              " cannot be on layer 1: its last gears would share the input gear's layer. Choose "
                              "layer 2 or more.");
            // The last stage trades layers with the stage that holds the wanted one, which keeps
            // the layers distinct: stages on 1, 2, 3 with layer 2 wanted become 1, 3, 2. A layer
            // outside the chain's own is simply taken, as in 1, 2, 5.
            if (stages.back().layer != *layer) {
                if (*layer >= 1 && *layer <= n)
                    std::swap(stages[size_t(*layer - 1)].layer, stages.back().layer);
                else
                    stages.back().layer = *layer;
            }
        }
        // Each mesh reverses the rotation, so n stages turn the output like the input only when n
        // is even. One idler corrects the parity without changing the ratio. Fixed outputs wait
        // for placeFixed, where idlers added for reach alter the count.
        if (!output.position && (output.direction == GearSystem::Direction::same) == (n % 2 == 1))
            stages.back().idlers.push_back(lo_);
        return stages;
    }

    // The first gear of a shaft on a layer, made (as a stage's driver) when there is none.
    int driverOn(int shaft, int layer, int teeth) {
        // A gear already on the layer is reused without comparing its teeth; place gives up shared
        // stages where the counts differ.
        for (int g : layout_.gearsOn(shaft))
            if (layout_.gears[size_t(g)].layer == layer) return g;
        return addDriver(shaft, layer, teeth);
    }

    // Widens the shaft's layer span along with the gear lists, because fits judges by that span
    // how high the shaft reaches.
    int addDriver(int shaft, int layer, int teeth) {
        layout_.gears.push_back({shaft, layer, teeth, 0, false});
        discs_.push_back({shaft, layer, tip(teeth)});
        ShaftRecord& record = records_[size_t(shaft)];
        record.highest = std::max(record.highest, layer);
        record.lowest = std::min(record.lowest, layer);
        return int(layout_.gears.size()) - 1;
    }

    void place(int o, const std::vector<std::vector<Stage>>& stages, int freeIndex, int freeCount) {
        const auto& mine = stages[size_t(o)];
        const auto& output = system_.outputs[size_t(o)];
        const int n = int(mine.size());
        const bool fixed = output.position.has_value();

        // Share the leading stages of an earlier output where they are the same gears.
        int shared = 0, winner = -1;
        // Looks for the earlier output with the longest usable common start. On a tie the first
        // one stays, as only a longer run replaces it.
        for (int e = 0; e < o; ++e) {
            const auto& theirs = stages[size_t(e)];
            int count = 0;
            while (count < n && count < int(theirs.size()) && theirs[size_t(count)] == mine[size_t(count)]) ++count;
            // A fixed output keeps its last stage to itself, since that shaft has to stand at its
            // own position. A free one likewise does not end on the last shaft of a fixed output
            // with the same chain.
            if (count == n && fixed)
                --count;
            else if (count == n && int(theirs.size()) == n && system_.outputs[size_t(e)].position)
                --count;
            // The next stage needs its driver on the shared shaft. If a gear with different teeth
            // holds that layer, step back one stage and try the shaft before; at 0 the branch is
            // the input shaft.
            while (count >= 1 && count < n) {
                const int shaft = built_[size_t(e)][size_t(count - 1)].shaft;
                const Stage& next = mine[size_t(count)];
                bool blocked = false;
                for (int g : layout_.gearsOn(shaft)) {
                    const auto& gear = layout_.gears[size_t(g)];
                    if (gear.layer == next.layer && gear.teeth != next.driver) blocked = true;
                }
                if (!blocked) break;
                --count;
            }
            if (count > shared) {
                shared = count;
                winner = e;
            }
        }
        std::vector<Built> built;
        int branch = 0;
        if (shared >= 1) {
            built.assign(built_[size_t(winner)].begin(), built_[size_t(winner)].begin() + shared);
            branch = built.back().shaft;
            // Nothing new is needed, and the output joins the existing shaft. built_ still gets an
            // entry, so that its index stays the output number.
            if (shared == n) {
                layout_.shafts[size_t(branch)].outputs.push_back(o);
                built_.push_back(built);
                return;
            }
        }
        // Made before the search, so that fits already sees this gear on the branch shaft.
        const int branchDriver = driverOn(branch, mine[size_t(shared)].layer, mine[size_t(shared)].driver);

        std::vector<Hop> hops;
        // Idlers come before the driven gear of their stage. Only the first hop names its partner
        // gear; the others mesh from the hop before.
        for (int s = shared; s < n; ++s) {
            for (int idler : mine[size_t(s)].idlers)
                hops.push_back({hops.empty() ? branchDriver : -1, idler, mine[size_t(s)].layer, true, s});
            hops.push_back({hops.empty() ? branchDriver : -1, mine[size_t(s)].driven, mine[size_t(s)].layer, false, s});
        }
        const Vec2 start = layout_.shafts[size_t(branch)].position;
        // Both searches may enlarge idlers through the hops reference, and placeFixed may insert
        // more, so commit has to get the list as they leave it.
        std::vector<Vec2> positions = fixed ? placeFixed(o, mine, hops, branch, shared, start, *output.position)
                                            : placeFree(o, mine, hops, branch, start, 2 * pi * freeIndex / freeCount);
        commit(o, mine, hops, positions, branchDriver, std::move(built));
    }

    // Teeth of the gear a hop meshes from.
    int partnerTeeth(const std::vector<Stage>& stages, const std::vector<Hop>& hops, size_t h) const {
        // The first hop must have fromGear set, as no hop precedes it. After a driven gear the
        // partner is this stage's driver on the same shaft, not the driven gear itself.
        if (hops[h].fromGear >= 0) return layout_.gears[size_t(hops[h].fromGear)].teeth;
        const Hop& previous = hops[h - 1];
        return previous.idler ? previous.teeth : stages[size_t(hops[h].stage)].driver;
    }

    double hopDistance(const std::vector<Stage>& stages, const std::vector<Hop>& hops, size_t h) const {
        return centre(hops[h].teeth, partnerTeeth(stages, hops, h));
    }

    std::vector<Disc> discsOf(const std::vector<Stage>& stages, const Hop& hop) const {
        std::vector<Disc> discs{{hop.layer, tip(hop.teeth), hop.teeth}};
        // A driven gear before the last stage shares its shaft with the next stage's driver, so
        // both need room at this position.
        if (!hop.idler && hop.stage + 1 < int(stages.size())) {
            const Stage& next = stages[size_t(hop.stage + 1)];
            discs.push_back({next.layer, tip(next.driver), next.driver});
        }
        return discs;
    }

    double bodyRadius(const std::vector<Disc>& discs) const {
        // A shaft with a gear on layer 1 counts with its axle radius; one whose gears all sit
        // higher stands on a hub.
        int lowest = discs.front().layer;
        for (const Disc& d : discs) lowest = std::min(lowest, d.layer);
        return lowest == 1 ? axleRadius_ : hubRadius_;
    }

    struct Placed {
        Vec2 position;
        std::vector<Disc> discs;
        double body = 0;
    };

    // Whether hop h of an output may stand at p, against the parts placed so far and the earlier
    // hops of the same output.
    bool fits(const std::vector<Stage>& stages, const std::vector<Hop>& hops, size_t h, Vec2 p, int branch,
              const std::vector<Placed>& earlier) const {
        const auto discs = discsOf(stages, hops[h]);
        const double body = bodyRadius(discs);
        // The slack forgives rounding against committed parts; hops of the same output are
        // compared without it.
        const auto clear = [](double distance, double needed, double slack) { return distance >= needed - slack; };
        for (const Disc& disc : discs) {
            const bool own = disc.layer == hops[h].layer;
            for (size_t s = 0; s < records_.size(); ++s) {
                const ShaftRecord& r = records_[s];
                // Meshing gears stand closer than their tip radii allow, so the hop's own gear is
                // not tested against the branch shaft, here or below. The next stage's driver on
                // the new shaft still is.
                if (h == 0 && own && int(s) == branch) continue;
                // A shaft that ends below this layer cannot be in the way. Beneath a shaft's
                // lowest gear, its hub is what has to be cleared.
                if (r.highest < disc.layer) continue;
                const double shaftRadius = disc.layer < r.lowest ? r.hubRadius : axleRadius_;
                if (!clear(TolvaKernel::distance(p, r.position), disc.radius + clearance + shaftRadius, placedSlack))
                    return false;
            }
            for (const GearDisc& gear : discs_) {
                if (h == 0 && own && gear.shaft == branch) continue;
                const double d = TolvaKernel::distance(p, records_[size_t(gear.shaft)].position);
                if (gear.layer == disc.layer && !clear(d, disc.radius + gear.tipRadius + clearance, placedSlack))
                    return false;
                if (gear.layer < disc.layer && !clear(d, body + gear.tipRadius + clearance, placedSlack)) return false;
            }
            for (size_t e = 0; e < earlier.size(); ++e) {
                const Placed& other = earlier[e];
                const double d = TolvaKernel::distance(p, other.position);
                for (const Disc& theirs : other.discs) {
                    // The previous hop's gear on this layer is the meshing partner.
                    if (e + 1 == h && theirs.layer == hops[h].layer) continue;
                    // On the same layer the tip circles stay apart: radii 10 and 8 need 18 plus
                    // the clearance. On different layers the body of the higher gear's shaft
                    // passes beside the lower gear, so the body radius counts instead.
                    double needed = 0;
                    if (theirs.layer == disc.layer)
                        needed = disc.radius + theirs.radius + clearance;
                    else if (theirs.layer < disc.layer)
                        needed = body + theirs.radius + clearance;
                    else
                        needed = disc.radius + other.body + clearance;
                    if (!clear(d, needed, 0)) return false;
                }
            }
        }
        return true;
    }

    Placed placedAt(const std::vector<Stage>& stages, const Hop& hop, Vec2 p) const {
        const auto discs = discsOf(stages, hop);
        return {p, discs, bodyRadius(discs)};
    }

    std::vector<Vec2> placeFree(int o, const std::vector<Stage>& stages, std::vector<Hop>& hops, int branch, Vec2 start,
                                double base) {
        std::vector<Placed> placed;
        // Hops are settled one by one and stay where they are; a dead end further on is not solved
        // by going back.
        for (size_t h = 0; h < hops.size(); ++h) {
            const Vec2 from = h == 0 ? start : placed.back().position;
            for (;;) {
                const double distance = hopDistance(stages, hops, h);
                std::optional<Vec2> found;
                // i = 0, 1, 2, 3, 4 gives 0, +15, -15, +30, -30 degrees from the base direction,
                // up to 180 both ways, so the free direction nearest the base wins.
                for (int i = 0; i <= 2 * directionSteps && !found; ++i) {
                    const int k = (i + 1) / 2;
                    const double angle = base + (i % 2 == 1 ? 1 : -1) * k * directionStep;
                    const Vec2 p = from + Vec2{std::cos(angle), std::sin(angle)} * distance;
                    if (fits(stages, hops, h, p, branch, placed)) found = p;
                }
                if (found) {
                    placed.push_back(placedAt(stages, hops[h], *found));
                    break;
                }
                // Only an idler may grow, as its teeth do not affect the ratio. One more tooth
                // lengthens this hop and the next, and all directions are tried afresh.
                if (hops[h].idler && hops[h].teeth < hi_) {
                    ++hops[h].teeth;
                    continue;
                }
                std::string gears;
                for (const Disc& disc : discsOf(stages, hops[h]))
                    gears += (gears.empty() ? "" : " with ") + std::to_string(disc.teeth) + " teeth on layer " +
                             std::to_string(disc.layer);
                // Shaft numbers in messages count from 1. With 3 shafts committed, hop 0 will
                // become shaft 4, so hop 1 is measured from shaft 4.
                const int shaft = h == 0 ? branch + 1 : int(layout_.shafts.size()) + int(h);
                throw Failure("There is no room for output " + std::to_string(o + 1) + "'s gear of " + gears + " at " +
                              formatLength(distance) + " mm from shaft " + std::to_string(shaft) +
                              ". Add a layer or use fewer teeth.");
            }
        }
        std::vector<Vec2> positions;
        for (const Placed& p : placed) positions.push_back(p.position);
        return positions;
    }

    // The intermediate shafts of a chain from b to p with the hops' distances as links.
    static std::vector<Vec2> jointedChain(Vec2 b, Vec2 p, const std::vector<double>& links, double side) {
        double total = 0;
        for (double l : links) total += l;
        const double span = TolvaKernel::distance(b, p);
        // The first guess spreads the points from b to p and pushes them aside in a half sine
        // wave. With links 25 and 25 and a span of 30, the bulge is sqrt(2500 - 900) / 2 = 20; the
        // middle point lies 15 along and 20 aside, exactly 25 from both ends.
        const double bulge = std::sqrt(std::max(total * total - span * span, 0.0)) / 2;
        const Vec2 along = direction(b, p), sideways{-along.y, along.x};
        std::vector<Vec2> points;
        double running = 0;
        for (double l : links) {
            running += l;
            points.push_back(b + (p - b) * (running / total) +
                             sideways * (side * bulge * std::sin(pi * running / total)));
        }
        const auto towards = [](Vec2 from, Vec2 to, double length) {
            const Vec2 d = to - from;
            const double len = TolvaKernel::length(d);
            return from + (len <= chainDegenerate ? Vec2{1, 0} : d / len) * length;
        };
        const size_t n = points.size();
        // Each pass pins the end at p and works back, then starts at b and works forward.
        // Finishing with the forward sweep leaves the links at their exact lengths, which meshing
        // needs; the remaining error falls on the last point.
        for (int pass = 0; pass < maxChainPasses; ++pass) {
            points[n - 1] = p;
            for (size_t i = n - 1; i-- > 0;) points[i] = towards(points[i + 1], points[i], links[i + 1]);
            points[0] = towards(b, points[0], links[0]);
            for (size_t i = 1; i < n; ++i) points[i] = towards(points[i - 1], points[i], links[i]);
            if (TolvaKernel::distance(points[n - 1], p) <= chainConverged) break;
        }
        return points;
    }

    std::vector<Vec2> placeFixed(int o, const std::vector<Stage>& stages, std::vector<Hop>& hops, int branch,
                                 int shared, Vec2 b, Vec2 p) {
        const double span = TolvaKernel::distance(b, p);
        const auto distances = [&] {
            std::vector<double> d;
            for (size_t h = 0; h < hops.size(); ++h) d.push_back(hopDistance(stages, hops, h));
            return d;
        };
        const auto total = [&] {
            double s = 0;
            for (double d : distances()) s += d;
            return s;
        };
        const auto insertIdler = [&](int teeth) {
            // The idler takes over the last hop's partner, and the last hop then meshes from the
            // idler. lastHop must be finished with before insert, which can move the elements and
            // leave the reference dangling.
            Hop& lastHop = hops.back();
            Hop idler{lastHop.fromGear, teeth, lastHop.layer, true, lastHop.stage};
            lastHop.fromGear = -1;
            hops.insert(hops.end() - 1, idler);
        };
        // An idler lengthens the chain by about module times teeth: 45 mm short at module 1.5 asks
        // for 30 teeth, clamped to the allowed range.
        for (int added = 0; added < maxReachIdlers && total() < span - reachTolerance; ++added)
            insertIdler(std::clamp(int(std::ceil((span - total()) / m_)), lo_, hi_));

        int meshes = int(hops.size()) + shared;
        for (int s = 0; s < shared; ++s) meshes += int(stages[size_t(s)].idlers.size());
        const bool wantSame = system_.outputs[size_t(o)].direction == GearSystem::Direction::same;
        // Settled after the idlers for reach are in, because each of them flips the direction.
        if ((meshes % 2 == 0) != wantSame) insertIdler(lo_);

        if (hops.size() == 1) {
            const double needed = hopDistance(stages, hops, 0);
            if (std::abs(needed - span) > oneHopTolerance)
                throw Failure("Output " + std::to_string(o + 1) + "'s axle must be " + formatLength(needed) +
                              " mm from the " + (branch == 0 ? "input" : "gear before") + " for these gears; it is " +
                              formatLength(span) + " mm. Move it, or set its ratio or teeth so the gears reach.");
            return {p};
        }
        for (int attempt = 0; attempt <= maxChainAttempts; ++attempt) {
            const auto links = distances();
            const double longest = *std::max_element(links.begin(), links.end());
            // A chain folds no shorter than its longest link minus the others: 40 and 10 cannot
            // span less than 30. Such an attempt goes straight on to growing an idler.
            if (2 * longest - total() - reachTolerance <= span) {
                // The chain may bend to either side of the line from b to p; the first side where
                // all hops fit is taken.
                for (double side : {1.0, -1.0}) {
                    const auto points = jointedChain(b, p, links, side);
                    std::vector<Placed> placed;
                    bool ok = true;
                    for (size_t h = 0; h < hops.size() && ok; ++h) {
                        ok = fits(stages, hops, h, points[h], branch, placed);
                        placed.push_back(placedAt(stages, hops[h], points[h]));
                    }
                    if (ok) return points;
                }
            }
            if (attempt == maxChainAttempts) break;
            // Searches from the output end, so the last idler grows to its limit before the one
            // ahead of it. With none left to grow, another attempt would only repeat this one.
            auto grow =
                std::find_if(hops.rbegin(), hops.rend(), [&](const Hop& h) { return h.idler && h.teeth < hi_; });
            if (grow == hops.rend()) break;
            ++grow->teeth;
        }
        throw Failure("There is no room for output " + std::to_string(o + 1) +
                      "'s gears at that axle. Move it further away, add a layer, or use fewer teeth.");
    }

    void commit(int o, const std::vector<Stage>& stages, const std::vector<Hop>& hops,
                const std::vector<Vec2>& positions, int partner, std::vector<Built> built) {
        // partner moves along the chain: after an idler it is that idler, after a driven gear it
        // is the next stage's driver, made on the same new shaft.
        for (size_t h = 0; h < hops.size(); ++h) {
            const Hop& hop = hops[h];
            const int shaft = int(layout_.shafts.size());
            layout_.shafts.push_back({positions[h], false, {}});
            layout_.gears.push_back({shaft, hop.layer, hop.teeth, 0, hop.idler});
            const int gear = int(layout_.gears.size()) - 1;
            layout_.meshes.push_back({partner, gear});
            records_.push_back({positions[h], hop.layer, hop.layer, hubRadius_});
            discs_.push_back({shaft, hop.layer, tip(hop.teeth)});
            // Taken after the push_back into records_, which could have moved the element.
            ShaftRecord& partnerShaft = records_[size_t(layout_.gears[size_t(partner)].shaft)];
            partnerShaft.highest = std::max(partnerShaft.highest, hop.layer);
            if (hop.idler) {
                partner = gear;
                continue;
            }
            built.push_back({gear, shaft});
            if (hop.stage + 1 < int(stages.size())) {
                const Stage& next = stages[size_t(hop.stage + 1)];
                partner = addDriver(shaft, next.layer, next.driver);
            } else {
                layout_.shafts[size_t(shaft)].outputs.push_back(o);
            }
        }
        built_.push_back(std::move(built));
    }

    // Held by reference, so the system must outlive the Assembler.
    const GearSystem& system_;
    // Keep this order: members are initialised as declared, and hubRadius_ is computed from g_ and
    // axleRadius_.
    double m_, g_, axleRadius_, hubRadius_;
    int lo_, hi_;
    GearLayout layout_;
    std::vector<ShaftRecord> records_;
    std::vector<GearDisc> discs_;
    std::vector<std::vector<Built>> built_;
};

} // namespace

GearLayout assemble(const GearSystem& system, int inputTeeth, const std::vector<Chain>& chains) {
    return Assembler(system, inputTeeth).run(chains);
}

GearLayout phased(const GearLayout& layout) {
    GearLayout result = layout;
    const auto input = layout.inputGear();
    if (!input) return result;
    std::vector<bool> visited(layout.gears.size(), false);
    // Goes breadth-first from the input, so a gear's phase is set from a driver whose own phase is
    // already final. The first mesh to reach a gear decides, and visited also ends loops. Gears
    // that are not reached keep their phase.
    std::vector<int> queue{*input};
    visited[size_t(*input)] = true;
    for (size_t next = 0; next < queue.size(); ++next) {
        const int g = queue[next];
        const auto& driver = result.gears[size_t(g)];
        for (const auto& mesh : layout.meshes) {
            if (!layout.isValid(mesh) || mesh.driver != g || visited[size_t(mesh.driven)]) continue;
            auto& driven = result.gears[size_t(mesh.driven)];
            if (driven.shaft < 0 || driven.shaft >= int(layout.shafts.size()) || driver.shaft < 0 ||
                driver.shaft >= int(layout.shafts.size()))
                continue;
            const Vec2 d = layout.shafts[size_t(driven.shaft)].position - layout.shafts[size_t(driver.shaft)].position;
            const double theta = std::atan2(d.y, d.x) * 180 / pi;
            driven.phase = GearProfile::meshPhase(driver.teeth, driver.phase, driven.teeth, theta);
            visited[size_t(mesh.driven)] = true;
            queue.push_back(mesh.driven);
        }
        // Gears on one shaft turn together, so these keep the phase they have and pass it on
        // through their own meshes.
        for (int other : layout.gearsOn(driver.shaft)) {
            if (visited[size_t(other)]) continue;
            visited[size_t(other)] = true;
            queue.push_back(other);
        }
    }
    return result;
}

} // namespace TolvaCore::GearTrain
