/*
 * Finds gear trains for the wanted ratios and picks the input gear they share. After validation,
 * solve asks one Search per output for the best chain found for each possible input tooth count,
 * keeps the counts that suit every output, ranks them and hands them to assemble until one is
 * accepted. The search writes a ratio as two products of tooth counts, splits each into stages and
 * pairs the gears. Results live in the search's memo and solve holds pointers to them, so entries
 * must stay in place while later searches add more. Problems are reported by throwing Failure.
 */
#include "core/gears/GearTrain.h"

#include "core/gears/GearRatio.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <tuple>

namespace TolvaCore::GearTrain {

namespace {

// The search's bounds: stages of one train, multipliers tried per stage count.
constexpr int maxStages = 4;
constexpr int maxMultipliers = 400000;
// Candidate input gears handed to the assembly.
constexpr size_t maxCandidates = 12;
// A pairing that keeps a one-to-one stage scores this much; it is refused.
constexpr int oneToOneScore = 10;
// How far above the best total a multiplier may still be tried, with the input fixed or free.
constexpr double fixedInputSlack = 1, freeInputSlack = 1.5;

using Found = Search::Found;

// Exact integer power. The largest value solve can ask for is 400 to the 4th, 2.56e10, which needs
// 64 bits.
int64_t power(int64_t base, int exponent) {
    int64_t result = 1;
    for (int i = 0; i < exponent; ++i) result *= base;
    return result;
}

// Every list of `count` factors in lo...hi, non-decreasing, whose product is `product`, in
// ascending lexicographic order.
void factorizations(int64_t product, int count, int64_t lo, int64_t hi, std::vector<int>& prefix,
                    std::vector<std::vector<int>>& out) {
    // Starting from the previous factor keeps each list in order, so a set of gears turns up once
    // and not in every permutation.
    const int64_t previous = prefix.empty() ? lo : prefix.back();
    if (count == 1) {
        if (product >= previous && product <= hi) {
            prefix.push_back(int(product));
            out.push_back(prefix);
            prefix.pop_back();
        }
        return;
    }
    // The smallest of `count` factors cannot exceed the count-th root of the product; the extra 1
    // covers a root that rounds just below a whole number. For 48 as two factors in 4...12 the
    // limit is 7, which gives 4 x 12 and 6 x 8.
    const int64_t top = std::min<int64_t>(int64_t(std::floor(std::pow(double(product), 1.0 / count))) + 1, hi);
    for (int64_t f = previous; f <= top; ++f) {
        if (product % f != 0) continue;
        prefix.push_back(int(f));
        factorizations(product / f, count - 1, lo, hi, prefix, out);
        prefix.pop_back();
    }
}

std::vector<std::vector<int>> factorizations(int64_t product, int count, int lo, int hi) {
    std::vector<std::vector<int>> out;
    std::vector<int> prefix;
    factorizations(product, count, lo, hi, prefix, out);
    return out;
}

int sum(const std::vector<int>& values) {
    int total = 0;
    for (int v : values) total += v;
    return total;
}

// Lower is better. With at most four stages the driven gears can step down three times at most, so
// a score reaches oneToOneScore only when a forbidden one-to-one stage is present.
int pairingScore(const std::vector<int>& drivers, const std::vector<int>& driven, bool oneToOneAllowed) {
    int score = 0;
    for (size_t i = 0; i < drivers.size(); ++i) {
        if (!oneToOneAllowed && drivers[i] == driven[i]) score += oneToOneScore;
        if (i > 0 && driven[i] < driven[i - 1]) score += 1;
    }
    return score;
}

// Permutes the driven gears against the drivers depth first, each distinct value tried once per
// position, swapped in and back; keeps the first permutation of the lowest score.
void pairings(std::vector<int>& driven, size_t position, const std::vector<int>& drivers, bool oneToOneAllowed,
              int& bestScore, std::vector<int>& best) {
    if (position == driven.size()) {
        const int score = pairingScore(drivers, driven, oneToOneAllowed);
        if (score < bestScore) {
            bestScore = score;
            best = driven;
        }
        return;
    }
    // One set per position, so repeated gears add no work: 20, 20, 40 has three orders to score,
    // not six.
    std::set<int> tried;
    for (size_t i = position; i < driven.size(); ++i) {
        if (!tried.insert(driven[i]).second) continue;
        std::swap(driven[position], driven[i]);
        pairings(driven, position + 1, drivers, oneToOneAllowed, bestScore, best);
        std::swap(driven[position], driven[i]);
    }
}

// Each outside mesh reverses the rotation, so an odd number of stages turns the output opposite to
// the input. An idler adds one more reversal without changing the ratio; it is needed for "same"
// with odd stages and "opposite" with even ones.
bool needsIdler(GearSystem::Direction direction, int stages) {
    return (direction == GearSystem::Direction::same) == (stages % 2 == 1);
}

std::string label(int output, const GearRatio& ratio) {
    const std::string text =
        ratio.value() < 1 ? std::to_string(ratio.den) + ":" + std::to_string(ratio.num) : "\u00D7" + ratio.text();
    return "Output " + std::to_string(output + 1) + " (" + text + ")";
}

// Why no input gear suits every output, from the first output whose own search found nothing.
Failure noInputGear(const GearSystem& system, const std::vector<GearRatio>& ratios,
                    const std::vector<const std::map<int, Found>*>& results, Search& search) {
    const auto [lo, hi] = search.range;
    const std::string range = std::to_string(lo) + "\u2013" + std::to_string(hi);
    for (size_t o = 0; o < results.size(); ++o) {
        if (!results[o]->empty()) continue;
        const std::string name = label(int(o), ratios[o]);
        // Searches again with the input free and the full number of stages, to tell apart a ratio
        // that is impossible, one that needs more layers and one ruled out by the fixed input
        // gear.
        const auto& any = search.solutions(ratios[o].num, ratios[o].den, maxStages, std::nullopt);
        if (any.empty())
            return Failure(name + " cannot be made with " + range + " teeth in " + std::to_string(maxStages) +
                           " layers. Use a wider range of teeth.");
        int fewest = maxStages;
        for (const auto& [teeth, found] : any) fewest = std::min(fewest, found.stages);
        if (fewest > system.layers)
            return Failure(name + " needs " + std::to_string(fewest) + " layers with " + range +
                           " teeth. Set Layers to " + std::to_string(fewest) + ", or use a wider range of teeth.");
        std::string list;
        int listed = 0;
        for (auto it = any.begin(); it != any.end() && listed < 4; ++it, ++listed)
            list += (listed ? ", " : "") + std::to_string(it->first);
        // Only a fixed input gets here: with a free one, a train that fits the layers would
        // already have been in the output's results.
        return Failure(name + " does not work with an input gear of " + std::to_string(system.input.teeth.value_or(0)) +
                       " teeth. Set the input's teeth to Auto, or to " + list + ".");
    }
    // Each output has a train of its own, but no input tooth count is common to all of them.
    return Failure("No one input gear suits every output. Add a layer, widen the range of teeth, or set the input's "
                   "teeth to one that all can use.");
}

void validate(const GearSystem& system) {
    // Comes first because the minimum tooth count tested at the end divides by the module. The
    // negated comparison also refuses NaN.
    if (!(system.module > 0) || !std::isfinite(system.module)) throw Failure("The module must be more than 0.");
    const auto [lo, hi] = system.teeth;
    if (lo < 4 || hi > 400 || lo > hi) throw Failure("Teeth from 4 to 400 at most.");
    if (system.layers < GearSystem::layersRange.first || system.layers > GearSystem::layersRange.second)
        throw Failure("Layers: 1 to 6.");
    if (system.input.teeth && (*system.input.teeth < lo || *system.input.teeth > hi))
        throw Failure("The input gear's teeth must be from " + std::to_string(lo) + " to " + std::to_string(hi) + ".");
    for (size_t o = 0; o < system.outputs.size(); ++o) {
        const auto& output = system.outputs[o];
        if (output.layer && (*output.layer < 1 || *output.layer > system.layers))
            throw Failure("Output " + std::to_string(o + 1) + " is set to layer " + std::to_string(*output.layer) +
                          "; there are " + std::to_string(system.layers) + " layers.");
        // A stored ratio is taken as written; one that is not two positive numbers has no train.
        if (output.ratio.num < 1 || output.ratio.den < 1)
            throw Failure("Output " + std::to_string(o + 1) + " needs a ratio of two whole numbers above 0.");
    }
    // Guarantees that solve can dereference usableTeeth.
    if (!system.usableTeeth())
        throw Failure("A " + formatLength(system.axle.rodDiameter()) + " mm pin needs gears of at least " +
                      std::to_string(system.minimumTeeth()) + " teeth at module " + formatLength(system.module) +
                      "; the range allows " + std::to_string(hi) +
                      ". Use a thinner pin, a bigger module or more teeth.");
}

} // namespace

// Whole values print without decimals and others with one: 15 gives "15", 1.75 gives "1.8".
// to_chars ignores the locale and writes no terminator, hence the end pointer below.
std::string formatLength(double value) {
    char buffer[64];
    const bool whole = value == std::floor(value);
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, whole ? 0 : 1);
    return std::string(buffer, result.ptr);
}

