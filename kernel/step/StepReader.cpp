/*
 * Turns the bytes of a STEP file into placed, named and coloured solids. The bytes are parsed into
 * a table, a model over it reads the units, and one walk object indexes the relations and resolves
 * colours. It then counts triangles and solids over the product tree, and copies bodies out once
 * the totals have passed their budgets. Walk results are kept in maps whose elements point at one
 * another, so those elements must stay in place until the last body is copied. When the product
 * structure hands out nothing, the solids of the table are given without placement.
 */
#include "kernel/step/StepReader.h"

#include "kernel/core/Kernel.h"
#include "kernel/core/Parallel.h"
#include "kernel/step/StepEntityInternal.h"
#include "kernel/step/StepModel.h"

#include <algorithm>
#include <map>
#include <new>
#include <set>

namespace TolvaKernel {

using namespace StepEntities;

namespace {

// Assembly levels and representation levels read; style levels searched for a colour.
constexpr int maxProductDepth = 31;
// Mapped items and related representations both use up this depth. The test is "greater than", so
// depths 0 to 31 are read, and loops through mapped items end here.
constexpr int maxRepresentationDepth = 31;
// A nested list costs a level just as a reference does.
constexpr int maxStyleDepth = 11;
// Triangle and solid counts saturate just above the import's budgets.
constexpr std::int64_t triangleCap = 10'000'001;
// Every solid handed out holds its own copy of its body: placements shared many times over would
// fill the memory with small solids long before the triangle budget is reached.
constexpr std::int64_t importSolidBudget = 100'000;
// Entities looked at between looks at a cancellation while the whole table is scanned: some
// hundred microseconds of scanning.
constexpr std::size_t cancelPollEntities = 4096;

// Saturates so that sums over heavily shared structures cannot overflow: 10'000'000 + 5 gives
// 10'000'001, which still fails the triangle budget. The cap must therefore stay above both
// budgets.
std::int64_t addCapped(std::int64_t a, std::int64_t b) { return std::min(a + b, triangleCap); }

// Exactly 100'000 solids pass; one more fails.
void checkSolidBudget(std::int64_t solids) {
    if (solids > importSolidBudget)
        throw KernelError(KernelError::Kind::input, "This STEP file is too large to import (more than " +
                                                        std::to_string(importSolidBudget) + " solids).");
}

// Applies u first, then t. If t turns a quarter about z and shifts by (10, 0, 0), and u shifts by
// (1, 0, 0), the offset is (10, 0, 0) + (0, 1, 0) = (10, 1, 0).
Affine compose(const Affine& t, const Affine& u) { return {t.linear * u.linear, t.offset + t.linear * u.offset}; }

// The map that carries placement f1 onto f2.
Affine between(const Frame3& f1, const Frame3& f2) {
    // The axes are the columns of the two matrices. The transpose stands in for the inverse, which
    // needs axes of unit length at right angles.
    const Mat3 m1{{f1.x, f1.y, f1.z}}, m2{{f2.x, f2.y, f2.z}};
    const Mat3 r = m2 * m1.transposed();
    // The offset makes f1.o land on f2.o. With equal axes and origins (1, 0, 0) and (5, 0, 0) it
    // is (4, 0, 0).
    return {r, f2.o - r * f1.o};
}

// Names are compared exactly with what words() returns, so an entry has to be spelt that way to be
// found.
const std::pair<const char*, Vec3f> predefinedColours[] = {
    {"red", {1, 0, 0}},     {"green", {0, 1, 0}}, {"blue", {0, 0, 1}},  {"yellow", {1, 1, 0}},
    {"magenta", {1, 0, 1}}, {"cyan", {0, 1, 1}},  {"black", {0, 0, 0}}, {"white", {1, 1, 1}},
};

// The walk of one import's product structure. Walks of representations, products and styles are
// kept per (entity, depth), so structures that place their parts many times over cost what they
// hand out rather than every path through them.
class Import {
public:
    // Holds the model by reference, so the model must outlive the walk. It is not const because
    // asking for a body may build and cache it.
    explicit Import(StepModel& model) : m_(model) {}

