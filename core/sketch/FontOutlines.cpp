/*
 * Turns UTF-8 text into one outline per glyph, set along a baseline and scaled so that the main
 * font's capitals are normally 100 units high. Fontconfig chooses a font file for the requested
 * name, FreeType opens it, and the outlines are read in font units and written to paths through
 * callbacks. The layout fixes the size once, then walks the characters with a pen position and the
 * previous glyph for kerning. A character the main font lacks is looked up in a substitute. Opened
 * faces belong to a library object local to the call and are released with it.
 */
#include "core/sketch/FontOutlinesInternal.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <map>
#include <optional>
#include <memory>
#include <string>
#include <utility>

namespace TolvaCore::FontOutlines {

namespace {

// One font file can hold several faces, so the index is part of the identity. The ordering lets
// this serve as a map key.
struct FontFile {
    std::string path;
    int index = 0;
    friend auto operator<=>(const FontFile&, const FontFile&) = default;
};

// Style words that may follow the family in names like "Helvetica-BoldOblique".
bool applyStyle(FcPattern* pattern, std::string_view style) {
    static const std::pair<std::string_view, std::pair<int, int>> styles[] = {
        {"Bold", {FC_WEIGHT_BOLD, FC_SLANT_ROMAN}},          {"Regular", {FC_WEIGHT_REGULAR, FC_SLANT_ROMAN}},
        {"Roman", {FC_WEIGHT_REGULAR, FC_SLANT_ROMAN}},      {"Medium", {FC_WEIGHT_MEDIUM, FC_SLANT_ROMAN}},
        {"Light", {FC_WEIGHT_LIGHT, FC_SLANT_ROMAN}},        {"Italic", {FC_WEIGHT_REGULAR, FC_SLANT_ITALIC}},
        {"Oblique", {FC_WEIGHT_REGULAR, FC_SLANT_OBLIQUE}},  {"BoldItalic", {FC_WEIGHT_BOLD, FC_SLANT_ITALIC}},
        {"BoldOblique", {FC_WEIGHT_BOLD, FC_SLANT_OBLIQUE}}, {"DemiBold", {FC_WEIGHT_DEMIBOLD, FC_SLANT_ROMAN}},
        {"Black", {FC_WEIGHT_BLACK, FC_SLANT_ROMAN}},        {"Heavy", {FC_WEIGHT_HEAVY, FC_SLANT_ROMAN}},
    };
    // Words must match exactly, including case. An unknown word leaves the pattern untouched, and
    // the caller then keeps the whole name as the family.
    for (const auto& [word, ws] : styles)
        if (style == word) {
            FcPatternAddInteger(pattern, FC_WEIGHT, ws.first);
            FcPatternAddInteger(pattern, FC_SLANT, ws.second);
            return true;
        }
    return false;
}

// Builds the request field by field: the name is never parsed as fontconfig syntax, so it
// cannot name a file or add other properties.
FcPattern* request(std::string_view name) {
    FcPattern* pattern = FcPatternCreate();
    std::string family(name);
    // The last dash counts: "Helvetica-BoldOblique" asks for family Helvetica, bold and oblique,
    // while "Some-Name" stays whole because "Name" is no style word. The caller owns the returned
    // pattern and must destroy it.
    const size_t dash = name.rfind('-');
    if (dash != std::string_view::npos && dash > 0 && applyStyle(pattern, name.substr(dash + 1)))
        family = std::string(name.substr(0, dash));
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    return pattern;
}

std::optional<FontFile> match(FcPattern* pattern) {
    // Fontconfig needs both substitutions before matching. The match is the nearest font, not an
    // exact one, so an unknown family can still yield a file.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    if (!found) return std::nullopt;
    FcChar8* file = nullptr;
    int index = 0;
    std::optional<FontFile> out;
    if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(found, FC_INDEX, 0, &index);
        // The file name points into the found pattern, so it is copied before that pattern is
        // destroyed.
        out = FontFile{reinterpret_cast<const char*>(file), index};
    }
    FcPatternDestroy(found);
    return out;
}

// A needed character is only a preference in the match, so the caller must still check that the
// font has a glyph for it. The pattern keeps its own reference to the set, which can be released
// at once.
std::optional<FontFile> resolve(std::string_view name, std::optional<char32_t> needs = std::nullopt) {
    FcPattern* pattern = request(name);
    if (needs) {
        FcCharSet* set = FcCharSetCreate();
        FcCharSetAddChar(set, *needs);
        FcPatternAddCharSet(pattern, FC_CHARSET, set);
        FcCharSetDestroy(set);
    }
    auto file = match(pattern);
    FcPatternDestroy(pattern);
    return file;
}

std::u32string decodeUTF8(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte tells how many bytes follow, -1 meaning it cannot lead. For E2 82 AC two
        // follow, and the code point grows from 2 to 82 to 20AC, all hexadecimal.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        char32_t cp = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
        bool good = extra >= 0;
        for (int k = 1; good && k <= extra; ++k) {
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) >> 6) != 2)
                good = false;
            else
                cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        if (!good || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out += U'\uFFFD';
            // Only one byte is skipped, so decoding picks up again at the next usable byte: E2 82
            // 41 gives two replacement characters and then "A".
            ++i;
            continue;
        }
        out += cp;
        i += extra + 1;
    }
    return out;
}