// Maps each input tooth count to the best chain found for it. For a multiplier u the driving teeth
// multiply to u*num and the driven teeth to u*den, so the speed ratio is exactly num/den. Both
// numbers must be at least 1 and in lowest terms; an unreduced pair would skip usable products.
const std::map<int, Found>& Search::solutions(int num, int den, int stageLimit, std::optional<int> inputTeeth) {
    // -1 stands for a free input and cannot clash with a real tooth count.
    const std::array<int, 4> key{num, den, stageLimit, inputTeeth.value_or(-1)};
    if (const auto it = memo.find(key); it != memo.end()) return it->second;

    std::map<int, Found> result;
    const int limit = std::clamp(stageLimit, 1, maxStages);
    const auto [lo, hi] = range;
    const int64_t small = std::min(num, den), big = std::max(num, den);
    const double slack = inputTeeth ? fixedInputSlack : freeInputSlack;
    std::optional<int> firstSuccess;
    for (int k = 1; k <= limit; ++k) {
        const int64_t loK = power(lo, k), hiK = power(hi, k);
        // Both products must lie between lo^k and hi^k, so the smaller term sets the first
        // multiplier, rounded up, and the larger sets the last. For 1/4 with 12 to 80 teeth and
        // one stage, u runs from 12 to 20.
        int64_t u = std::max<int64_t>(1, (loK + small - 1) / small);
        const int64_t last = hiK / big;
        int64_t step = 1;
        if (inputTeeth) {
            // A fixed input gear must divide u*num, which holds just for multiples of this step.
            // With 15 teeth and 1/4 the step is 15, so the start moves from 12 to 15 and gives 15
            // driving 60.
            step = *inputTeeth / gcd(*inputTeeth, num);
            u = (u + step - 1) / step * step;
        }
        std::optional<int> bestTotal;
        for (int tried = 0; u <= last && tried < maxMultipliers; u += step, ++tried) {
            // By the inequality of means, k factors add up to at least k times the k-th root of
            // their product, so this is a lower bound on the teeth, and it grows with u. In the
            // 1/4 example the best total is 12 + 48 = 60; with a free input the bound 5u passes 90
            // at u = 19, leaving input gears of 12 to 18.
            if (bestTotal &&
                k * (std::pow(double(u * num), 1.0 / k) + std::pow(double(u * den), 1.0 / k)) > slack * *bestTotal)
                break;
            const auto driving = factorizations(u * num, k, lo, hi);
            if (driving.empty()) continue;
            std::vector<int> driven;
            // The driven set with the fewest teeth serves every driving set of this multiplier.
            for (auto& d : factorizations(u * den, k, lo, hi))
                if (driven.empty() || sum(d) < sum(driven)) driven = d;
            if (driven.empty()) continue;
            for (const auto& w : driving) {
                const int total = sum(w) + sum(driven);
                bestTotal = bestTotal ? std::min(*bestTotal, total) : total;
                std::set<int> seen;
                for (int t : w) {
                    // Any driver can take the input's place, since reordering factors keeps the
                    // product; equal ones are tried once.
                    if (!seen.insert(t).second || (inputTeeth && t != *inputTeeth)) continue;
                    // Fewer stages beat fewer teeth, and a tie keeps the chain found earlier.
                    if (const auto it = result.find(t);
                        it != result.end() && (it->second.stages < k || it->second.teeth <= total))
                        continue;
                    std::vector<int> drivers{t};
                    std::vector<int> rest = w;
                    rest.erase(std::find(rest.begin(), rest.end(), t));
                    drivers.insert(drivers.end(), rest.begin(), rest.end());
                    // pairings reorders its argument, so it gets a copy and the driven set stays
                    // intact for the next driver.
                    std::vector<int> order = driven, best;
                    int bestScore = std::numeric_limits<int>::max();
                    // One-to-one stages are allowed only for a 1:1 ratio, which a single stage
                    // could not make otherwise.
                    pairings(order, 0, drivers, num == den, bestScore, best);
                    if (bestScore >= oneToOneScore) continue;
                    Chain chain;
                    for (size_t i = 0; i < drivers.size(); ++i) chain.emplace_back(drivers[i], best[i]);
                    result[t] = Found{k, total, chain};
                }
            }
        }
        // The search goes one stage count past the first that works, which can add input gears the
        // shorter trains cannot use.
        if (!result.empty() && !firstSuccess) firstSuccess = k;
        if (firstSuccess && k > *firstSuccess) break;
    }
    // Empty results are stored too, so a ratio that fails is not searched twice.
    return memo[key] = std::move(result);
}