    // Serves one call per object, since a second would append to the index maps again. The index
    // must be filled before product() runs and the colours before emit() runs.
    std::vector<StepReader::Solid> solids() {
        index();
        colours();
        std::vector<StepReader::Solid> out;
        // Roots are products that are nobody's child. The set removes duplicates and orders them
        // by number. If the products form a closed ring there is no root, and the table scan
        // further down takes over.
        std::set<std::int64_t> roots;
        for (const auto& [pd, reps] : representations_)
            if (!childSet_.count(pd)) roots.insert(pd);
        // Adds assemblies that have children but no shape of their own.
        for (const auto& [pd, kids] : children_)
            if (!childSet_.count(pd) && !representations_.count(pd)) roots.insert(pd);
        // The pointers lead into products_. A std::map leaves its elements in place on insertion,
        // so walking a later root does not invalidate them.
        std::vector<const ProductNode*> walks;
        std::int64_t total = 0, solids = 0;
        for (const std::int64_t root : roots) {
            walks.push_back(&product(root, 0));
            total = addCapped(total, walks.back()->triangles);
            solids = addCapped(solids, walks.back()->solids);
        }
        // product() checks a product's own representations but not the sums over its children. The
        // totals are checked here, before emit() makes the first copy of a body.
        checkTriangleBudget(total);
        checkSolidBudget(solids);
        for (const ProductNode* walk : walks) emit(*walk, Affine::identity(), "", out);
        if (!out.empty()) return out;
        // Nothing was placed, so the solids of the table that have a body are handed out once, in
        // increasing number, named by their own first argument.
        CancellationPoll poll(cancelPollEntities);
        for (const auto& [id, entity] : m_.e) {
            poll();
            if (!StepModel::isSolid(entity)) continue;
            const Body* body = m_.body(id);
            if (!body) continue;
            const std::string* name = string(args(entity), 0);
            out.push_back({*body, name ? *name : "", colour(id)});
        }
        return out;
    }

private:
    // The contents of one representation, with totals that include the mapped representations
    // below it. A parent adds these totals without descending again.
    struct ItemsNode {
        struct Element {
            std::int64_t solid = -1; ///< or a mapped representation's items
            Affine transform;
            const ItemsNode* items = nullptr;
        };
        std::vector<Element> elements;
        std::int64_t triangles = 0, solids = 0;
    };
    // One product at one depth. Its totals cover its own solids and its children's, while the
    // transforms stay in the file's length unit until emit().
    struct ProductNode {
        std::string name;
        std::vector<std::pair<std::int64_t, Affine>> own; ///< solids with a body
        std::vector<std::pair<Affine, const ProductNode*>> children;
        std::int64_t triangles = 0, solids = 0;
    };

    StepModel& m_;
    // Relations are entered under both ends, so following related_ leads back to the start.
    // collect() needs its visited set for that reason.
    std::map<std::int64_t, std::vector<std::int64_t>> representations_, related_;
    // Parent product to pairs of child and occurrence number; the occurrence is the key into
    // placements_.
    std::map<std::int64_t, std::vector<std::pair<std::int64_t, std::int64_t>>> children_;
    // Keyed by occurrence rather than by child, so one part used twice can sit in two places.
    std::map<std::int64_t, Affine> placements_;
    std::set<std::int64_t> childSet_;
    // Keyed by the solid's number even where the style was attached to one of its shells.
    std::map<std::int64_t, Vec3f> colours_;
    // Depth is part of the key because the depth limit cuts a walk off sooner the deeper it
    // starts. Nodes refer to each other by address, so the container must not move its elements.
    std::map<std::pair<std::int64_t, int>, ItemsNode> items_;
    std::map<std::pair<std::int64_t, int>, ProductNode> products_;
    // Keeps the misses too, so a style without a colour is not searched again at the same depth.
    std::map<std::pair<std::int64_t, int>, std::optional<Vec3f>> styles_;