// One FreeType library per layout: layouts may run on several threads at once and a library
// must not be shared between them.
struct Library {
    FT_Library library = nullptr;
    std::map<FontFile, FT_Face> faces;
    Library() { FT_Init_FreeType(&library); }
    ~Library() {
        // Faces go first: closing the library frees whatever faces it still has, and these
        // pointers would then dangle.
        for (auto& [file, face] : faces)
            if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Opens each file at most once per library. A failed open is remembered as null, so it is not
    // retried. The library keeps ownership of the face.
    FT_Face face(const std::optional<FontFile>& file) {
        if (!file || !library) return nullptr;
        auto [it, inserted] = faces.try_emplace(*file, nullptr);
        if (inserted && FT_New_Face(library, file->path.c_str(), file->index, &it->second) != 0) it->second = nullptr;
        return it->second;
    }
};

// Cap height in font units: the OS/2 value, else the height of "H".
double capHeightUnits(FT_Face face) {
    // The cap height field exists from version 2 of the OS/2 table on; older tables or a zero
    // value fall through to measuring.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->version >= 2 && os2->sCapHeight > 0)
        return os2->sCapHeight;
    const FT_UInt h = FT_Get_Char_Index(face, 'H');
    if (h && FT_Load_Glyph(face, h, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
        FT_BBox box;
        FT_Outline_Get_CBox(&face->glyph->outline, &box);
        return static_cast<double>(box.yMax);
    }
    return 0.7 * face->units_per_EM;
}

// Handed to the callbacks as their user pointer. It borrows the path; `open` says that a contour
// was started and still needs closing.
struct Walker {
    Path2D* path;
    double scale;
    Vec2 origin;
    bool open = false;
    Vec2 at(const FT_Vector* v) const { return origin + Vec2{v->x * scale, v->y * scale}; }
};

// FreeType announces the start of a contour but not its end, so each start closes the one before,
// and layout closes the last. Returning 0 lets the decomposition go on.
int moveTo(const FT_Vector* to, void* user) {
    auto* w = static_cast<Walker*>(user);
    if (w->open) w->path->close();
    w->path->moveTo(w->at(to));
    w->open = true;
    return 0;
}
int lineTo(const FT_Vector* to, void* user) {
    auto* w = static_cast<Walker*>(user);
    w->path->lineTo(w->at(to));
    return 0;
}
int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* w = static_cast<Walker*>(user);
    w->path->quadTo(w->at(control), w->at(to));
    return 0;
}
int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* w = static_cast<Walker*>(user);
    w->path->cubicTo(w->at(c1), w->at(c2), w->at(to));
    return 0;
}

} // namespace

std::vector<GlyphOutline> layout(std::string_view text, std::string_view font) {
    static const bool ready = FcInit();
    (void)ready;
    Library lib;
    FT_Face primary = lib.face(resolve(font));
    if (!primary || primary->units_per_EM == 0) return {};
    // The size at which the cap height is 100 units, by the same steps as asking for size 100 first.
    double capAt100 = capHeightUnits(primary) * 100 / primary->units_per_EM;
    // Keeps the division below bounded: the size cannot exceed 10000. Normally, capitals of 700 in
    // an em of 1000 give 70, size 142.86 and scale 0.14286, which makes them 100 high.
    if (capAt100 <= 1) capAt100 = 1;
    const double size = 10000 / capAt100;

    const FT_Outline_Funcs funcs{moveTo, lineTo, conicTo, cubicTo, 0, 0};
    std::vector<GlyphOutline> out;
    double pen = 0;
    FT_Face previousFace = nullptr;
    FT_UInt previousGlyph = 0;
    for (char32_t ch : decodeUTF8(text)) {
        FT_Face face = primary;
        FT_UInt glyph = FT_Get_Char_Index(primary, ch);
        // Glyph 0 means the font has no such character. If the substitute lacks it too, the
        // character is dropped without moving the pen.
        if (glyph == 0) {
            face = lib.face(resolve(font, ch));
            glyph = face ? FT_Get_Char_Index(face, ch) : 0;
            if (glyph == 0 || face->units_per_EM == 0) continue;
        }
        const double scale = size / face->units_per_EM;
        // Glyph numbers mean something only within their own face, so a pair across two fonts is
        // not kerned. The first glyph has no previous face and is skipped here too.
        if (face == previousFace && FT_HAS_KERNING(face)) {
            FT_Vector kern{};
            if (FT_Get_Kerning(face, previousGlyph, glyph, FT_KERNING_UNSCALED, &kern) == 0) pen += kern.x * scale;
        }
        previousFace = face;
        previousGlyph = glyph;
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
        GlyphOutline g;
        g.minX = pen;
        // The range is the advance width, not the inked extent. A space therefore still yields an
        // entry, with an empty path, and moves the pen.
        g.maxX = pen + face->glyph->metrics.horiAdvance * scale;
        if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            Walker walker{&g.path, scale, {pen, 0}};
            FT_Outline_Decompose(&face->glyph->outline, &funcs, &walker);
            if (walker.open) g.path.close();
        }
        pen = g.maxX;
        out.push_back(std::move(g));
    }
    return out;
}

} // namespace TolvaCore::FontOutlines
