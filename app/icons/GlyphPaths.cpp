/*
 * Turns three-layer vector drawings into QIcons that follow the palette. glyphIcon hands paths and
 * key to an icon engine; its paint asks pixmap for an image at device resolution, and pixmap looks
 * in QPixmapCache first, otherwise rasterises through paintLayers in black and recolours the
 * result. paintLayers can also be called on its own and then takes its colour from the painter's
 * pen. The key given to glyphIcon is part of the cache key, so two drawings sharing one would show
 * each other's pixels.
 */
#include "app/icons/GlyphPaths.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>

#include <algorithm>

#include "app/icons/GlyphIconInternal.h"

namespace Quarvel {

namespace {

// Multiplies the ink's own alpha, so opaque ink gives a tint of 0.35 and half-transparent ink
// 0.175.
constexpr double tintAlpha = 0.35;

// Paints the layers into a pixmap as an alpha mask, then colours the mask, so overlapping layers
// never show through each other.
class GlyphIconEngine final : public QIconEngine {
public:
    GlyphIconEngine(GlyphPaths paths, QString key) : paths_(std::move(paths)), key_(std::move(key)) {}

    // The copy keeps the key, so it finds the pixmaps the original has already cached.
    QIconEngine* clone() const override { return new GlyphIconEngine(paths_, key_); }
    QString key() const override { return QStringLiteral("QuarvelGlyph"); }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // Rasterises in device pixels: a 16 × 16 rect at ratio 2 asks for 32 × 32, and tagging the
        // image with the ratio makes it cover 16 × 16 again.
        QPixmap image = pixmap(rect.size() * ratio, mode, state);
        image.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), image);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        if (size.isEmpty()) return {};
        const QColor colour = colourFor(mode);
        // The resolved colour stands in for the mode, so a palette change misses the old entries
        // and modes of equal colour share one.
        const QString cacheKey = QStringLiteral("%1/%2x%3/%4")
                                     .arg(key_)
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(colour.rgba(), 8, 16, QLatin1Char('0'));
        QPixmap cached;
        if (QPixmapCache::find(cacheKey, &cached)) return cached;
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the image is moved from.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            const double side = std::min(size.width(), size.height());
            painter.translate((size.width() - side) / 2, (size.height() - side) / 2);
            painter.scale(side / glyphBox, side / glyphBox);
            painter.setPen(Qt::black);
            paintLayers(painter, paths_);
            painter.resetTransform();
            // SourceIn keeps the mask's alpha and replaces its black, so a tint pixel stays at
            // 0.35 of the colour's alpha.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), colour);
        }
        cached = QPixmap::fromImage(std::move(image));
        QPixmapCache::insert(cacheKey, cached);
        return cached;
    }

private:
    static QColor colourFor(QIcon::Mode mode) {
        const QPalette palette = QGuiApplication::palette();
        switch (mode) {
        case QIcon::Disabled: return palette.color(QPalette::Disabled, QPalette::WindowText);
        case QIcon::Selected: return palette.color(QPalette::Active, QPalette::HighlightedText);
        default: return palette.color(QPalette::Active, QPalette::WindowText);
        }
    }

    GlyphPaths paths_;
    QString key_;
};

} // namespace

void paintLayers(QPainter& painter, const GlyphPaths& paths) {
    const QColor ink = painter.pen().color();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!paths.tint.isEmpty()) {
        QPainterPath tint = paths.tint;
        tint.setFillRule(Qt::OddEvenFill);
        QColor half = ink;
        half.setAlphaF(ink.alphaF() * tintAlpha);
        painter.fillPath(tint, half);
    }
    if (!paths.stroke.isEmpty())
        painter.strokePath(paths.stroke, QPen(ink, glyphStrokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (!paths.solid.isEmpty()) {
        QPainterPath solid = paths.solid;
        solid.setFillRule(Qt::WindingFill);
        painter.fillPath(solid, ink);
    }
    painter.restore();
}

QIcon glyphIcon(GlyphPaths paths, QString key) { return QIcon(new GlyphIconEngine(std::move(paths), std::move(key))); }

} // namespace Quarvel
