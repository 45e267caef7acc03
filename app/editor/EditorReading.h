#pragma once
// Outside files read away from the main thread, under a cancellation, their outcome handed back.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/Editor.h"

namespace Quarvel {

/// What a reading hands back to the main thread: what was read, or the reader's sentence (empty
/// when it threw none).
template <class Result>
struct ReadOutcome {
    std::optional<Result> result;
    std::optional<std::string> failure;
};

/// Runs `read` away from the main thread under `stop` and hands its outcome to `done` on the main
/// thread; once `stop` is cancelled the reading ends and `done` is not called. `read` reads
/// outside bytes only, never the editor.
template <class Result>
void readAway(const EditorHost& host, std::function<Result()> read,
              std::shared_ptr<const TolvaKernel::Cancellation> stop, std::function<void(ReadOutcome<Result>)> done) {
    HostLoop& loop = host.loop;
    // Beside the export's files, on the thread that makes them.
    host.print.run([&loop, read = std::move(read), stop = std::move(stop), done = std::move(done)] {
        ReadOutcome<Result> outcome;
        try {
            const TolvaKernel::CancellationScope scope(stop.get());
            outcome.result = read();
        } catch (const TolvaKernel::Cancelled&) {
            return;
        } catch (const std::exception& e) {
            outcome.failure = e.what();
        } catch (...) {
            outcome.failure = std::string();
        }
        // Shared, so that handing the work to the loop never copies what was read.
        loop.post(
            [done, outcome = std::make_shared<ReadOutcome<Result>>(std::move(outcome))] { done(std::move(*outcome)); });
    });
}

// Readers for readAway: each reads a file's bytes on any thread, under the thread's cancellation,
// and returns what puts the file into the editor, to be called on the main thread; a file that
// cannot be used throws its sentence before anything changes.

/// A map file, as Editor::importMap takes it.
std::function<void()> readMap(Editor& editor, const std::string& fileName, const std::vector<uint8_t>& data);
/// A mesh or STEP file (by its extension, any case), as Editor::importMesh takes it.
std::function<void()> readMesh(Editor& editor, const std::vector<uint8_t>& data, const std::string& baseName,
                               const std::string& extension);

} // namespace Quarvel
