#pragma once
// The editor's host for tests: a loop on a virtual clock that the test runs by hand, settings in
// memory, a regeneration backend whose jobs wait for the test, and a print analyzer likewise.
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "app/editor/Editor.h"
#include "core/regen/Regenerator.h"

namespace Quarvel::Fixtures {

using namespace std::chrono_literals;

class ManualLoop final : public HostLoop {
public:
    void post(std::function<void()> work) override {
        {
            std::lock_guard lock(mutex_);
            posted_.push_back(std::move(work));
        }
        arrived_.notify_all();
    }
    TimerId startTimer(Duration delay, std::function<void()> fire) override {
        timers_[++lastTimer_] = {now_ + delay, std::move(fire)};
        return lastTimer_;
    }
    void cancelTimer(TimerId timer) override { timers_.erase(timer); }
    Duration now() const override { return now_; }

    /// Runs posted work until none is left.
    void runPosted() {
        for (;;) {
            std::function<void()> work;
            {
                std::lock_guard lock(mutex_);
                if (posted_.empty()) return;
                work = std::move(posted_.front());
                posted_.pop_front();
            }
            work();
        }
    }
    /// Waits up to `limit` of real time for work posted from another thread; false when none came.
    bool waitForPosted(std::chrono::seconds limit) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, limit, [&] { return !posted_.empty(); });
    }
    /// Moves the clock on by `step`, firing the timers that fall due in time order.
    void advance(Duration step) {
        const Duration end = now_ + step;
        runPosted();
        for (;;) {
            auto next = timers_.end();
            for (auto it = timers_.begin(); it != timers_.end(); ++it)
                if (it->second.due <= end && (next == timers_.end() || it->second.due < next->second.due)) next = it;
            if (next == timers_.end()) break;
            now_ = std::max(now_, next->second.due);
            auto fire = std::move(next->second.fire);
            timers_.erase(next);
            fire();
            runPosted();
        }
        now_ = end;
    }
    size_t timerCount() const { return timers_.size(); }

private:
    struct Timer {
        Duration due;
        std::function<void()> fire;
    };
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> posted_;
    std::map<TimerId, Timer> timers_;
    TimerId lastTimer_ = 0;
    Duration now_{};
};

class MemorySettings final : public Settings {
public:
    std::optional<Value> value(std::string_view key) const override {
        const auto it = values.find(std::string(key));
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    void set(std::string_view key, Value value) override {
        values[std::string(key)] = std::move(value);
        ++writes;
    }
    std::map<std::string, Value> values;
    int writes = 0;
};

/// Jobs wait until the test releases them; evaluations go to a real regenerator and are counted.
class GatedBackend final : public RegenBackend {
public:
    void run(std::function<void()> job) override { jobs_.push_back(std::move(job)); }
    TolvaCore::RegenResult evaluate(const TolvaCore::Project& project) override {
        ++evaluations;
        evaluated.push_back(project);
        if (const auto* stop = TolvaKernel::currentCancellation(); stop && stop->cancelled()) ++stoppedBeforeEvaluating;
        if (failNext) {
            failNext = false;
            throw std::runtime_error("The backend broke.");
        }
        return regenerator_.evaluate(project);
    }
    size_t waiting() const { return jobs_.size(); }
    /// Runs the oldest waiting job here, as the worker thread would.
    void release() {
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        job();
    }