GearLayout solve(const GearSystem& given) {
    validate(given);
    GearSystem system = given;
    system.teeth = *given.usableTeeth();
    Search search{system.teeth, {}};

    std::vector<GearRatio> ratios;
    std::vector<const std::map<int, Found>*> results;
    const int stageLimit = std::min(system.layers, maxStages);
    for (const auto& output : system.outputs) {
        ratios.push_back(GearRatio::make(output.ratio.num, output.ratio.den));
        results.push_back(&search.solutions(ratios.back().num, ratios.back().den, stageLimit, system.input.teeth));
    }

    std::vector<int> candidates;
    if (system.input.teeth)
        candidates.push_back(*system.input.teeth);
    else
        for (int t = system.teeth.first; t <= system.teeth.second; ++t) candidates.push_back(t);
    // Every candidate left has an entry in each result, so the at() calls below cannot throw. With
    // no outputs, nothing is removed.
    std::erase_if(candidates, [&](int t) {
        return std::any_of(results.begin(), results.end(), [&](const auto* r) { return !r->contains(t); });
    });
    if (candidates.empty()) throw noInputGear(system, ratios, results, search);

    const int smallest = system.teeth.first;
    // Compared in order: gears, teeth, largest gear, input teeth. found.teeth includes the input
    // gear, so t is taken off for each output and counted once: 12 driving two 48s makes 108. An
    // idler is estimated at the smallest usable gear. The gear count includes the input once per
    // output, which adds the same amount to every candidate.
    const auto score = [&](int t) {
        int gears = 0, teeth = t, largest = t;
        for (size_t o = 0; o < results.size(); ++o) {
            const Found& found = results[o]->at(t);
            const bool idler = needsIdler(system.outputs[o].direction, found.stages);
            gears += 2 * found.stages + (idler ? 1 : 0);
            teeth += found.teeth - t + (idler ? smallest : 0);
            for (const auto& [driver, driven] : found.chain) largest = std::max({largest, driver, driven});
        }
        return std::tuple{gears, teeth, largest, t};
    };
    std::stable_sort(candidates.begin(), candidates.end(), [&](int a, int b) { return score(a) < score(b); });

    std::optional<Failure> first;
    for (size_t i = 0; i < std::min(candidates.size(), maxCandidates); ++i) {
        std::vector<Chain> chains;
        for (const auto* r : results) chains.push_back(r->at(candidates[i]).chain);
        try {
            return assemble(system, candidates[i], chains);
        } catch (const Failure& failure) {
            // The reason reported is that of the best-ranked candidate.
            if (!first) first = failure;
        }
    }
    // There is at least one candidate, so reaching this line means a failure was stored.
    throw *first;
}

} // namespace TolvaCore::GearTrain
