#include "app/shell/LibraryThumbnails.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QStandardPaths>

#include <algorithm>
#include <limits>

#include "app/editor/Editor.h"
#include "app/editor/Workers.h"
#include "app/scripts/ThumbnailFraming.h"
#include "app/shell/GlRenderer.h"
#include "app/shell/QtHost.h"
#include "core/foundation/SafeFile.h"
#include "core/script/ScriptRunner.h"

namespace Quarvel {

namespace {

// Raised whenever the drawing of thumbnails changes, so that old cache files are not shown.
constexpr int renderVersion = 2;
// The digits of the digest a key keeps.
constexpr int keyDigits = 32;
// The picture in points, drawn at twice that in pixels.
constexpr double pictureWidth = 160, pictureHeight = 100, pictureScale = 2;
constexpr double pictureAspect = pictureWidth / pictureHeight;
// How often the render looks whether the part's regeneration is over.
constexpr auto regenerationLook = std::chrono::milliseconds(15);

// A cached picture is a PNG of 320 × 200 pixels: uncompressed, a quarter of this.
constexpr std::uintmax_t largestCacheFile = 1'000'000;

QString cacheFile(const QString& folder, const QString& key) { return folder + QLatin1Char('/') + key + ".png"; }

// The picture kept in the cache; none where the entry is no regular file within a picture's size,
// or holds no picture of the size drawn (then it is drawn again and the entry replaced).
QImage readCached(const QString& file) {
    std::vector<uint8_t> bytes;
    try {
        bytes = TolvaCore::SafeFile::readFile(std::filesystem::path(file.toStdU16String()), largestCacheFile,
                                              TolvaCore::SafeFile::Link::refused);
    } catch (const TolvaCore::SafeFile::ReadFailure&) {
        return {};
    }
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer, "PNG");
    if (reader.size() != QSize(LibraryThumbnails::width, LibraryThumbnails::height)) return {};
    return reader.read();
}

// Whole or not at all: a full disk leaves no cut picture to be read back. A picture that cannot
// be kept is drawn again next time.
void storeInCache(const QImage& image, const QString& file) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return;
    QDir().mkpath(QFileInfo(file).path());
    try {
        TolvaCore::SafeFile::replace(std::filesystem::path(file.toStdU16String()),
                                     std::vector<uint8_t>(png.begin(), png.end()));
    } catch (const TolvaCore::SafeFile::Failure&) {}
}

class GlThumbnailRenderer final : public ThumbnailRenderer {
public:
    void render(const std::string& source, bool dark, std::function<void(QImage)> done) override {
        scripts_.run([this, source, dark, done = std::move(done)]() mutable {
            std::optional<TolvaCore::Project> project;
            try {
                project = TolvaCore::ScriptRunner::run(source);
            } catch (...) {
                // A part whose script fails has no picture.
            }
            loop_.post([this, project = std::move(project), dark, done = std::move(done)]() mutable {
                if (!project) return done({});
                draw(std::move(*project), dark, std::move(done));
            });
        });
    }

private:
    void draw(TolvaCore::Project project, bool dark, std::function<void(QImage)> done) {
        std::map<TolvaCore::UUID, bool> sketches;
        for (const auto& feature : project.features)
            if (feature.operation.is<TolvaCore::Sketch>()) sketches[feature.id] = false;
        project.sketchVisibility = sketches;
        editor_ = Editor::make(std::move(project),
                               EditorHost{loop_, settings_, regen_, print_, CommandLayer::unavailable(), scripts_});
        editor_->viewSize = ViewSize{pictureWidth, pictureHeight};
        editor_->regenerate();
        awaitRegeneration(dark, std::move(done));
    }

    // Looks again on a timer, so the main thread stays free to apply the regeneration.
    void awaitRegeneration(bool dark, std::function<void(QImage)> done) {
        if (editor_->regenerating.get()) {
            loop_.startTimer(regenerationLook, [this, dark, done = std::move(done)]() mutable {
                awaitRegeneration(dark, std::move(done));
            });
            return;
        }
        QImage image = paint(dark);
        editor_.reset();
        done(std::move(image));
    }