    int evaluations = 0;
    /// Evaluations asked for by a run already stopped: they build nothing.
    int stoppedBeforeEvaluating = 0;
    std::vector<TolvaCore::Project> evaluated;
    bool failNext = false;

private:
    std::deque<std::function<void()>> jobs_;
    TolvaCore::Regenerator regenerator_;
};

class GatedAnalyzer final : public PrintAnalyzer {
public:
    void run(std::function<void()> job) override { jobs_.push_back(std::move(job)); }
    TolvaCore::PrintReport analyze(const std::vector<TolvaCore::PrintCheck::CheckedBody>& bodies,
                                   const std::map<TolvaCore::UUID, TolvaKernel::ShapeRef>& shapes,
                                   const TolvaCore::PrintSettings& settings, int maxSamples) override {
        ++analyses;
        if (failNext) {
            failNext = false;
            throw std::runtime_error("The analyzer broke.");
        }
        return TolvaCore::PrintCheck::analyze(bodies, shapes, settings, maxSamples);
    }
    size_t waiting() const { return jobs_.size(); }
    void release() {
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        job();
    }
    int analyses = 0;
    bool failNext = false;

private:
    std::deque<std::function<void()>> jobs_;
};

/// Records what the editor asks of the commands; readiness is set by the test.
class FakeCommands final : public CommandLayer {
public:
    bool isReady(const Editor&, const Command&) const override { return ready; }
    bool previewsDraft(const Editor&, const Command& command) const override {
        return ready || ((command.kind == Command::Kind::function || command.kind == Command::Kind::map) &&
                         command.draft.has_value());
    }
    void commit(Editor&) override { ++commits; }
    void cancel(Editor&) override { ++cancels; }
    void click(Editor&, TolvaKernel::Vec2, bool) override { ++clicks; }
    std::optional<Pick> pick(const Editor&, TolvaKernel::Vec2) const override { return commandPick; }
    /// Answers every region query with `region`, and keeps the sketches it was asked about.
    std::optional<RegionHit> curve(const Editor&, const std::optional<std::vector<UUID>>& sketches,
                                   TolvaKernel::Vec2) const override {
        regionSketches = sketches;
        return region;
    }
    void beginMapImport(Editor&, const std::vector<uint8_t>&, const std::string&) override { ++mapImports; }
    void loadMapRaster(Editor&, bool svg, const std::string&, const std::string&,
                       const std::vector<uint8_t>&) override {
        ++mapImports;
        lastMapWasSVG = svg;
    }
    void rebuildLibraryPreview(Editor&) override { ++libraryPreviews; }

    bool ready = false;
    std::optional<Pick> commandPick;
    std::optional<RegionHit> region;
    mutable std::optional<std::vector<UUID>> regionSketches;
    bool lastMapWasSVG = false;
    int commits = 0, cancels = 0, clicks = 0, mapImports = 0, libraryPreviews = 0;
};

/// One editor with its fake host.
struct Harness {
    ManualLoop loop;
    MemorySettings settings;
    GatedBackend regen;
    GatedAnalyzer print;
    FakeCommands commands;
    /// A real thread: library builds post their results to `loop`.
    WorkerThread libraryBuilds;

    std::shared_ptr<Editor> make(TolvaCore::Project project = {}) {
        return Editor::make(std::move(project), EditorHost{loop, settings, regen, print, commands, libraryBuilds});
    }
    /// Lets every waiting regeneration job run and applies its results.
    void finishRegeneration() {
        while (regen.waiting() > 0) {
            regen.release();
            loop.runPosted();
        }
    }
};

/// A rectangle from (-10, -5) to (10, 5) on xy, extruded 10 mm into one body.
struct ExtrudedRectangle {
    TolvaCore::Project project;
    UUID sketch;
    UUID extrude;

    static ExtrudedRectangle make() {
        ExtrudedRectangle r;
        r.sketch = r.project.append(TolvaCore::Sketch{TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xy),
                                                      TolvaCore::Sketch::rectangle({-10, -5}, {10, 5})});
        r.extrude = r.project.append(TolvaCore::Extrude{r.sketch, {{0, 0}}, {}, 10, false});
        return r;
    }
};

/// Counts the announcements of one observed field.
template <class Field>
int* countAnnouncements(Field& field) {
    auto count = std::make_shared<int>(0);
    field.subscribe([count] { ++*count; });
    return count.get(); // kept alive by the subscriber, which lives as long as the field
}

} // namespace Quarvel::Fixtures