    std::optional<Vec3f> colour(std::int64_t solid) const {
        const auto it = colours_.find(solid);
        return it == colours_.end() ? std::nullopt : std::optional<Vec3f>(it->second);
    }

    // Gives nothing for a missing reference, a missing instance or a complex one. Callers such as
    // styleColour() rely on the single part when they dereference type().
    const StepEntity* simple(std::optional<std::int64_t> id) const {
        const StepEntity* entity = id ? find(m_.e, *id) : nullptr;
        return entity && entity->parts.size() == 1 ? entity : nullptr;
    }

    // Gathers the relations in one pass, keyed by entity number. References are looked up in the
    // complete table, so definitions may stand before or after their uses.
    void index() {
        CancellationPoll poll(cancelPollEntities);
        for (const auto& [id, entity] : m_.e) {
            poll();
            const std::string* t = type(entity);
            if (!t) continue;
            const auto& a = args(entity);
            if (*t == "SHAPE_DEFINITION_REPRESENTATION") {
                const auto shapeId = optionalRef(a, 0);
                const auto rep = optionalRef(a, 1);
                if (!shapeId || !find(m_.e, *shapeId) || !rep) continue;
                const StepEntity* shape = simple(shapeId);
                if (!shape || args(*shape).size() < 3) continue;
                const auto pd = optionalRef(args(*shape), 2);
                const StepEntity* definition = simple(pd);
                // The prefix lets variants of the product definition through. It would also match
                // the shape entity itself, which is therefore excluded by name.
                if (!definition || !startsWith(*type(*definition), "PRODUCT_DEFINITION") ||
                    *type(*definition) == "PRODUCT_DEFINITION_SHAPE")
                    continue;
                representations_[*pd].push_back(*rep);
            } else if (*t == "SHAPE_REPRESENTATION_RELATIONSHIP") {
                // Recorded both ways because the product may name either side while the solids sit
                // on the other.
                const auto r1 = optionalRef(a, 2), r2 = optionalRef(a, 3);
                if (!r1 || !r2) continue;
                related_[*r1].push_back(*r2);
                related_[*r2].push_back(*r1);
            } else if (*t == "NEXT_ASSEMBLY_USAGE_OCCURRENCE") {
                const auto parent = optionalRef(a, 3), child = optionalRef(a, 4);
                if (!parent || !child) continue;
                // Repeated children are kept: a bolt used four times gives four entries, each with
                // its own occurrence number.
                children_[*parent].emplace_back(*child, id);
                childSet_.insert(*child);
            } else if (*t == "CONTEXT_DEPENDENT_SHAPE_REPRESENTATION") {
                const auto relationId = optionalRef(a, 0);
                const StepEntity* relation = relationId ? find(m_.e, *relationId) : nullptr;
                const StepEntity* shape = simple(optionalRef(a, 1));
                if (!relation || !shape) continue;
                const auto occurrence = optionalRef(args(*shape), 2);
                // The relation is a complex instance whose partial records are found by type, so
                // it is fetched with find() and not with simple().
                const auto* withTransform = relation->args("REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION");
                if (!occurrence || !relation->has("REPRESENTATION_RELATIONSHIP") || !withTransform) continue;
                const StepEntity* transformation = simple(optionalRef(*withTransform, 0));
                if (!transformation || !isType(*transformation, "ITEM_DEFINED_TRANSFORMATION")) continue;
                const auto f1 = optionalRef(args(*transformation), 2), f2 = optionalRef(args(*transformation), 3);
                if (!f1 || !f2) continue;
                // Reading the first frame on its own line fixes the order of the two reads; C++
                // leaves the order of function arguments open.
                const Frame3 from = m_.frame(*f1);
                // A later record for the same occurrence replaces the earlier one.
                placements_[*occurrence] = between(from, m_.frame(*f2));
            }
        }
    }

