#include "app/shell/GlRenderer.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "app/viewport/Scene.h"

namespace Quarvel {

namespace {

constexpr int samples = 4;
constexpr GLuint uniformBinding = 0;

// The block every program reads: the layout of SceneUniforms.
constexpr const char* sceneBlock = R"(
layout(std140) uniform Scene {
    mat4 viewProjection;
    mat4 model;
    vec4 eye;
    vec4 viewport;
    vec4 hoverColor;
    vec4 accentColor;
    vec4 overhang;
    vec4 section;
    vec4 layers;
};
)";

constexpr const char* shadedVertex = R"(
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in uint face;
layout(location = 3) in vec3 color;
uniform usamplerBuffer flags;
out vec3 worldPosition;
out vec3 worldNormal;
flat out uint flag;
flat out vec3 bodyColor;
void main() {
    vec4 world = model * vec4(position, 1.0);
    worldPosition = world.xyz;
    worldNormal = mat3(model) * normal;
    flag = texelFetch(flags, int(face)).r;
    bodyColor = color;
    gl_Position = viewProjection * world;
}
)";

// Lit by a light at the eye and a fixed key light; overhangs, hover and selection tint the colour,
// a section removes everything in front of its plane, layer lines darken every layer's top.
constexpr const char* shadedFragment = R"(
in vec3 worldPosition;
in vec3 worldNormal;
flat in uint flag;
flat in vec3 bodyColor;
out vec4 fragment;
void main() {
    if (section.xyz != vec3(0.0) && dot(section.xyz, worldPosition) > section.w) discard;
    vec3 n = normalize(worldNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 toEye = viewport.w == 1.0 ? normalize(eye.xyz) : normalize(eye.xyz - worldPosition);
    float light = 0.3 + 0.42 * abs(dot(n, toEye)) + 0.3 * max(dot(n, normalize(vec3(0.6, -0.25, 1.0))), 0.0);
    vec3 base = bodyColor.rgb;
    if (overhang.x > 0.0 && n.z < overhang.y && worldPosition.z > overhang.z + 0.01)
        base = mix(base, vec3(0.9, 0.22, 0.18), 0.7);
    if (flag == 1u) base = mix(base, hoverColor.rgb, 0.45);
    else if (flag == 2u) base = mix(base, accentColor.rgb, 0.55);
    vec3 color = base * light;
    if (layers.x > 0.0 && layers.y > 2.0 * layers.w) {
        float h = (worldPosition.z - layers.z) / layers.y;
        float f = fract(h);
        if (min(f, 1.0 - f) < fwidth(h)) color *= 0.78;
    }
    fragment = vec4(color, 1.0);
}
)";

// Each segment comes as the four corners of a quad of its width in view points across the screen,
// numbered by the vertex's index.
constexpr const char* lineVertex = R"(
layout(location = 0) in vec4 a;
layout(location = 1) in vec4 b;
layout(location = 2) in vec4 color;
out vec4 lineColor;
void main() {
    vec4 pa = viewProjection * vec4(a.xyz, 1.0);
    vec4 pb = viewProjection * vec4(b.xyz, 1.0);
    vec2 halfView = viewport.xy * 0.5;
    vec2 sa = pa.xy / max(pa.w, 1e-6) * halfView, sb = pb.xy / max(pb.w, 1e-6) * halfView;
    vec2 dir = sb - sa;
    float len = length(dir);
    dir = len > 1e-6 ? dir / len : vec2(1.0, 0.0);
    vec2 across = vec2(-dir.y, dir.x);
    float halfWidth = 0.5 * a.w * viewport.z;
    int corner = gl_VertexID % 4;
    bool atB = corner >= 2;
    float side = (corner == 0 || corner == 2) ? -1.0 : 1.0;
    vec4 p = atB ? pb : pa;
    vec2 offset = across * side * halfWidth + dir * (atB ? 0.5 : -0.5) * halfWidth;
    p.xy += offset / halfView * p.w;
    p.z -= 1e-5 * p.w; // a hair towards the eye, so an edge is never hidden by its own faces
    gl_Position = p;
    lineColor = color;
}
)";

constexpr const char* colourFragment = R"(
in vec4 lineColor;
out vec4 fragment;
void main() { fragment = lineColor; }
)";

constexpr const char* fillVertex = R"(
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 color;
out vec4 lineColor;
void main() {
    gl_Position = viewProjection * position;
    lineColor = color;
}
)";

