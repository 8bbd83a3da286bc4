// Feeds arbitrary bytes to `plmpack dump` and `verify` as the command line
// runs them: inspection, the checks of verify (the signature among them)
// and the description must fail cleanly or succeed, never read out of bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "plmpack/plmpack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file(data, data + size);
    std::string error;
    plmpack::Inspection inspection;
    if (!plmpack::inspectExecutable(file, inspection, error)) return 0;
    plmpack::SignatureCheck signature;
    (void)plmpack::verifyInspection(file, inspection, error, &signature);
    (void)plmpack::describeExecutable(inspection);
    return 0;
}
