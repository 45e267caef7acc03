#include "kernel/core/CoresInternal.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <thread>

namespace TolvaKernel {

namespace {

// The text of a small system file, absent where it cannot be read.
std::optional<std::string> readText(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The CPUs the process may run on, 0 where the system does not say. The set is sized for the
// machine's CPU numbers, which may run past the default set's 1024.
size_t affinityCores(size_t machine) {
    const size_t cpus = std::max<size_t>(machine, CPU_SETSIZE);
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (!set) return 0;
    const size_t bytes = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(bytes, set);
    const size_t count = sched_getaffinity(0, bytes, set) == 0 ? size_t(CPU_COUNT_S(bytes, set)) : 0;
    CPU_FREE(set);
    return count;
}

// The tightest quota of the process's cgroup and those above it: each level's limit holds.
std::optional<size_t> cgroupQuota() {
    const auto membership = readText("/proc/self/cgroup");
    const auto group = membership ? unifiedCgroup(*membership) : std::nullopt;
    if (!group) return std::nullopt;
    std::optional<size_t> tightest;
    for (std::string dir = *group; !dir.empty(); dir.resize(dir.rfind('/')))
        if (const auto text = readText("/sys/fs/cgroup" + dir + "/cpu.max"))
            if (const auto cores = quotaCores(*text)) tightest = std::min(tightest.value_or(*cores), *cores);
    return tightest;
}

} // namespace

std::optional<size_t> quotaCores(std::string_view cpuMax) {
    const auto space = cpuMax.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view quotaText = cpuMax.substr(0, space);
    std::string_view periodText = cpuMax.substr(space + 1);
    while (!periodText.empty() && (periodText.back() == '\n' || periodText.back() == ' ')) periodText.remove_suffix(1);
    unsigned long long quota = 0, period = 0;
    const auto parse = [](std::string_view text, unsigned long long& value) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size();
    };
    if (!parse(quotaText, quota) || !parse(periodText, period) || quota == 0 || period == 0) return std::nullopt;
    return size_t((quota + period - 1) / period);
}

std::optional<std::string> unifiedCgroup(std::string_view procCgroup) {
    for (size_t start = 0; start < procCgroup.size();) {
        const size_t end = std::min(procCgroup.find('\n', start), procCgroup.size());
        const std::string_view line = procCgroup.substr(start, end - start);
        if (line.starts_with("0::/")) return std::string(line.substr(3));
        start = end + 1;
    }
    return std::nullopt;
}

size_t usableCores(size_t machine, size_t affinity, std::optional<size_t> quota) {
    const size_t cores = affinity > 0 ? affinity : machine;
    return std::max<size_t>(1, quota ? std::min(cores, *quota) : cores);
}

size_t systemUsableCores() {
    const size_t machine = std::thread::hardware_concurrency();
    return usableCores(machine, affinityCores(machine), cgroupQuota());
}

} // namespace TolvaKernel
