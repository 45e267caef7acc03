// The kernel interface's STEP export: the bodies written by the STEP writer, the file replaced
// whole or not at all.
#include "kernel/core/FileWriteInternal.h"
#include "kernel/core/Kernel.h"
#include "kernel/core/Parallel.h"
#include "kernel/step/StepWriter.h"

namespace TolvaKernel::Kernel {

void exportSTEP(const std::vector<ExportItem>& items, const std::filesystem::path& path) {
    std::vector<StepWriter::Item> bodies;
    bodies.reserve(items.size());
    for (const ExportItem& item : items) bodies.push_back({item.shape->body(), item.name, item.color});
    // Written as it is made: a facet file is a hundred megabytes of text, never held whole. The
    // target is replaced only once the whole text is written and no cancellation came.
    AtomicFile file(path, "The STEP file could not be written: ");
    StepWriter::write(bodies, [&](std::string_view piece) { file.write(piece); });
    checkCancelled();
    file.commit();
}

} // namespace TolvaKernel::Kernel
