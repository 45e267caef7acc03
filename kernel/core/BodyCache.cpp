/*
 * Turns a body into a flat run of bytes and back, and moves those bytes to and from disk. Writing
 * goes from the shape's body through Writer into one buffer, which then goes to the file in a
 * single call; reading loads the whole file, decodes it through Reader and wraps the resulting
 * body in a new shape. The bytes carry no field names, offsets or padding, so Writer and Reader
 * must visit the same fields in the same order with the same widths. A layout change therefore
 * touches both classes and needs a new format version.
 */
#include "kernel/core/BodyCache.h"

#include "kernel/core/BodyCacheInternal.h"
#include "kernel/core/FileWriteInternal.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <limits>
#include <string>

namespace TolvaKernel {
namespace {

// Stored low byte first, so the file itself starts with the bytes 43 42 56 51, the letters in
// reverse.
constexpr std::uint32_t magic = 0x51564243; // "QVBC"
// The decoder accepts exactly this number, so raising it makes every cache written before
// unreadable.
constexpr std::uint32_t formatVersion = 1;

// Surface tags, and the codes of curve tags and wire edge kinds.
enum SurfaceTag : std::uint8_t { planeTag, cylinderTag, coneTag, sphereTag, torusTag, gridTag, meshTag };
// These values are stored in files, so renumbering them changes what existing caches mean. They
// differ from the case order of Wire::Kind, where Arc comes first, so a variant index cannot stand
// in for them.
enum CurveCode : std::uint8_t { lineCode, arcCode, freeCode };

// The format is little-endian; big-endian hosts swap every field.
template <class T>
T fromLittleEndian(T v) {
    // Shifts bytes out from the low end and pushes them into the result from the right: 0x11223344
    // becomes 0x44, 0x4433, 0x443322 and finally 0x44332211.
    if constexpr (std::endian::native == std::endian::big) {
        T r = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) r = T(r << 8 | ((v >> (8 * i)) & 0xff));
        return r;
    }
    return v;
}

// Appends fields back to back to a growing buffer. It checks nothing: the body must already be
// consistent, since Reader is the side that refuses bad values.
class Writer {
public:
    std::vector<std::uint8_t> bytes;

    void u8(std::uint8_t v) { bytes.push_back(v); }
    void u32(std::uint32_t v) { put(v); }
    // Storing the bit pattern instead of text or a rounded value is what makes a round trip exact,
    // down to the sign of zero.
    void f64(double d) { put(std::bit_cast<std::uint64_t>(d)); }
    void vec(const Vec3& v) {
        f64(v.x);
        f64(v.y);
        f64(v.z);
    }
    // Counts take 32 bits in the file, which relies on the body's limit of fewer than 2^32 points
    // and faces.
    void count(std::size_t n) { u32(std::uint32_t(n)); }
    template <class T>
    void put(T v) {
        v = fromLittleEndian(v); // the swap is its own inverse
        const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }
    void plane(const Plane& p) {
        vec(p.origin);
        vec(p.normal);
        vec(p.xDir);
    }

    void surface(const Surface& s) {
        // The variant index is the tag, so SurfaceTag has to list the kinds in the order of
        // Surface's variant: Plane is 0 and Mesh is 6.
        u8(std::uint8_t(s.value.index()));
        switch (s.value.index()) {
        case planeTag: plane(s.get<Plane>()); break;
        case cylinderTag: {
            const auto& c = s.get<Surface::Cylinder>();
            vec(c.origin);
            vec(c.axis);
            f64(c.radius);
            break;
        }
        case coneTag: {
            const auto& c = s.get<Surface::Cone>();
            vec(c.apex);
            vec(c.axis);
            f64(c.halfAngle);
            break;
        }
        case sphereTag: {
            const auto& c = s.get<Surface::Sphere>();
            vec(c.center);
            f64(c.radius);
            break;
        }
        case torusTag: {
            const auto& t = s.get<Surface::Torus>();
            vec(t.center);
            vec(t.axis);
            f64(t.major);
            f64(t.minor);
            break;
        }
        case gridTag: {
            // The grid pointer must not be null. The points are written in full for each face, so
            // two faces sharing one grid come back with separate grid objects, which no longer
            // compare equal.
            const GridSurface& g = *s.get<Surface::Grid>().grid;
            u32(std::uint32_t(g.nu()));
            u32(std::uint32_t(g.nv()));
            u8(g.closedU());
            u8(g.closedV());
            for (const Vec3& p : g.points()) vec(p);
            break;
        }
        // A mesh surface has no parameters; its tag is the whole record.
        default: break;
        }
    }