// The corners of a segment's quad as two triangles.
constexpr std::array<uint32_t, 6> quadCorners{0, 1, 2, 2, 1, 3};

// One vertex of the bodies' shared buffer: the body's own vertex with its face counted across all
// the bodies drawn (where its flag lies), and the body's colour.
struct BatchVertex {
    FaceVertex vertex;
    float red, green, blue;
};
static_assert(sizeof(BatchVertex) == 40);

// What the shared buffer holds of a body, in the frame's drawing order.
struct BatchedBody {
    UUID id;
    TolvaKernel::ShapeRef shape;
    size_t finishKey = 0;
    Float4 color{};
    bool spins = false;
    friend bool operator==(const BatchedBody&, const BatchedBody&) = default;
};

// A stretch of the shared indices drawn by one call: bodies of one depth level in their order, or
// one spinning gear with its own model.
struct BodyRun {
    size_t level = 0;
    size_t firstIndex = 0, indexCount = 0;
    std::optional<UUID> spinning;
};

} // namespace

// Every visible body in one vertex and one index buffer, grouped by depth level, so that a frame
// makes a few draws however many bodies it shows: each draw costs a renderer its setup (Mesa's
// software one more than the drawing of a small body), and each change of the flags' texture or
// of the colour between draws more. Built again when a body, its shape, finish, colour or place in
// the order changes; the face flags are written every frame.
struct GlRenderer::BodyBatch {
    std::vector<BatchedBody> bodies;
    // The bodies in the buffer's order with their face counts: their flags follow one another in
    // the flags' texture.
    std::vector<std::pair<UUID, int>> faces;
    // By level, the back-most first.
    std::vector<BodyRun> runs;
    GLuint array = 0, vertices = 0, indices = 0, flagBuffer = 0, flagTexture = 0;
};

std::unique_ptr<GlRenderer> GlRenderer::make(QString& failure) {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    std::unique_ptr<GlRenderer> renderer(new GlRenderer);
    renderer->batch_ = std::make_unique<BodyBatch>();
    if (!context || !renderer->initializeOpenGLFunctions()) {
        // The driver's own words say what it offers instead.
        const auto* offered = context ? context->functions()->glGetString(GL_VERSION) : nullptr;
        failure = QStringLiteral("This graphics driver offers no OpenGL 3.3 core profile; it offers %1.")
                      .arg(offered ? QString::fromLatin1(reinterpret_cast<const char*>(offered))
                                   : QStringLiteral("no OpenGL context"));
        return nullptr;
    }
    if (!renderer->build(failure)) return nullptr;
    return renderer;
}

