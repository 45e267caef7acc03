#pragma once
// The pictures on the Part Library's cards: rendered once per script text and appearance, kept in
// memory and as PNG files in the user's cache folder, one render at a time in the order asked for.
// A part whose picture cannot be made is not tried again while the program runs.
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/script/PartLibrary.h"

namespace Quarvel {

/// "<first 32 hex digits of the script's SHA-256>-v2-dark" (or "-light").
QString thumbnailKey(const std::string& source, bool dark);
/// "$XDG_CACHE_HOME/Quarvel/LibraryThumbnails".
QString thumbnailFolder();

/// Makes one part's picture and hands it to `done` on the main thread: a null image when the
/// script fails, makes no visible body or cannot be drawn.
class ThumbnailRenderer {
public:
    virtual ~ThumbnailRenderer() = default;
    virtual void render(const std::string& source, bool dark, std::function<void(QImage)> done) = 0;
};

class LibraryThumbnails final : public QObject {
    Q_OBJECT
public:
    LibraryThumbnails(std::unique_ptr<ThumbnailRenderer> renderer, QString folder, QObject* parent = nullptr);
    ~LibraryThumbnails() override;
    /// The program's one set, drawn with OpenGL off screen, made on first use.
    static LibraryThumbnails& shared();

    /// The picture of the part, when it has been made.
    QImage image(const TolvaCore::LibraryPart& part, bool dark) const;
    /// Makes sure the picture will come: from memory, the cache file, or a render queued behind
    /// those asked for before.
    void load(const TolvaCore::LibraryPart& part, bool dark);
    bool failed(const QString& key) const { return failed_.contains(key); }
    std::size_t queued() const { return queue_.size(); }

    /// The picture's size in pixels.
    static constexpr int width = 320, height = 200;

signals:
    /// A picture arrived: cards showing its key draw again.
    void imageReady(const QString& key);

private:
    struct Entry {
        QString key;
        std::string source;
        bool dark = false;
    };
    void renderNext();

    std::unique_ptr<ThumbnailRenderer> renderer_;
    QString folder_;
    std::map<QString, QImage> images_;
    QSet<QString> failed_;
    std::deque<Entry> queue_;
    bool running_ = false;
};

/// Renders parts with the viewport's OpenGL renderer on an off-screen surface: the script runs on
/// a thread of its own, the project regenerates on another, and the picture is drawn on the main
/// thread once that is done.
std::unique_ptr<ThumbnailRenderer> makeGlThumbnailRenderer();

} // namespace Quarvel
