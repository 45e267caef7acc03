// The drawn icons: one shared icon per glyph and symbol, drawn the right way round at any pixel
// ratio in the palette's text colour, and a contact sheet of all of them to look at.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "app/icons/GlyphShapesInternal.h"
#include "app/icons/Symbol.h"
#include "app/icons/ToolIcons.h"
#include "core/document/FeatureOperation.h"
#include "core/script/PartLibrary.h"

namespace Quarvel {
namespace {

// The icon drawn 20 points wide at the given pixel ratio.
QImage rendered(const QIcon& icon, double ratio) {
    // The pixmap has 20 * ratio pixels a side, so 80 at ratio 4. ARGB32 is not premultiplied, so
    // alpha and colour can be read independently.
    return icon.pixmap(QSize(20, 20), ratio).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Alpha at a point of the 20-point box.
int alphaAt(const QImage& image, QPointF point, double ratio) {
    // The image is addressed in real pixels, hence the scaling. It rounds down: 5.05 at ratio 4 is
    // 20.2, so pixel 20.
    return qAlpha(image.pixel(int(point.x() * ratio), int(point.y() * ratio)));
}

// Counts pixels with any alpha at all, faint edge pixels included, so 0 means that nothing was
// drawn.
int inkedPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

TEST(ToolIcons, OneSharedIconPerGlyph) {
    // Copies of a QIcon keep its cache key, so equal keys show that one icon is handed out rather
    // than an equal one drawn anew. For symbols the text of the name must decide, whichever string
    // type carries it.
    EXPECT_EQ(toolIcon(ToolGlyph::extrude).cacheKey(), toolIcon(ToolGlyph::extrude).cacheKey());
    EXPECT_NE(toolIcon(ToolGlyph::extrude).cacheKey(), toolIcon(ToolGlyph::revolve).cacheKey());
    EXPECT_EQ(symbolIcon("house").cacheKey(), symbolIcon(std::string("house")).cacheKey());
}

TEST(ToolIcons, ArcsTurnTowardsTheTopOfTheBox) {
    // The rounded corner runs through the upper left, not the mirrored lower left.
    const double ratio = 4;
    const QImage image = rendered(toolIcon(ToolGlyph::cornerFillet), ratio);
    // The points below are turned into pixels of an 80-pixel image, so another size would make
    // them test the wrong places.
    ASSERT_EQ(image.size(), QSize(80, 80));
    EXPECT_GT(alphaAt(image, {5.05, 5.05}, ratio), 0);
    // The mirror image of the point above: pixel row 59 instead of 20, as 79 - 20 = 59.
    EXPECT_EQ(alphaAt(image, {5.05, 14.95}, ratio), 0);
}

TEST(ToolIcons, TintIsFilledEvenOdd) {
    // The torus is tinted between its two outlines and clear in the middle.
    const double ratio = 4;
    const QImage image = rendered(toolIcon(ToolGlyph::torus), ratio);
    EXPECT_EQ(alphaAt(image, {10, 9.75}, ratio), 0);
    // The tint has an opacity of 0.35, about 89 of 255, so 87 to 92 passes. A solid fill would
    // give 255.
    EXPECT_NEAR(alphaAt(image, {10, 13.25}, ratio), 0.35 * 255, 3);
}

// The palette belongs to the whole application, so it is put back at the end. The checks are
// EXPECTs, which do not return early and so cannot skip that.
TEST(ToolIcons, DrawnInThePaletteTextColour) {
    const QPalette original = QApplication::palette();
    QPalette palette = original;
    // Each icon mode gets its own colour, so a mode drawn with another one's palette entry shows
    // up as a mismatch.
    palette.setColor(QPalette::Active, QPalette::WindowText, QColor(200, 30, 10));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(150, 150, 150));
    palette.setColor(QPalette::Active, QPalette::HighlightedText, QColor(250, 250, 240));
    QApplication::setPalette(palette);
    const double ratio = 4;
    const struct {
        QIcon::Mode mode;
        QColor colour;
    } cases[] = {
        {QIcon::Normal, QColor(200, 30, 10)},
        {QIcon::Disabled, QColor(150, 150, 150)},
        {QIcon::Selected, QColor(250, 250, 240)},
    };
    for (const auto& k : cases) {
        // Asks for the pixmap directly, because rendered() takes no mode and would draw the normal
        // one each time.
        const QImage image = toolIcon(ToolGlyph::select).pixmap(QSize(20, 20), ratio, k.mode).toImage();
        // The pointer's left edge runs down x 5.
        const QRgb pixel = image.convertToFormat(QImage::Format_ARGB32).pixel(5 * ratio, 10 * ratio);
        // Full alpha shows that the pixel at (20, 40) lies wholly on the line. On a blended edge
        // the exact colour comparison would mean little.
        EXPECT_EQ(qAlpha(pixel), 255) << k.mode;
        EXPECT_EQ(QColor(pixel).rgb(), k.colour.rgb()) << k.mode;
    }
    QApplication::setPalette(original);
}

// The pattern, 2 drawn and 1 left out, must start afresh on the second line. Carried over, the
// first line would end halfway through a dash and the second would begin with a piece from 0 to 1
// instead of 0 to 2.
TEST(GlyphShapes, DashesCutEachSubpathFromItsStart) {
    QPainterPath lines = GlyphShapes::open({{0, 0}, {10, 0}});
    GlyphShapes::addOpen(lines, {{0, 5}, {4, 5}});
    const QList<QPolygonF> pieces = GlyphShapes::dashed(lines, 2, 1).toSubpathPolygons();
    const QList<QLineF> expected = {{0, 0, 2, 0},  {3, 0, 5, 0}, {6, 0, 8, 0},
                                    {9, 0, 10, 0}, {0, 5, 2, 5}, {3, 5, 4, 5}};
    // An ASSERT, because the loop indexes both lists with the same i.
    ASSERT_EQ(pieces.size(), expected.size());
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // Compares the ends of each piece only, with a small tolerance because the cuts are
        // computed in floating point.
        EXPECT_LT(QLineF(pieces[i].front(), expected[i].p1()).length(), 1e-9) << i;
        EXPECT_LT(QLineF(pieces[i].back(), expected[i].p2()).length(), 1e-9) << i;
    }
}

// The symbols buttons, labels and rows ask for by name.
constexpr std::string_view quotedSymbols[] = {
    "archivebox",
    "arrow.clockwise",
    "arrow.down.to.line",
    "arrow.left.and.right.square",
    "arrow.left.arrow.right",
    "arrow.up.arrow.down",
    "arrow.up.left.and.arrow.down.right",
    "book",
    "books.vertical",
    "camera.viewfinder",
    "chart.bar.xaxis",
    "checkmark",
    "checkmark.circle.fill",
    "chevron.down",
    "circle.bottomrighthalf.pattern.checkered",
    "cpu",
    "cube",
    "curlybraces",
    "cursorarrow.click",
    "cylinder",
    "dice",
    "drop",
    "exclamationmark.triangle",
    "exclamationmark.triangle.fill",
    "eye",
    "eye.slash",
    "folder",
    "gearshape.2",
    "hanger",
    "hourglass",
    "house",
    "lock.rotation",
    "magnifyingglass",
    "minus.circle",
    "pause.fill",
    "pencil.and.outline",
    "person.crop.square",
    "perspective",
    "play.fill",
    "play.rectangle",
    "plus",
    "plus.circle",
    "plus.square.on.square",
    "rectangle.bottomhalf.inset.filled",
    "rectangle.dashed",
    "ruler",
    "sidebar.right",
    "square",
    "square.3.layers.3d",
    "square.and.arrow.down",
    "square.and.arrow.up",
    "square.grid.2x2",
    "square.grid.3x3.topleft.filled",
    "square.on.square.dashed",
    "square.split.2x2",
    "square.split.diagonal",
    "stop.fill",
    "tray",
    "triangle.bottomhalf.filled",
    "xmark",
    "xmark.circle",
    "xmark.circle.fill",
    "xmark.octagon.fill",
};

// Every symbol name the program can ask for: the quoted ones, those of timeline steps (every case
// and every primitive kind) and those of the library's parts.
std::set<std::string> programSymbols() {
    using namespace TolvaCore;
    // A set, so a symbol used in several places is tested and drawn once.
    std::set<std::string> names(std::begin(quotedSymbols), std::end(quotedSymbols));
    // Makes a default value of every alternative of the variant and asks it for its symbol. A new
    // kind of step is thus covered without touching this test, but it must be default
    // constructible.
    [&]<size_t... I>(std::index_sequence<I...>) {
        (names.emplace(
             FeatureOperation(std::variant_alternative_t<I, decltype(FeatureOperation::value)>{}).symbolName()),
         ...);
    }
    (std::make_index_sequence<std::variant_size_v<decltype(FeatureOperation::value)>>{});
    // The same for primitives. The steps above see only the default primitive, so the other kinds'
    // symbols have to be collected here.
    [&]<size_t... I>(std::index_sequence<I...>) {
        (names.emplace(Primitive::Kind{std::variant_alternative_t<I, decltype(Primitive::Kind::value)>{}}.symbolName()),
         ...);
    }
    (std::make_index_sequence<std::variant_size_v<decltype(Primitive::Kind::value)>>{});
    for (const LibraryPart& part : PartLibrary::builtIn()) names.insert(part.symbol);
    // A user's part is made on demand and is not in the built-in list, so its symbol is added by
    // making one.
    names.insert(PartLibrary::userPart("mine", "").symbol);
    return names;
}

TEST(Symbols, EveryNameTheProgramAsksForIsDrawn) {
    for (const std::string& name : programSymbols()) {
        const std::optional<GlyphPaths> paths = symbolPaths(name);
        // The paths are asked for first, because symbolIcon draws a placeholder for an unknown
        // name and the ink check alone would pass.
        ASSERT_TRUE(paths) << name;
        EXPECT_GT(inkedPixels(rendered(symbolIcon(name), 1)), 0) << name;
    }
}

TEST(Symbols, FilledSymbolsKeepTheirSignClear) {
    // The sign is cut out of the solid layer, whose non-zero filling must not fill it back in.
    const double ratio = 4;
    const struct {
        std::string_view name;
        QPointF sign, body;
    } cases[] = {
        {"xmark.circle.fill", {10, 10}, {10, 3}},
        {"xmark.octagon.fill", {10, 10}, {10, 3}},
        {"checkmark.circle.fill", {8.8, 13.3}, {10, 3}},
        {"exclamationmark.triangle.fill", {10, 9.5}, {5, 15.5}},
    };
    for (const auto& k : cases) {
        const QImage image = rendered(symbolIcon(k.name), ratio);
        // Alpha 0 proves that the sign is a real hole, and 255 that the body is solid rather than
        // lightly tinted.
        EXPECT_EQ(alphaAt(image, k.sign, ratio), 0) << k.name;
        EXPECT_EQ(alphaAt(image, k.body, ratio), 255) << k.name;
    }
}

TEST(Symbols, UnknownNamesShareThePlaceholder) {
    EXPECT_FALSE(symbolPaths("no.such.symbol"));
    // Names are matched by case: "magnifyingglass" is a symbol, but with a capital M it is as
    // unknown as the first name, and both give the same icon.
    EXPECT_EQ(symbolIcon("no.such.symbol").cacheKey(), symbolIcon("Magnifyingglass").cacheKey());
    EXPECT_GT(inkedPixels(rendered(symbolIcon("no.such.symbol"), 1)), 0);
}

TEST(ToolIcons, ContactSheet) {
    // Every glyph and symbol at 40 and at 20 points with its name, written beside the test
    // program for looking at.
    std::vector<std::pair<QIcon, QString>> cells;
    for (ToolGlyph glyph : allToolGlyphs()) cells.emplace_back(toolIcon(glyph), QString::fromUtf8(toWord(glyph)));
    for (const std::string& name : programSymbols()) cells.emplace_back(symbolIcon(name), QString::fromStdString(name));
    // Adds the placeholder, so that it can be recognised when it turns up elsewhere.
    cells.emplace_back(symbolIcon("no.such.symbol"), QStringLiteral("(unknown)"));
    constexpr int columns = 12, cellWidth = 104, cellHeight = 84;
    // Rounds up to whole rows: 24 cells give 35 / 12 = 2, and 25 give 36 / 12 = 3.
    const int rows = int(cells.size() + columns - 1) / columns;
    QImage sheet(columns * cellWidth, rows * cellHeight, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    {
        // The painter lives in its own block, so it has finished with the sheet before the sheet
        // is saved.
        QPainter painter(&sheet);
        QFont font = painter.font();
        font.setPixelSize(9);
        painter.setFont(font);
        painter.setPen(Qt::black);
        for (size_t i = 0; i < cells.size(); ++i) {
            // Cells fill row by row: cell 14 is in column 2 of row 1, with its corner at (208,
            // 84).
            const QPoint corner(int(i % columns) * cellWidth, int(i / columns) * cellHeight);
            // Both sizes are centred on the same height, 26 below the corner: 6 + 20 and 16 + 10.
            cells[i].first.paint(&painter, QRect(corner + QPoint(10, 6), QSize(40, 40)));
            cells[i].first.paint(&painter, QRect(corner + QPoint(64, 16), QSize(20, 20)));
            // The name starts below the large icon, which ends at 46. It may wrap anywhere, since
            // dotted names have no spaces to break at.
            painter.drawText(QRect(corner + QPoint(2, 50), QSize(cellWidth - 4, cellHeight - 52)),
                             Qt::AlignHCenter | Qt::TextWrapAnywhere, cells[i].second);
        }
    }
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("icon-sheet.png"));
    ASSERT_TRUE(sheet.save(path)) << path.toStdString();
}

} // namespace
} // namespace Quarvel