bool GlRenderer::build(QString& failure) {
    const auto compile = [&](GLenum type, const char* body, GLuint& shader) {
        const std::string source = std::string("#version 330 core\n") + sceneBlock + body;
        const char* text = source.c_str();
        shader = glCreateShader(type);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (ok) return true;
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        failure = QStringLiteral("A viewport shader did not compile: ") + QString::fromUtf8(log);
        return false;
    };
    const auto link = [&](const char* vertex, const char* fragment, GLuint& program) {
        GLuint vs = 0, fs = 0;
        const bool compiled = compile(GL_VERTEX_SHADER, vertex, vs) && compile(GL_FRAGMENT_SHADER, fragment, fs);
        program = glCreateProgram();
        if (compiled) {
            glAttachShader(program, vs);
            glAttachShader(program, fs);
            glLinkProgram(program);
        }
        glDeleteShader(vs);
        glDeleteShader(fs);
        if (!compiled) return false;
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            glGetProgramInfoLog(program, sizeof log, nullptr, log);
            failure = QStringLiteral("A viewport shader did not link: ") + QString::fromUtf8(log);
            return false;
        }
        glUniformBlockBinding(program, glGetUniformBlockIndex(program, "Scene"), uniformBinding);
        return true;
    };
    if (!link(shadedVertex, shadedFragment, shaded_) || !link(lineVertex, colourFragment, lines_) ||
        !link(fillVertex, colourFragment, fills_))
        return false;

    glGenBuffers(1, &uniforms_);
    glBindBuffer(GL_UNIFORM_BUFFER, uniforms_);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(SceneUniforms), nullptr, GL_DYNAMIC_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, uniformBinding, uniforms_);

    // Lines and fills read records of 4-float columns, one a vertex.
    const auto columns = [&](GLuint& array, GLuint& buffer, GLsizei stride, GLuint count) {
        glGenVertexArrays(1, &array);
        glGenBuffers(1, &buffer);
        glBindVertexArray(array);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        for (GLuint k = 0; k < count; ++k) {
            glEnableVertexAttribArray(k);
            glVertexAttribPointer(k, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(uintptr_t(16 * k)));
        }
    };
    // A segment's four corners are each a copy of it, and the lines' indices make two triangles
    // of them: drawn as instances, each segment cost Mesa's software renderer a pass of its vertex
    // stage of its own.
    columns(lineArray_, lineBuffer_, sizeof(LineSegment), 3);
    glGenBuffers(1, &lineIndices_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, lineIndices_); // kept by the lines' vertex array
    columns(fillArray_, fillBuffer_, sizeof(FillVertex), 2);

    BodyBatch& b = *batch_;
    glGenVertexArrays(1, &b.array);
    glBindVertexArray(b.array);
    glGenBuffers(1, &b.vertices);
    glBindBuffer(GL_ARRAY_BUFFER, b.vertices);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(BatchVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(BatchVertex),
                          reinterpret_cast<const void*>(offsetof(FaceVertex, nx)));
    glEnableVertexAttribArray(2);
    glVertexAttribIPointer(2, 1, GL_UNSIGNED_INT, sizeof(BatchVertex),
                           reinterpret_cast<const void*>(offsetof(FaceVertex, face)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, sizeof(BatchVertex),
                          reinterpret_cast<const void*>(offsetof(BatchVertex, red)));
    glGenBuffers(1, &b.indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.indices);
    glBindVertexArray(0);
    glGenBuffers(1, &b.flagBuffer);
    glGenTextures(1, &b.flagTexture);
    return true;
}

GlRenderer::~GlRenderer() {
    // Without OpenGL 3.3 the functions were never loaded, and nothing was made.
    if (!isInitialized()) return;
    glDeleteProgram(shaded_);
    glDeleteProgram(lines_);
    glDeleteProgram(fills_);
    const BodyBatch& b = *batch_;
    const GLuint buffers[] = {uniforms_, lineBuffer_, lineIndices_, fillBuffer_, b.vertices, b.indices, b.flagBuffer};
    glDeleteBuffers(GLsizei(std::size(buffers)), buffers);
    const GLuint arrays[] = {lineArray_, fillArray_, b.array};
    glDeleteVertexArrays(GLsizei(std::size(arrays)), arrays);
    glDeleteTextures(1, &b.flagTexture);
}

void GlRenderer::syncBodyBatch(const std::vector<TolvaCore::BodyResult>& bodies, const TolvaCore::Project& project,
                               const GearSpinTransforms& spins) {
    std::vector<BatchedBody> wanted;
    wanted.reserve(bodies.size());
    for (const TolvaCore::BodyResult& body : bodies)
        wanted.push_back(
            {body.id, body.shape, body.finishKey, Scene::bodyColor(project, body.id), spins.count(body.id) > 0});
    BodyBatch& b = *batch_;
    if (wanted == b.bodies) return;

    // The bodies of each depth level, in drawing order, the spinning gears among them last.
    const std::vector<size_t> levels = Scene::bodyDepthLevels(bodies, spins);
    std::vector<std::vector<size_t>> groups(Scene::depthLevels + 1);
    for (size_t i = 0; i < bodies.size(); ++i) {
        const TolvaKernel::Mesh* mesh = bodies[i].mesh.get();
        if (mesh && !mesh->positions.empty() && !mesh->indices.empty()) groups[levels[i]].push_back(i);
    }
    std::vector<BatchVertex> vertices;
    std::vector<uint32_t> indices;
    size_t vertexCount = 0, indexCount = 0;
    for (const auto& group : groups)
        for (const size_t i : group) {
            vertexCount += bodies[i].mesh->positions.size();
            indexCount += bodies[i].mesh->indices.size();
        }
    vertices.reserve(vertexCount);
    indices.reserve(indexCount);
    b.faces.clear();
    b.runs.clear();
    uint32_t faceBase = 0;
    const auto append = [&](size_t i) {
        const TolvaKernel::Mesh& mesh = *bodies[i].mesh;
        const Float4& color = wanted[i].color;
        const auto first = uint32_t(vertices.size());
        for (FaceVertex v : Scene::faceVertices(mesh)) {
            v.face += faceBase;
            vertices.push_back({v, color[0], color[1], color[2]});
        }
        for (const uint32_t index : mesh.indices) indices.push_back(first + index);
        b.faces.emplace_back(bodies[i].id, mesh.faceCount());
        faceBase += uint32_t(std::max(mesh.faceCount(), 1)); // as many as the body's flags
    };
    for (size_t level = 0; level < groups.size(); ++level) {
        const std::vector<size_t>& members = groups[level];
        BodyRun shared{level, indices.size(), 0, std::nullopt};
        for (const size_t i : members)
            if (!wanted[i].spins) append(i);
        shared.indexCount = indices.size() - shared.firstIndex;
        if (shared.indexCount > 0) b.runs.push_back(shared);
        for (const size_t i : members) {
            if (!wanted[i].spins) continue;
            const size_t firstIndex = indices.size();
            append(i);
            b.runs.push_back({level, firstIndex, indices.size() - firstIndex, bodies[i].id});
        }
    }
    glBindVertexArray(b.array);
    glBindBuffer(GL_ARRAY_BUFFER, b.vertices);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(BatchVertex)), vertices.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    glBindVertexArray(0);
    b.bodies = std::move(wanted);
    ++uploads_;
}