    void profile(const Profile& p) {
        plane(p.plane);
        count(p.loops.size());
        for (const Loop& loop : p.loops) {
            count(loop.points.size());
            for (std::size_t i = 0; i < loop.points.size(); ++i) {
                f64(loop.points[i].x);
                f64(loop.points[i].y);
                // Points and edge infos are interleaved, so the loop needs one info entry for each
                // point.
                const EdgeInfo& e = loop.info[i];
                u32(std::uint32_t(e.curve)); // low 32 bits
                if (e.tag.is<CurveTag::Arc>()) {
                    const auto& a = e.tag.get<CurveTag::Arc>();
                    u8(arcCode);
                    f64(a.center.x);
                    f64(a.center.y);
                    f64(a.radius);
                } else {
                    u8(e.tag.is<CurveTag::Line>() ? lineCode : freeCode);
                }
            }
        }
    }

    void wire(const Wire& w) {
        count(w.edges.size());
        for (const Wire::Edge& e : w.edges) {
            if (e.kind.is<Wire::Kind::Arc>()) {
                const auto& a = e.kind.get<Wire::Kind::Arc>();
                u8(arcCode);
                vec(a.center);
                vec(a.axis);
                f64(a.radius);
            } else {
                u8(e.kind.is<Wire::Kind::Line>() ? lineCode : freeCode);
            }
            count(e.points.size());
            for (const Vec3& p : e.points) vec(p);
        }
    }
};

// Thrown when a field or a counted list would run past the last byte; damaged() is for bytes that
// are present but hold an impossible value. A corrupted count that is too large is thus reported
// as cut short.
KernelError cutShort() { return KernelError(KernelError::Kind::io, "The body cache is cut short"); }
KernelError damaged() { return KernelError(KernelError::Kind::io, "The body cache is damaged"); }

// Reads fields after checking that the bytes hold them; every number must be finite and every
// code known, since the file comes from outside.
class Reader {
public:
    // Keeps only the pointer, so the bytes must outlive the reader.
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // Cannot wrap below zero, because at_ advances only after need() has found enough bytes.
    std::size_t remaining() const { return size_ - at_; }
    void need(std::size_t bytes) const {
        if (bytes > remaining()) throw cutShort();
    }
    /// A count of entries of at least `minBytes` each, refused before anything is reserved for it.
    std::uint32_t count(std::size_t minBytes) {
        const std::uint32_t n = u32();
        // The product is taken in 64 bits so that a huge count cannot wrap to a small one. A count
        // of 1,000,000 points at 24 bytes needs 24,000,000 bytes left, otherwise nothing is
        // allocated.
        if (std::uint64_t(n) * minBytes > remaining()) throw cutShort();
        return n;
    }
    std::uint8_t u8() {
        need(1);
        return data_[at_++];
    }
    bool flag() {
        const std::uint8_t b = u8();
        // Only 0 and 1 are valid, which also catches a reader that has slipped out of step with
        // the fields.
        if (b > 1) throw damaged();
        return b == 1;
    }
    std::uint32_t u32() { return take<std::uint32_t>(); }
    double f64() {
        const double d = std::bit_cast<double>(take<std::uint64_t>());
        if (!std::isfinite(d)) throw damaged();
        return d;
    }
    Vec3 vec() {
        const double x = f64(), y = f64();
        return {x, y, f64()};
    }
    /// A vector that must have a direction: zero (or overflowing) lengths are damage.
    Vec3 direction() {
        const Vec3 v = vec();
        const double l = length(v);
        if (!(l > 0) || !std::isfinite(l)) throw damaged();
        return v;
    }
    Plane plane() {
        // Earlier fields go into locals and at most one read stays inside the call, because C++
        // does not fix the order in which function arguments are evaluated. The other readers here
        // follow the same rule.
        const Vec3 o = vec(), n = direction();
        return Plane::make(o, n, direction());
    }

    Surface surface() {
        switch (u8()) {
        case planeTag: return Surface::plane(plane());
        case cylinderTag: {
            const Vec3 o = vec(), a = direction();
            return Surface::cylinder(o, a, f64());
        }
        case coneTag: {
            const Vec3 o = vec(), a = direction();
            return Surface::cone(o, a, f64());
        }
        case sphereTag: {
            const Vec3 c = vec();
            return Surface::sphere(c, f64());
        }
        case torusTag: {
            const Vec3 c = vec(), a = direction();
            const double major = f64();
            return Surface::torus(c, a, major, f64());
        }
        case gridTag: return Surface::grid(grid());
        case meshTag: return Surface::mesh();
        default: throw damaged();
        }
    }