    void colours() {
        // Maps a shell to its solid, and is completed before styles are read because a style may
        // have a lower number than the solid. A shell shared by two solids goes to the
        // higher-numbered one.
        std::map<std::int64_t, std::int64_t> owners;
        CancellationPoll poll(cancelPollEntities);
        for (const auto& [id, entity] : m_.e) {
            poll();
            if (StepModel::isSolid(entity))
                for (const std::int64_t shell : m_.shells(id)) owners[shell] = id;
        }
        for (const auto& [id, entity] : m_.e) {
            poll();
            const bool overriding = isType(entity, "OVER_RIDING_STYLED_ITEM");
            if (!isType(entity, "STYLED_ITEM") && !overriding) continue;
            const auto& a = args(entity);
            // The size test also covers the a[1] read further down.
            const auto item = a.size() >= 3 ? optionalRef(a, 2) : std::nullopt;
            if (!item || !find(m_.e, *item)) continue;
            std::int64_t key;
            if (m_.isSolid(*item))
                key = *item;
            else if (const auto it = owners.find(*item); it != owners.end())
                key = it->second;
            else
                continue;
            // The first plain style with a colour wins, and an overriding one replaces whatever is
            // there. With #10 red and #20 blue the solid stays red; an overriding #30 in green
            // makes it green.
            if (colours_.count(key) && !overriding) continue;
            // A style without a colour stores nothing, which leaves the place open for a later
            // one.
            if (const auto c = colour(a[1], 0)) colours_[key] = *c;
        }
    }

    // Searches depth first in argument order and returns the first colour met. A reference loop
    // ends at the depth limit, as each step raises the depth.
    std::optional<Vec3f> colour(const StepValue& value, int depth) {
        if (depth > maxStyleDepth) return std::nullopt;
        if (value.is<StepValue::List>()) {
            for (const StepValue& v : value.get<StepValue::List>().items)
                if (const auto c = colour(v, depth + 1)) return c;
            return std::nullopt;
        }
        if (!value.is<StepValue::Ref>()) return std::nullopt;
        const std::int64_t id = value.get<StepValue::Ref>().id;
        const auto key = std::pair{id, depth};
        if (const auto it = styles_.find(key); it != styles_.end()) return it->second;
        const auto found = styleColour(id, depth);
        styles_[key] = found;
        return found;
    }

    std::optional<Vec3f> styleColour(std::int64_t id, int depth) {
        const StepEntity* entity = simple(id);
        if (!entity) return std::nullopt;
        const std::string& t = *type(*entity);
        const auto& a = args(*entity);
        if (t == "COLOUR_RGB") {
            std::vector<double> rgb;
            // Starts behind the name and skips arguments that are not numbers; fewer than three
            // numbers give no colour.
            for (std::size_t i = 1; i < a.size(); ++i)
                if (const auto n = a[i].number()) rgb.push_back(*n);
            if (rgb.size() < 3) return std::nullopt;
            return Vec3f{float(rgb[0]), float(rgb[1]), float(rgb[2])};
        }
        if (t == "DRAUGHTING_PRE_DEFINED_COLOUR") {
            const std::string* name = string(a, 0);
            if (!name) return std::nullopt;
            const std::string lower = words(*name, false);
            for (const auto& [n, c] : predefinedColours)
                if (lower == n) return c;
            return std::nullopt;
        }
        // These branches are cut off so that the colour of curves, points or text does not become
        // the colour of the solid.
        if (t == "CURVE_STYLE" || t == "POINT_STYLE" || t == "TEXT_STYLE") return std::nullopt;
        for (const StepValue& v : a)
            if (const auto c = colour(v, depth + 1)) return c;
        return std::nullopt;
    }

    // The items of a representation and of the representations related to it, each related one
    // entered once per walk.
    const ItemsNode& items(std::int64_t rep, int depth) {
        // The node is completed before it is stored. Nested calls insert deeper keys meanwhile, so
        // this key is still free at the end.
        const auto key = std::pair{rep, depth};
        if (const auto it = items_.find(key); it != items_.end()) return it->second;
        ItemsNode node;
        std::set<std::int64_t> visited{rep};
        collect(rep, depth, node, visited);
        return items_.emplace(key, std::move(node)).first->second;
    }

