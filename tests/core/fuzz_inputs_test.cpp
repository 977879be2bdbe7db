// Every input the fuzzers were seeded with or ever crashed on
// (tests/fixtures/fuzz/<target>/), run through its target again.

#include "fuzz_targets.h"
#include "fixtures/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kmt3;

// Each fuzz target has its own folder of stored inputs under the fixtures directory.
TEST(FuzzInputs, EveryStoredInputRunsThroughItsTarget) {
    const std::filesystem::path root = std::filesystem::path(KMT3_FIXTURES_DIR) / "fuzz";
    for (const auto& target : fuzz::kTargets) {
        const auto dir = root / std::string(target.name);
        ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
        int inputs = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            // Anything that is not a regular file, such as a subfolder, is skipped and not
            // counted.
            if (!entry.is_regular_file()) continue;
            const std::string bytes = test::readText(entry.path());
            SCOPED_TRACE(entry.path().string());
            // The bytes are passed as raw unsigned data; an exception fails this input, and the
            // loop still goes on to the rest.
            EXPECT_NO_THROW(target.run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
            ++inputs;
        }
        // A target whose folder holds no inputs fails.
        EXPECT_GT(inputs, 0) << target.name;
    }
}
