// Commands that reuse what the project the script started from imported (meshes, STEP files,
// data tables), the finishing steps (texture, waves, brim ears) and the placing of smart objects.
#include "core/script/ScriptRunInternal.h"

namespace TolvaCore::ScriptRun {

namespace {

// The previous project's first step of this record kind whose record or step is named `name`.
template <class Record>
const Record* imported(const Cursor& c, const std::string& name) {
    // Without a previous project the lookup ends in null, which the callers report with the same
    // "Import it first" message as an unknown name.
    if (!c.runner.previous) return nullptr;
    // Steps are searched in list order, so when two match, the earlier one wins. The result points
    // into the previous project's own step: callers copy the record before they change it.
    for (const Feature& f : c.runner.previous->features)
        if (f.operation.is<Record>() && (f.operation.get<Record>().name == name || f.name == name))
            return &f.operation.get<Record>();
    return nullptr;
}

// The imported file travels with the step that reads it.
void copyAttachment(Cursor& c, const std::string& file) {
    Project& project = c.runner.project;
    // An entry already in the project is kept, so a second step reading the same file neither
    // replaces nor duplicates it.
    if (project.attachments.count(file) || !c.runner.previous) return;
    const auto& old = c.runner.previous->attachments;
    if (auto it = old.find(file); it != old.end()) project.attachments[file] = it->second;
}

// Reads the quoted name that mesh, step and data begin with; each passes a message showing its own
// form. The optional is dereferenced right after the check, so this relies on fail() not
// returning.
std::string importName(Cursor& c, const char* message) {
    auto name = c.text();
    if (!name) c.fail(c.line, message);
    return *name;
}

} // namespace

namespace Commands {

FeatureOperation mesh(Cursor& c) {
    const std::string name = importName(c, "Write the mesh's name in quotes: mesh \"Part\"");
    const MeshImport* found = imported<MeshImport>(c, name);
    if (!found)
        c.fail(c.line, "There is no imported mesh " + inQuotes(name) +
                           " in this project. Import it first (Create \u2192 Import Mesh).");
    // The record is copied whole, and the command reads no options after the name.
    return *found;
}

FeatureOperation step(Cursor& c) {
    const std::string name = importName(c, "Write the STEP file's name in quotes: step \"Board\"");
    const StepImport* found = imported<StepImport>(c, name);
    if (!found)
        c.fail(c.line, "There is no imported STEP file " + inQuotes(name) +
                           " in this project. Import it first (File \u2192 Import STEP).");
    // The attachment is keyed by the record's file, which can differ from the name written in the
    // script, so the record has to be found first.
    copyAttachment(c, found->file);
    return *found;
}

// Starts from the imported table's settings and lets the script override them: `data "Sales" gap
// 2` changes the gap and keeps the imported cell size and height.
FeatureOperation data(Cursor& c) {
    const std::string name = importName(c, "Write the table's name in quotes: data \"Sales\"");
    const DataBody* found = imported<DataBody>(c, name);
    if (!found)
        c.fail(c.line, "There is no table " + inQuotes(name) +
                           " in this project. Import it first (Generate \u2192 Data to 3D).");
    copyAttachment(c, found->file);
    DataBody d = *found;
    // The kind is optional, so the word is only looked at here and consumed once it proves to be a
    // kind. A word such as `cell` stays unread for the option loop.
    if (const Token* t = c.current(); t && t->is<Token::Word>())
        if (const auto kind = dataBodyKindFromRaw(t->get<Token::Word>().text)) {
            d.kind = *kind;
            c.word();
        }
    // Options may come in any order and a repeated one overwrites the earlier value, so `gap 1 gap
    // 2` leaves 2. `log` and `zero` have no opposite here: a table imported with a log scale keeps
    // it.
    for (;;) {
        if (c.accept("cell"))
            d.cell = c.sumNumber();
        else if (c.accept("gap"))
            d.gap = c.sumNumber();
        else if (c.accept("height"))
            d.height = c.sumNumber();
        else if (c.accept("base"))
            d.base = c.sumNumber();
        else if (c.accept("diameter"))
            d.diameter = c.sumNumber();
        else if (c.accept("log"))
            d.logScale = true;
        else if (c.accept("zero"))
            d.missing = DataBody::Missing::zero;
        else if (c.accept("on"))
            d.plane = c.plane();
        else if (c.accept("at"))
            d.position = c.point();
        else
            break;
    }
    // Mode and target come from the script even when the imported record had its own, because both
    // copied fields are overwritten.
    std::tie(d.mode, d.target) = c.resultMode(ResultMode::newBody);
    return d;
}

FeatureOperation texture(Cursor& c) {
    SurfaceTexture t;
    t.body = c.body();
    c.expect("faces");
    // The faces are read in relation to the body, so the body must be set before this call.
    t.faces = c.faces(*t.body);
    const Token* p = c.current();
    // A missing token, a token that is not a word and an unknown pattern name all become nullopt,
    // so one check below covers the three cases.
    const auto pattern = p && p->is<Token::Word>() ? texturePatternFromRaw(p->get<Token::Word>().text) : std::nullopt;
    if (!pattern) {
        // The message is built from allTexturePatterns, so a pattern added there is listed without
        // a change here.
        std::string list;
        for (TexturePattern each : allTexturePatterns) list += (list.empty() ? "" : ", ") + std::string(rawValue(each));
        c.fail(c.line, "Name the pattern: " + list);
    }
    c.word();
    t.pattern = *pattern;
    for (;;) {
        if (c.accept("depth"))
            t.depth = c.number();
        else if (c.accept("scale"))
            t.scale = c.number();
        else if (c.accept("rotate"))
            t.rotation = c.number();
        else if (c.accept("seed"))
            t.seed = c.wholeNumber(false);
        else if (c.accept("margin"))
            t.margin = c.number();
        else if (c.accept("solid"))
            t.realGeometry = true;
        else
            return t;
    }
}

FeatureOperation waves(Cursor& c) {
    SurfaceWaves w;
    w.body = c.body();
    // Naming faces is optional; without them w.faces keeps the default of SurfaceWaves.
    if (c.accept("faces")) w.faces = c.faces(*w.body);
    c.expect("at");
    // One point is read before the first comma is looked for, so there is at least one drop; three
    // points separated by commas give three drops in script order.
    do w.drops.push_back(c.point3D());
    while (c.acceptSymbol(","));
    for (;;) {
        if (c.accept("amplitude"))
            w.amplitude = c.number();
        else if (c.accept("wavelength"))
            w.wavelength = c.number();
        else if (c.accept("decay"))
            w.decay = c.number();
        else if (c.accept("phase"))
            w.phase = c.number();
        else if (c.accept("margin"))
            w.margin = c.number();
        else if (c.accept("solid"))
            w.realGeometry = true;
        else
            return w;
    }
}

// Only the body is required. Settings the script leaves out keep the defaults of BrimEars, and the
// first word that is not one of the three options ends the command.
FeatureOperation ears(Cursor& c) {
    BrimEars e;
    e.body = c.body();
    for (;;) {
        if (c.accept("diameter"))
            e.diameter = c.sumNumber();
        else if (c.accept("thick"))
            e.thickness = c.sumNumber();
        else if (c.accept("sharper"))
            e.sharperThan = c.sumNumber();
        else
            return e;
    }
}

FeatureOperation place(Cursor& c) {
    const Token* t = c.current();
    // v stays null when there is no token or it is not a word, so the check below handles these
    // together with a variable that holds something other than an object.
    const Value* v = t && t->is<Token::Word>() ? c.runner.variable(t->get<Token::Word>().text) : nullptr;
    if (!v || !std::holds_alternative<Value::Object>(v->value))
        c.fail(c.line, "Name an object made with: object peg \"Peg\" \u2026 end");
    // The name is consumed only after it is known to be an object. v is used again once the
    // placement is read, so reading the placement must not remove or move that variable.
    c.word();
    PlaceCopies::Placement placement;
    if (c.accept("at")) {
        PlaceCopies::Placement::Points points;
        do points.points.push_back(c.point3D());
        while (c.acceptSymbol(","));
        placement.value = std::move(points);
    } else if (c.accept("grid")) {
        PlaceCopies::Placement::Grid grid;
        c.expect("on");
        grid.plane = c.plane();
        grid.columns = c.wholeNumber(true);
        c.expect("by");
        grid.rows = c.wholeNumber(true);
        c.expect("every");
        grid.spacing.x = c.sumNumber();
        // One number spaces both directions: `every 12` gives 12 by 12, while `every 12, 8` gives
        // 12 along x and 8 along y.
        grid.spacing.y = c.acceptSymbol(",") ? c.sumNumber() : grid.spacing.x;
        placement.value = std::move(grid);
    } else {
        // This is the form tried last, so a word other than `at` or `grid` ends up at
        // expect("over"), which handles the mistake.
        PlaceCopies::Placement::Surface surface;
        c.expect("over");
        surface.body = c.body();
        c.expect("faces");
        surface.faces = c.faces(surface.body);
        c.expect("every");
        surface.spacing = c.sumNumber();
        if (c.accept("inset")) surface.inset = c.sumNumber();
        placement.value = std::move(surface);
    }
    // The copies refer to the object by its id, not by the variable name used in the script.
    PlaceCopies p = PlaceCopies::make(std::get<Value::Object>(v->value).id, std::move(placement));
    for (;;) {
        if (c.accept("set")) {
            do {
                const auto name = c.word();
                if (!name) c.fail(c.line, "Write the value's name: set h 8");
                // `set h 8, d 3` stores two values; setting the same name again replaces its
                // value, whereas repeated `bind` entries are appended.
                p.values[*name] = c.sumNumber();
            } while (c.acceptSymbol(","));
        } else if (c.accept("bind")) {
            auto name = c.word();
            // The formula is read only when a name came first, so a formula present below also
            // guarantees the name. It is stored as text and not evaluated here.
            auto formula = name ? c.text() : std::nullopt;
            if (!formula) c.fail(c.line, "Write it as: bind h \"5 + d / 10\"");
            p.bindings.push_back({std::move(*name), std::move(*formula)});
        } else if (c.accept("turn")) {
            p.turn = c.sumNumber();
        } else {
            break;
        }
    }
    std::tie(p.mode, p.target) = c.resultMode(ResultMode::newBody);
    return p;
}

} // namespace Commands

} // namespace TolvaCore::ScriptRun