    // Adds to the caller's node. Related representations contribute without a transform, as if
    // they shared one coordinate system.
    void collect(std::int64_t rep, int depth, ItemsNode& node, std::set<std::int64_t>& visited) {
        if (depth > maxRepresentationDepth) return;
        const StepEntity* representation = find(m_.e, rep);
        if (!representation) return;
        const auto& a = args(*representation);
        // A complex representation lists no items of its own here, but its relations are still
        // followed.
        if (representation->parts.size() == 1 && a.size() >= 2)
            for (const std::int64_t itemId : a[1].refs()) {
                const StepEntity* item = find(m_.e, itemId);
                if (!item) continue;
                if (m_.isSolid(itemId)) {
                    // Bodies are built while counting, and the model caches them for emit(). A
                    // solid without a body stays listed with zero counts, and expand() drops it.
                    const Body* body = m_.body(itemId);
                    node.elements.push_back({itemId, Affine::identity(), nullptr});
                    node.triangles = addCapped(node.triangles, body ? std::int64_t(body->triangleCount()) : 0);
                    node.solids = addCapped(node.solids, body ? 1 : 0);
                } else if (isType(*item, "MAPPED_ITEM")) {
                    const auto& ia = args(*item);
                    const auto mapId = optionalRef(ia, 1), target = optionalRef(ia, 2);
                    const StepEntity* map = mapId ? find(m_.e, *mapId) : nullptr;
                    if (!map || !target) continue;
                    const auto origin = optionalRef(args(*map), 0), mapped = optionalRef(args(*map), 1);
                    if (!origin || !mapped) continue;
                    const Frame3 from = m_.frame(*origin);
                    const Affine placed = between(from, m_.frame(*target));
                    // Counts are added once per placement although the node is shared: a body of
                    // 1'000 triangles mapped three times counts 3'000.
                    const ItemsNode& inner = items(*mapped, depth + 1);
                    node.elements.push_back({-1, placed, &inner});
                    node.triangles = addCapped(node.triangles, inner.triangles);
                    node.solids = addCapped(node.solids, inner.solids);
                }
            }
        if (const auto it = related_.find(rep); it != related_.end())
            for (const std::int64_t other : it->second)
                if (visited.insert(other).second) collect(other, depth + 1, node, visited);
    }

    // Solids of the items with a body, in order; parts that hand out nothing are not entered.
    void expand(const ItemsNode& node, const Affine& transform, std::vector<std::pair<std::int64_t, Affine>>& out) {
        for (const auto& element : node.elements) {
            if (element.items) {
                // Skipping empty nodes keeps the recursion from running through shared structures
                // that yield nothing.
                if (element.items->triangles > 0) expand(*element.items, compose(transform, element.transform), out);
            } else if (m_.body(element.solid)) {
                out.emplace_back(element.solid, transform);
            }
        }
    }

    const ProductNode& product(std::int64_t pd, int depth) {
        const auto key = std::pair{pd, depth};
        if (const auto it = products_.find(key); it != products_.end()) return it->second;
        ProductNode node;
        // Beyond the limit the node stays empty with zero counts, so emit() passes it by. This
        // also ends product structures that contain themselves.
        if (depth <= maxProductDepth) {
            node.name = productName(pd);
            if (const auto it = representations_.find(pd); it != representations_.end())
                for (const std::int64_t rep : it->second) {
                    const ItemsNode& found = items(rep, 0);
                    node.triangles = addCapped(node.triangles, found.triangles);
                    node.solids = addCapped(node.solids, found.solids);
                    // Checked before expand(), which adds an entry per placement and could
                    // otherwise fill the memory.
                    checkTriangleBudget(node.triangles);
                    checkSolidBudget(node.solids);
                    if (found.triangles > 0) expand(found, Affine::identity(), node.own);
                }
            if (const auto it = children_.find(pd); it != children_.end())
                for (const auto& [child, occurrence] : it->second) {
                    // An occurrence without a placement puts the child at its parent's origin.
                    const auto placed = placements_.find(occurrence);
                    const ProductNode& walk = product(child, depth + 1);
                    node.children.emplace_back(placed == placements_.end() ? Affine::identity() : placed->second,
                                               &walk);
                    node.triangles = addCapped(node.triangles, walk.triangles);
                    node.solids = addCapped(node.solids, walk.solids);
                }
        }
        return products_.emplace(key, std::move(node)).first->second;
    }