    QImage paint(bool dark) {
        const auto bodies = editor_->visibleBodies();
        if (bodies.empty()) return {};
        TolvaKernel::Vec3 min{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::infinity()};
        TolvaKernel::Vec3 max = min * -1;
        for (const auto& body : bodies) {
            if (!body.shape) continue;
            const auto b = body.shape->bounds();
            min = {std::min(min.x, b.min.x), std::min(min.y, b.min.y), std::min(min.z, b.min.z)};
            max = {std::max(max.x, b.max.x), std::max(max.y, b.max.y), std::max(max.z, b.max.z)};
        }
        editor_->camera = thumbnailCamera(min, max, pictureAspect);
        if (!current()) return {};
        Palette palette = Palette::make(dark);
        palette.background = {0, 0, 0, 0};
        gl_->palette = palette;
        const auto image = gl_->renderImage(*editor_, false, pictureWidth, pictureHeight, pictureScale);
        context_.doneCurrent();
        if (!image || image->bytes.size() != size_t(image->width) * size_t(image->height) * 4) return {};
        QImage picture(image->bytes.data(), image->width, image->height, image->width * 4,
                       QImage::Format_ARGB32_Premultiplied);
        return picture.copy();
    }

    // Makes the context and renderer on first use; a failure is tried again at the next render.
    bool current() {
        if (!surface_) {
            surface_ = std::make_unique<QOffscreenSurface>();
            surface_->create();
        }
        if (!context_.isValid() && !context_.create()) return false;
        if (!context_.makeCurrent(surface_.get())) return false;
        if (!gl_) {
            QString failure;
            gl_ = GlRenderer::make(failure);
            if (!gl_) {
                context_.doneCurrent();
                return false;
            }
            gl_->showsGrid = false;
        }
        return true;
    }

    QtHostLoop loop_;
    QtSettings settings_;
    RegeneratorBackend regen_;
    PrintCheckAnalyzer print_;
    WorkerThread scripts_;
    std::unique_ptr<QOffscreenSurface> surface_;
    QOpenGLContext context_;
    std::unique_ptr<GlRenderer> gl_;
    std::shared_ptr<Editor> editor_;
};

} // namespace

QString thumbnailKey(const std::string& source, bool dark) {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(source), QCryptographicHash::Sha256).toHex();
    return QString::fromLatin1(digest.left(keyDigits)) + QStringLiteral("-v%1-").arg(renderVersion) +
           (dark ? QStringLiteral("dark") : QStringLiteral("light"));
}

QString thumbnailFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/Quarvel/LibraryThumbnails");
}

std::unique_ptr<ThumbnailRenderer> makeGlThumbnailRenderer() { return std::make_unique<GlThumbnailRenderer>(); }

LibraryThumbnails::LibraryThumbnails(std::unique_ptr<ThumbnailRenderer> renderer, QString folder, QObject* parent)
    : QObject(parent), renderer_(std::move(renderer)), folder_(std::move(folder)) {}

LibraryThumbnails::~LibraryThumbnails() = default;

LibraryThumbnails& LibraryThumbnails::shared() {
    // Never released: its threads may still work when the program ends.
    static auto* thumbnails = new LibraryThumbnails(makeGlThumbnailRenderer(), thumbnailFolder());
    return *thumbnails;
}

QImage LibraryThumbnails::image(const TolvaCore::LibraryPart& part, bool dark) const {
    const auto found = images_.find(thumbnailKey(part.source, dark));
    return found == images_.end() ? QImage() : found->second;
}

void LibraryThumbnails::load(const TolvaCore::LibraryPart& part, bool dark) {
    const QString key = thumbnailKey(part.source, dark);
    if (images_.contains(key) || failed_.contains(key)) return;
    const QImage cached = readCached(cacheFile(folder_, key));
    if (!cached.isNull()) {
        images_[key] = cached;
        emit imageReady(key);
        return;
    }
    if (std::ranges::none_of(queue_, [&](const Entry& e) { return e.key == key; }))
        queue_.push_back({key, part.source, dark});
    if (running_) return;
    running_ = true;
    renderNext();
}

void LibraryThumbnails::renderNext() {
    if (queue_.empty()) {
        running_ = false;
        return;
    }
    Entry entry = std::move(queue_.front());
    queue_.pop_front();
    renderer_->render(entry.source, entry.dark, [this, key = entry.key](QImage image) {
        if (image.isNull()) {
            failed_.insert(key);
        } else {
            images_[key] = image;
            storeInCache(image, cacheFile(folder_, key));
            emit imageReady(key);
        }
        renderNext();
    });
}

} // namespace Quarvel
