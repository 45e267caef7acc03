/*
 * Turns tables of thread standards into sizes in millimetres, finds the size nearest to a measured
 * diameter, and works out profile dimensions from pitch and form. The inch and pipe tables are
 * converted once, when entries() first builds the catalogue; metric sizes live in their own list,
 * which the catalogue copies. A size leads to its standard through kind(), the standard to a form
 * through standardRows, and the form picks the factors that scale the pitch. Metric is held as an
 * absent standard throughout, so equality, hashing and JSON depend on make() keeping to that.
 */
#include "core/document/ScrewThread.h"

#include "core/model/References.h"
#include "core/foundation/NumberFormat.h"

#include <cmath>
#include <limits>

namespace TolvaCore {

namespace {

using Standard = ScrewThread::Standard;
using Form = ScrewThread::Form;

// Title, profile form and depth factor of one standard. Size::minor() takes minorFactor times the
// pitch off both sides of the diameter, except for metric, which has its own factor there.
struct StandardRow {
    std::string_view title;
    Form form;
    double minorFactor;
};

// Indexed by the numeric value of Standard, so the rows must stay in the enum's order. The factors
// repeat those in height() for the same form; change both together.
constexpr std::array<StandardRow, 6> standardRows{{
    {"Metric", Form::iso, 0.541266},
    {"UNC (inch)", Form::iso, 0.541266},
    {"UNF (inch, fine)", Form::iso, 0.541266},
    {"Pipe G (BSPP)", Form::whitworth, 0.640327},
    {"Bottle (PCO-1881)", Form::bottle, 0.5926},
    {"Mason jar", Form::glass, 0.2835},
}};

const StandardRow& row(Standard standard) { return standardRows[static_cast<size_t>(standard)]; }

// Diameter in inches and threads per inch, converted to millimetres in inchEntries().
struct InchRow {
    const char* code;
    double inches;
    double threadsPerInch;
};

constexpr InchRow uncRows[] = {
    {"#4-40", 0.112, 40}, {"#5-40", 0.125, 40},    {"#6-32", 0.138, 32},  {"#8-32", 0.164, 32},    {"#10-24", 0.19, 24},
    {"1/4-20", 0.25, 20}, {"5/16-18", 0.3125, 18}, {"3/8-16", 0.375, 16}, {"7/16-14", 0.4375, 14}, {"1/2-13", 0.5, 13},
};
constexpr InchRow unfRows[] = {
    {"#4-48", 0.112, 48}, {"#5-44", 0.125, 44},    {"#6-40", 0.138, 40},  {"#8-36", 0.164, 36},    {"#10-32", 0.19, 32},
    {"1/4-28", 0.25, 28}, {"5/16-24", 0.3125, 24}, {"3/8-24", 0.375, 24}, {"7/16-20", 0.4375, 20}, {"1/2-20", 0.5, 20},
};
// Unlike InchRow, the diameter is already in millimetres; the pitch alone still needs converting
// from threads per inch.
struct PipeRow {
    const char* code;
    double diameter;
    double threadsPerInch;
};
constexpr PipeRow pipeRows[] = {
    {"G1/8", 9.728, 28},  {"G1/4", 13.157, 19}, {"G3/8", 16.662, 19}, {"G1/2", 20.955, 14},
    {"G5/8", 22.911, 14}, {"G3/4", 26.441, 14}, {"G1", 33.249, 11},
};

// "1/4-20" becomes 1/4"-20 UNC; numbered sizes such as "#4-40" carry no inch mark.
std::string inchName(std::string_view code, std::string_view suffix) {
    std::string name;
    for (char c : code) {
        // The mark goes in just before the hyphen, so 5/16-18 gives 5/16"-18. front() is reached
        // only inside the loop, so an empty code does not touch it.
        if (c == '-' && code.front() != '#') name += '"';
        name += c;
    }
    return name + " " + std::string(suffix);
}

template <class Rows>
std::vector<ScrewThread::Entry> inchEntries(const Rows& rows, Standard standard, std::string_view suffix) {
    std::vector<ScrewThread::Entry> list;
    // For 1/4-20 the diameter is 0.25 * 25.4 = 6.35 mm and the pitch 25.4 / 20 = 1.27 mm.
    for (const InchRow& r : rows)
        list.push_back({inchName(r.code, suffix), r.code,
                        ScrewThread::Size::make(r.inches * 25.4, 25.4 / r.threadsPerInch, standard), ""});
    return list;
}

std::map<Standard, std::vector<ScrewThread::Entry>> buildCatalogue() {
    std::map<Standard, std::vector<ScrewThread::Entry>> catalogue;
    // name() may be called here because a metric size returns before looking up an entry. For
    // another standard it would call entries() while that function's static is still being built
    // by this one.
    for (const auto& size : ScrewThread::Size::metric())
        catalogue[Standard::metric].push_back({size.name(), size.name(), size, ""});
    catalogue[Standard::unc] = inchEntries(uncRows, Standard::unc, "UNC");
    catalogue[Standard::unf] = inchEntries(unfRows, Standard::unf, "UNF");
    for (const PipeRow& r : pipeRows)
        catalogue[Standard::pipe].push_back(
            {r.code, r.code, ScrewThread::Size::make(r.diameter, 25.4 / r.threadsPerInch, Standard::pipe), ""});
    catalogue[Standard::bottle] = {{"PCO-1881", "PCO-1881", ScrewThread::Size::make(27.4, 2.7, Standard::bottle), ""}};
    catalogue[Standard::jar] = {
        {"70-450", "70", ScrewThread::Size::make(69.85, 6.35, Standard::jar), "regular mouth"},
        {"86-450", "86", ScrewThread::Size::make(85.85, 6.35, Standard::jar), "wide mouth"},
    };
    return catalogue;
}

// The first size with the strictly smallest score; ties keep the earlier size.
template <class Score>
const ScrewThread::Size* bestSize(const std::vector<ScrewThread::Size>& sizes, Score score) {
    // The result points into the caller's vector, which must outlive it; an empty vector gives
    // null. Testing !best first accepts the first size whatever its score, so a NaN diameter
    // yields the first size, not null.
    const ScrewThread::Size* best = nullptr;
    double bestScore = std::numeric_limits<double>::infinity();
    for (const auto& size : sizes) {
        const double s = score(size);
        if (!best || s < bestScore) {
            best = &size;
            bestScore = s;
        }
    }
    return best;
}

} // namespace

std::string_view title(Standard standard) { return row(standard).title; }
Form form(Standard standard) { return row(standard).form; }

double height(Form form, double p) {
    switch (form) {
    case Form::iso: return 0.541266 * p;
    case Form::whitworth: return 0.640327 * p;
    case Form::bottle: return 0.5926 * p;
    case Form::glass: return 0.2835 * p;
    }
    return 0;
}

// Somewhat deeper than height() for each form: at pitch 1 the iso groove is 0.6134 against
// 0.541266. depth() builds on this value.
double groove(Form form, double p) {
    switch (form) {
    case Form::iso: return 0.6134 * p;
    case Form::whitworth: return 0.7124 * p;
    case Form::bottle: return 0.63 * p;
    case Form::glass: return 0.299 * p;
    }
    return 0;
}

// In degrees these are 30, 27.5, 15 and 30.
double flank(Form form) {
    switch (form) {
    case Form::iso: return 0.5235987755982988;
    case Form::whitworth: return 0.4799655442984406;
    case Form::bottle: return 0.2617993877991494;
    case Form::glass: return 0.5235987755982988;
    }
    return 0;
}

// The long constants are the tangents of the flank angles, 15 degrees for bottle and 30 for glass.
// At pitch 2.7 the bottle flat is about 0.92, inside or outside. At pitch 6.35 the glass flat is
// about 1.52 inside, where both flanks narrow it, and about 2.75 outside.
double flat(Form form, double p, bool inside) {
    switch (form) {
    case Form::iso:
    case Form::whitworth: return 0;
    case Form::bottle: return 0.5 * p - 0.5926 * p * 0.2679491924311227;
    case Form::glass: return inside ? 0.567 * p - 2 * 0.2835 * p * 0.5773502691896256 : p - 0.567 * p;
    }
    return 0;
}

// Metric becomes an absent standard so that the result compares equal to the entries of metric(),
// since the defaulted equality tells an absent standard from a stored one.
ScrewThread::Size ScrewThread::Size::make(double diameter, double pitch, Standard standard) {
    return {diameter, pitch, standard == Standard::metric ? std::nullopt : std::optional(standard)};
}

Standard ScrewThread::Size::kind() const { return standard.value_or(Standard::metric); }

Form ScrewThread::Size::form() const { return TolvaCore::form(kind()); }

// M6 with pitch 1 gives 6 - 1.0825 = 4.9175; 1/4-20 gives 6.35 - 2 * 0.541266 * 1.27, about 4.975.
double ScrewThread::Size::minor() const {
    if (kind() == Standard::metric) return diameter - 1.0825 * pitch;
    return diameter - 2 * row(kind()).minorFactor * pitch;
}

std::string ScrewThread::Size::name() const {
    if (kind() == Standard::metric) return "M" + formatNumber(diameter, 1);
    if (const Entry* found = entry()) return found->name;
    return "Ø " + formatNumber(diameter, 2) + " " + std::string(title(kind()));
}

// Matches on diameter alone, so a size with an altered pitch keeps its catalogue name. The
// tolerance absorbs rounding from the inch conversion. The pointer leads into the static catalogue
// and stays valid after the call.
const ScrewThread::Entry* ScrewThread::Size::entry() const {
    if (kind() == Standard::metric) return nullptr;
    const auto& catalogue = entries();
    const auto list = catalogue.find(kind());
    if (list == catalogue.end()) return nullptr;
    for (const Entry& e : list->second)
        if (std::abs(e.size.diameter - diameter) <= 1e-6) return &e;
    return nullptr;
}

// The list is a local copy that must stay alive while nearest points into it. A metric diameter of
// 7 is equally far from M6 and M8, and the earlier M6 wins, giving pitch 1.
double ScrewThread::Size::standardPitch() const {
    const auto list = sizes(kind());
    const Size* nearest = bestSize(list, [&](const Size& s) { return std::abs(s.diameter - diameter); });
    return nearest ? nearest->pitch : pitch;
}

const std::vector<ScrewThread::Size>& ScrewThread::Size::metric() {
    static const std::vector<Size> list{
        {2, 0.4, {}},  {2.5, 0.45, {}}, {3, 0.5, {}}, {4, 0.7, {}},  {5, 0.8, {}}, {6, 1, {}},    {8, 1.25, {}},
        {10, 1.5, {}}, {12, 1.75, {}},  {16, 2, {}},  {20, 2.5, {}}, {24, 3, {}},  {30, 3.5, {}},
    };
    return list;
}

// Metric is answered without touching the catalogue. The result is a copy, so callers may change
// it freely.
std::vector<ScrewThread::Size> ScrewThread::Size::sizes(Standard standard) {
    if (standard == Standard::metric) return metric();
    std::vector<Size> list;
    const auto& catalogue = entries();
    if (const auto found = catalogue.find(standard); found != catalogue.end())
        for (const Entry& e : found->second) list.push_back(e.size);
    return list;
}

// A metric hole measuring 5 gives M6, whose minor diameter 4.9175 is nearest, while a rod of 5
// gives M5. There is no limit on the distance, so a far-off diameter still gets the closest size.
ScrewThread::Size ScrewThread::Size::fitting(double diameter, bool inside, Standard standard) {
    const auto list = sizes(standard);
    const Size* best =
        bestSize(list, [&](const Size& s) { return std::abs((inside ? s.minor() : s.diameter) - diameter); });
    return best ? *best : Size{};
}

ScrewThread ScrewThread::make(std::optional<UUID> body, std::optional<int64_t> face) {
    ScrewThread thread;
    thread.body = body;
    thread.face = face;
    return thread;
}

// M6 with pitch 1 and clearance 0.2 gives 0.6134 + 0.1 = 0.7134.
double ScrewThread::depth() const { return groove(size.form(), size.pitch) + clearance / 2; }

// The gap is doubled because clearance counts on the diameter and depth() takes half of it, so the
// groove deepens by one gap. Without a fit the stored clearance stands.
ScrewThread ScrewThread::fitted(const FitSettings& settings) const {
    ScrewThread copy = *this;
    if (fit) copy.clearance = 2 * settings.gap(*fit);
    return copy;
}

// Built on the first call and shared afterwards; references and entry pointers handed out rely on
// it staying unchanged.
const std::map<Standard, std::vector<ScrewThread::Entry>>& ScrewThread::entries() {
    static const auto catalogue = buildCatalogue();
    return catalogue;
}

Json toJSON(const ScrewThread::Size& size) {
    Json json = Json::object();
    json["diameter"] = toJSON(size.diameter);
    json["pitch"] = toJSON(size.pitch);
    putOptional(json, "standard", size.standard);
    return json;
}

// The unnamed pointer carries no data; it selects the overload, as functions cannot differ by
// return type alone.
ScrewThread::Size fromJSON(const Json& json, ScrewThread::Size*) {
    return {field<double>(json, "diameter"), field<double>(json, "pitch"), optionalField<Standard>(json, "standard")};
}

Json toJSON(const ScrewThread& thread) {
    Json json = Json::object();
    putOptional(json, "body", thread.body);
    putOptional(json, "face", thread.face);
    json["size"] = toJSON(thread.size);
    json["clearance"] = toJSON(thread.clearance);
    putOptional(json, "length", thread.length);
    putOptional(json, "fit", thread.fit);
    return json;
}

ScrewThread fromJSON(const Json& json, ScrewThread*) {
    ScrewThread thread;
    thread.body = optionalField<UUID>(json, "body");
    thread.face = optionalField<int64_t>(json, "face");
    thread.size = field<ScrewThread::Size>(json, "size");
    thread.clearance = field<double>(json, "clearance");
    thread.length = optionalField<double>(json, "length");
    thread.fit = optionalField<Fit>(json, "fit");
    return thread;
}

} // namespace TolvaCore

size_t std::hash<TolvaCore::ScrewThread::Size>::operator()(const TolvaCore::ScrewThread::Size& size) const noexcept {
    // Equal sizes hash alike: -0 and 0 are equal diameters.
    size_t seed = std::hash<double>{}(size.diameter == 0 ? 0.0 : size.diameter);
    TolvaCore::hashCombine(seed, std::hash<double>{}(size.pitch == 0 ? 0.0 : size.pitch));
    // The added 1 keeps an absent standard (0) apart from a stored metric (1), as equality does.
    TolvaCore::hashCombine(seed, size.standard ? static_cast<size_t>(*size.standard) + 1 : 0);
    return seed;
}