    std::shared_ptr<const GridSurface> grid() {
        const std::uint32_t nu = u32(), nv = u32();
        const bool closedU = flag(), closedV = flag();
        constexpr auto maxSide = std::uint32_t(std::numeric_limits<int>::max());
        if (nu < 2 || nv < 2 || nu > maxSide || nv > maxSide) throw damaged();
        // Grid points are numbered by int: a product beyond that range is no grid of ours.
        const std::uint64_t n = std::uint64_t(nu) * nv;
        if (n > maxSide) throw damaged();
        // Dividing the remaining bytes by the 24 of one point checks the size before the reserve.
        if (n > remaining() / 24) throw cutShort();
        std::vector<Vec3> points;
        points.reserve(n);
        for (std::uint64_t i = 0; i < n; ++i) points.push_back(vec());
        try {
            return GridSurface::make(std::move(points), int(nu), int(nv), closedU, closedV);
        } catch (const KernelError&) {
            throw damaged(); // points too far apart for the grid's spatial index
        }
    }

    Profile profile() {
        Profile p{plane(), {}};
        const std::uint32_t loops = count(4);
        p.loops.reserve(loops);
        for (std::uint32_t l = 0; l < loops; ++l) {
            // The smallest edge entry is 21 bytes: two coordinates of 8, a curve number of 4 and a
            // one-byte code. An arc adds 24 more.
            const std::uint32_t n = count(21);
            if (n == 0) throw damaged();
            Loop loop;
            loop.points.reserve(n);
            loop.info.reserve(n);
            for (std::uint32_t i = 0; i < n; ++i) {
                const double x = f64(), y = f64();
                loop.points.push_back({x, y});
                const std::uint32_t curve = u32();
                loop.info.push_back({curve, curveTag()});
            }
            p.loops.push_back(std::move(loop));
        }
        return p;
    }

    CurveTag curveTag() {
        switch (u8()) {
        case lineCode: return CurveTag::line();
        case arcCode: {
            const double x = f64(), y = f64();
            return CurveTag::arc({x, y}, f64());
        }
        case freeCode: return CurveTag::free();
        default: throw damaged();
        }
    }