void GlRenderer::drawLines(const std::vector<LineSegment>& lines) {
    if (lines.empty()) return;
    std::vector<LineSegment> corners;
    corners.reserve(4 * lines.size());
    for (const LineSegment& line : lines) corners.insert(corners.end(), 4, line);
    glUseProgram(lines_);
    glBindVertexArray(lineArray_);
    glBindBuffer(GL_ARRAY_BUFFER, lineBuffer_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(corners.size() * sizeof(LineSegment)), corners.data(), GL_STREAM_DRAW);
    if (lineQuads_ < lines.size()) {
        std::vector<uint32_t> indices;
        indices.reserve(quadCorners.size() * lines.size());
        for (size_t quad = 0; quad < lines.size(); ++quad)
            for (const uint32_t corner : quadCorners) indices.push_back(uint32_t(4 * quad + corner));
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(),
                     GL_STATIC_DRAW);
        lineQuads_ = lines.size();
    }
    glDrawElements(GL_TRIANGLES, GLsizei(quadCorners.size() * lines.size()), GL_UNSIGNED_INT, nullptr);
}

void GlRenderer::draw(const Editor& editor, bool commandReady, ViewSize view, int drawableWidth, int drawableHeight) {
    glViewport(0, 0, drawableWidth, drawableHeight);
    glClearColor(float(palette.background[0]), float(palette.background[1]), float(palette.background[2]),
                 float(palette.background[3]));
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);

    const SceneUniforms uniforms = Scene::uniforms(editor, palette, view, drawableWidth, drawableHeight);
    glBindBuffer(GL_UNIFORM_BUFFER, uniforms_);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof uniforms, &uniforms);

    // Bodies: depth written; each pushed behind the lines, a later body in front of an earlier one
    // whose faces coincide with its own.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glUseProgram(shaded_);
    glUniform1i(glGetUniformLocation(shaded_, "flags"), 0);
    const std::vector<TolvaCore::BodyResult> bodies = editor.visibleBodies();
    // The gears' turns change with the clock: taken once, the same for faces and edges.
    const GearSpinTransforms spins = gearSpinTransforms(editor);
    syncBodyBatch(bodies, editor.projectWithDraft(), spins);
    const BodyBatch& batch = *batch_;
    std::vector<uint32_t> flags;
    for (const auto& [id, faceCount] : batch.faces) {
        const std::vector<uint32_t> own = Scene::faceFlags(editor, commandReady, id, faceCount);
        flags.insert(flags.end(), own.begin(), own.end());
    }
    bodyDraws_ = 0;
    if (!batch.runs.empty()) {
        glBindBuffer(GL_TEXTURE_BUFFER, batch.flagBuffer);
        glBufferData(GL_TEXTURE_BUFFER, GLsizeiptr(flags.size() * sizeof(uint32_t)), flags.data(), GL_STREAM_DRAW);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_BUFFER, batch.flagTexture);
        glTexBuffer(GL_TEXTURE_BUFFER, GL_R32UI, batch.flagBuffer);
        glBindVertexArray(batch.array);
    }
    // A model is written only where it differs from the one before (most are the identity): a
    // write to the buffer the earlier draws read makes a renderer wait for them (Mesa's software
    // one does).
    std::array<float, 16> written = uniforms.model;
    const auto drawRun = [&](const BodyRun& run, size_t level) {
        const Scene::DepthOffset offset = Scene::depthOffset(level);
        glPolygonOffset(offset.slope, offset.bias);
        const std::array<float, 16> model = run.spinning ? Scene::bodyModel(spins, *run.spinning) : uniforms.model;
        if (model != written) {
            glBindBuffer(GL_UNIFORM_BUFFER, uniforms_);
            glBufferSubData(GL_UNIFORM_BUFFER, offsetof(SceneUniforms, model), sizeof model, model.data());
            written = model;
        }
        glDrawElements(GL_TRIANGLES, GLsizei(run.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(run.firstIndex * sizeof(uint32_t)));
        ++bodyDraws_;
    };
    glEnable(GL_POLYGON_OFFSET_FILL);
    const auto ordered = std::find_if(batch.runs.begin(), batch.runs.end(),
                                      [](const BodyRun& run) { return run.level == Scene::depthLevels; });
    for (auto run = batch.runs.begin(); run != ordered; ++run) drawRun(*run, run->level);
    if (ordered != batch.runs.end()) {
        // The bodies past the shared levels: their depth first, at the front-most shared level, then
        // their colours a level in front of it without writing depth, in order, so that each shows
        // over the bodies before it where their faces coincide and stays behind whatever lies in
        // front of it.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        for (auto run = ordered; run != batch.runs.end(); ++run) drawRun(*run, Scene::depthLevels - 1);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_LEQUAL);
        for (auto run = ordered; run != batch.runs.end(); ++run) drawRun(*run, Scene::depthLevels);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
    }
    glPolygonOffset(0, 0);
    glDisable(GL_POLYGON_OFFSET_FILL);

    // Lines and fills: tested against the bodies' depth, blended, not written.
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    std::vector<LineSegment> lines = Scene::edgeSegments(bodies, editor, spins, palette);
    if (showsGrid) {
        const std::vector<LineSegment> grid = Scene::gridSegments(editor, palette);
        lines.insert(lines.end(), grid.begin(), grid.end());
    }
    const std::vector<LineSegment> bed = Scene::bedSegments(editor, palette);
    lines.insert(lines.end(), bed.begin(), bed.end());
    drawLines(lines);

    // Fills: still tested against the bodies, so a region behind a body stays hidden.
    const std::vector<FillVertex> fills = Scene::fillTriangles(editor, palette);
    if (!fills.empty()) {
        glUseProgram(fills_);
        glBindVertexArray(fillArray_);
        glBindBuffer(GL_ARRAY_BUFFER, fillBuffer_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(fills.size() * sizeof(FillVertex)), fills.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(fills.size()));
    }

    // Sketches, arrows and previews over everything.
    glDisable(GL_DEPTH_TEST);
    std::vector<LineSegment> onTop = Scene::sketchSegments(editor, palette);
    const std::vector<LineSegment> overlays = Scene::overlaySegments(editor, palette);
    onTop.insert(onTop.end(), overlays.begin(), overlays.end());
    drawLines(onTop);
    glEnable(GL_DEPTH_TEST);

    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

std::optional<GlRenderer::Image> GlRenderer::renderImage(const Editor& editor, bool commandReady, double width,
                                                         double height, double scale) {
    const int w = int(width * scale), h = int(height * scale);
    if (w <= 0 || h <= 0) return std::nullopt;
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::Depth);
    format.setSamples(samples);
    QOpenGLFramebufferObject multisampled(w, h, format);
    QOpenGLFramebufferObject resolved(w, h);
    if (!multisampled.isValid() || !resolved.isValid()) return std::nullopt;
    multisampled.bind();
    draw(editor, commandReady, {width, height}, w, h);
    multisampled.release();
    QOpenGLFramebufferObject::blitFramebuffer(&resolved, &multisampled);
    Image image{w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 4, 0)};
    resolved.bind();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> bottomUp(image.bytes.size());
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, bottomUp.data());
    resolved.release();
    const size_t row = size_t(w) * 4;
    for (int y = 0; y < h; ++y) std::memcpy(&image.bytes[size_t(y) * row], &bottomUp[size_t(h - 1 - y) * row], row);
    return image;
}

} // namespace Quarvel
