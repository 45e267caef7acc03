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
    const std::string text = StepWriter::write(bodies);
    checkCancelled(); // before the file is touched
    writeFileAtomically(path, text, "The STEP file could not be written: ");
}

} // namespace TolvaKernel::Kernel