    Wire wire() {
        Wire w;
        // An edge takes at least 5 bytes: its kind code and the count of its points, which may be
        // zero.
        const std::uint32_t edges = count(5);
        w.edges.reserve(edges);
        for (std::uint32_t e = 0; e < edges; ++e) {
            Wire::Edge edge;
            switch (u8()) {
            case lineCode: edge.kind = Wire::Kind::line(); break;
            case arcCode: {
                const Vec3 c = vec(), a = direction();
                edge.kind = Wire::Kind::arc(c, a, f64());
                break;
            }
            case freeCode: edge.kind = Wire::Kind::free(); break;
            default: throw damaged();
            }
            const std::uint32_t n = count(24);
            edge.points.reserve(n);
            for (std::uint32_t i = 0; i < n; ++i) edge.points.push_back(vec());
            w.edges.push_back(std::move(edge));
        }
        return w;
    }

private:
    template <class T>
    T take() {
        need(sizeof(T));
        T v;
        // Copied instead of read through a cast pointer, since one-byte tags leave later fields at
        // unaligned addresses.
        std::memcpy(&v, data_ + at_, sizeof(T));
        at_ += sizeof(T);
        return fromLittleEndian(v);
    }
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

} // namespace

std::vector<std::uint8_t> encodeBodyCache(const Body& body) {
    Writer w;
    // Only an estimate to avoid regrowth: 16 bytes cover the magic, version, point count and index
    // count, and the final 8 the face and wire counts. A plane face without a profile takes 75
    // bytes, within the 80 allowed; grids, profiles and wires can make the buffer grow.
    w.bytes.reserve(16 + body.points.size() * 24 + body.tris.size() * 4 + body.triFace.size() * 4 +
                    body.faces.size() * 80 + 8);
    w.u32(magic);
    w.u32(formatVersion);
    w.count(body.points.size());
    for (const Vec3& p : body.points) w.vec(p);
    w.count(body.tris.size());
    for (std::uint32_t i : body.tris) w.u32(i);
    // The face numbers get no count of their own. The decoder expects a third of the index count,
    // so 12 indices must be followed by exactly 4 face numbers.
    if (body.tris.size() >= 3)
        for (std::uint32_t f : body.triFace) w.u32(f);
    w.count(body.faces.size());
    for (const Face& f : body.faces) {
        w.surface(f.surface);
        w.u8(f.flipped);
        w.u8(f.profile.has_value());
        if (f.profile) w.profile(*f.profile);
    }
    w.count(body.wires.size());
    for (const Wire& wire : body.wires) w.wire(wire);
    // The move is needed because a member of a local object is not moved implicitly on return;
    // without it the whole buffer would be copied.
    return std::move(w.bytes);
}

Body decodeBodyCache(const std::uint8_t* data, std::size_t size) {
    Reader r(data, size);
    // The two reads happen left to right, and the version is read only once the magic matches.
    if (r.u32() != magic || r.u32() != formatVersion)
        throw KernelError(KernelError::Kind::io, "This body cache was written by another kernel");
    Body body;
    const std::uint32_t pointCount = r.count(24);
    body.points.reserve(pointCount);
    for (std::uint32_t i = 0; i < pointCount; ++i) body.points.push_back(r.vec());
    const std::uint32_t indexCount = r.count(4);
    if (indexCount % 3 != 0) throw damaged();
    body.tris.reserve(indexCount);
    for (std::uint32_t i = 0; i < indexCount; ++i) body.tris.push_back(r.u32());
    const std::uint32_t triCount = indexCount / 3;
    // No count precedes these numbers, so their space is checked by hand before the reserve.
    r.need(std::size_t(triCount) * 4);
    body.triFace.reserve(triCount);
    for (std::uint32_t t = 0; t < triCount; ++t) body.triFace.push_back(r.u32());
    // Three bytes are the least a face can take: a mesh tag, the flipped flag and the profile
    // flag.
    const std::uint32_t faceCount = r.count(3);
    body.faces.reserve(faceCount);
    for (std::uint32_t f = 0; f < faceCount; ++f) {
        // Braces guarantee left-to-right evaluation, so the surface is read before the flag, as it
        // was written.
        Face face{r.surface(), r.flag(), std::nullopt};
        if (r.flag()) face.profile = r.profile();
        body.faces.push_back(std::move(face));
    }
    const std::uint32_t wireCount = r.count(4);
    body.wires.reserve(wireCount);
    for (std::uint32_t w = 0; w < wireCount; ++w) body.wires.push_back(r.wire());
    // Every index must name an existing point and every face number an existing face, so code
    // using the decoded body can index without checking. The face numbers can be checked only now,
    // since the face count follows them in the file.
    for (std::uint32_t i : body.tris)
        if (i >= pointCount) throw damaged();
    for (std::uint32_t f : body.triFace)
        if (f >= faceCount) throw damaged();
    return body;
}

namespace Kernel {

void writeCache(const Shape& shape, const std::filesystem::path& path) {
    // Encoding finishes in memory before the file system is touched, so a failure here leaves an
    // existing cache as it was.
    const std::vector<std::uint8_t> bytes = encodeBodyCache(shape.body());
    writeFileAtomically(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                        "The body cache could not be written: ");
}

ShapeRef readCache(const std::filesystem::path& path) {
    const auto fail = [](int error) {
        return KernelError(KernelError::Kind::io, "The body cache could not be read: " + systemReason(error));
    };
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw fail(errno);
    // Read straight into the buffer, sized from the file and grown if the file grew meanwhile.
    std::error_code sizeError;
    const auto expected = std::filesystem::file_size(path, sizeError);
    // On failure file_size returns a huge value, so the error is checked first and the buffer
    // starts empty and grows in the loop.
    std::vector<std::uint8_t> bytes(sizeError ? 0 : expected);
    std::size_t filled = 0;
    while (true) {
        filled += std::fread(bytes.data() + filled, 1, bytes.size() - filled, file);
        if (filled < bytes.size()) break; // end of file or an error
        // A full buffer does not prove the end of the file, so one more byte is tried. For a
        // 100-byte file it is normally EOF; if the file grew, the buffer becomes 65536 bytes, the
        // extra byte lands at index 100 and reading goes on from 101.
        const int next = std::fgetc(file);
        if (next == EOF) break;
        bytes.resize(std::max<std::size_t>(bytes.size() * 2, 1 << 16));
        bytes[filled++] = std::uint8_t(next);
    }
    bytes.resize(filled);
    // A read error and the end of the file both leave the loop, and only ferror tells them apart.
    // errno is saved before fclose, which may overwrite it.
    const bool failed = std::ferror(file);
    const int error = errno;
    std::fclose(file);
    if (failed) throw fail(error);
    // Decoding starts after the file is closed, so its exceptions cannot leave the handle open.
    return Shape::make(decodeBodyCache(bytes.data(), bytes.size()));
}

} // namespace Kernel
} // namespace TolvaKernel