    // Walks the counted tree and copies the bodies out, own solids before children. A product
    // without a name takes that of its nearest named ancestor.
    void emit(const ProductNode& node, const Affine& transform, const std::string& inherited,
              std::vector<StepReader::Solid>& out) {
        const std::string name = node.name.empty() ? inherited : node.name;
        int ordinal = 0;
        for (const auto& [solid, placed] : node.own) {
            Affine t = compose(transform, placed);
            // Scales a local copy of the offset. With 1'000 millimetres to the file's unit, an
            // offset of 2 becomes 2'000; the linear part has no unit and stays.
            t.offset *= m_.lengthScale; // bodies are in millimetres already
            // One solid takes the plain name, several are numbered: "Bracket 1", "Bracket 2".
            // Without any name, several become "Part 1", "Part 2", and a single one stays
            // nameless.
            std::string solidName =
                node.own.size() == 1 ? name : (name.empty() ? "Part" : name) + " " + std::to_string(++ordinal);
            out.push_back({m_.body(solid)->transformed(t), std::move(solidName), colour(solid)});
        }
        for (const auto& [placed, child] : node.children)
            if (child->triangles > 0) emit(*child, compose(transform, placed), name, out);
    }

    // Goes from the definition through its formation to the product. The product's name is
    // preferred, then its id if the name is missing or empty; a broken link gives an empty name.
    std::string productName(std::int64_t pd) const {
        const StepEntity* definition = find(m_.e, pd);
        const StepEntity* formation = definition ? find(m_.e, optionalRef(args(*definition), 2).value_or(-1)) : nullptr;
        const StepEntity* product = formation ? simple(optionalRef(args(*formation), 2)) : nullptr;
        if (!product || !definition || !optionalRef(args(*definition), 2) || !optionalRef(args(*formation), 2))
            return "";
        const auto& a = args(*product);
        if (const std::string* name = string(a, 1); name && !name->empty()) return *name;
        if (const std::string* id = string(a, 0)) return *id;
        return "";
    }
};

} // namespace

std::vector<StepReader::Solid> StepReader::read(std::span<const std::uint8_t> bytes, const Tolerance& tolerance) {
    if (bytes.empty()) throw KernelError(KernelError::Kind::io, "The file is empty.");
    std::vector<Solid> solids;
    try {
        StepModel model(StepParser(bytes).parse(), tolerance);
        // Units come before the walk, since edge sampling, body scaling and placement offsets all
        // use the length scale.
        model.readUnits();
        solids = Import(model).solids();
    } catch (const std::bad_alloc&) {
        throw KernelError(KernelError::Kind::input, "This STEP file needs more memory to import than is free.");
    }
    if (solids.empty())
        throw KernelError(KernelError::Kind::input, "The STEP file has no closed solids (only surfaces or curves).");
    return solids;
}

// Moves each body into a shape and keeps the order of the solids.
std::vector<Kernel::ImportedSolid> Kernel::importSTEP(std::span<const std::uint8_t> bytes) {
    std::vector<ImportedSolid> out;
    for (auto& solid : StepReader::read(bytes, tolerance()))
        out.push_back({Shape::make(std::move(solid.body)), std::move(solid.name), solid.color});
    return out;
}

} // namespace TolvaKernel
