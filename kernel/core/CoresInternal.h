#pragma once
// How many cores the process may really use: the machine's count overstates it where the process
// is pinned to some of them (taskset, a container's cpuset) or given a CPU quota (a cgroup's
// cpu.max), and threads beyond it only queue for the same cores.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace TolvaKernel {

/// The whole cores a cgroup v2 "cpu.max" text allows ("150000 100000" is 1.5, rounded up to 2),
/// absent for "max" (no quota) or text that is not a quota.
std::optional<size_t> quotaCores(std::string_view cpuMax);

/// The process's cgroup v2 path from the text of /proc/self/cgroup (its "0::/path" line), absent
/// where the process has none (cgroup v1 only).
std::optional<std::string> unifiedCgroup(std::string_view procCgroup);

/// The cores the process may use: those it may run on, or fewer where a quota allows fewer; at
/// least 1. `affinity` 0 means not known, in which case `machine` counts.
size_t usableCores(size_t machine, size_t affinity, std::optional<size_t> quota);

/// usableCores for this process, read from the system.
size_t systemUsableCores();

} // namespace TolvaKernel
