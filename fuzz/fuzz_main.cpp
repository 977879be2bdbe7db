// The entry point of one fuzzer: KMT3_FUZZ_TARGET names its function.

#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return kmt3::fuzz::KMT3_FUZZ_TARGET(data, size);
}
