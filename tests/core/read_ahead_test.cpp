// Bytes read ahead on a thread of their own come as the source gives them,
// its failure where its bytes end, and dropping the reading early stops it.

#include "core/platform/read_ahead.h"
#include "core/platform/failure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <random>
#include <string>

using namespace kmt3;

namespace {

// A source giving `bytes` in pieces of irregular size (its own random
// sizes: it runs on the other thread), then throwing when `failure` is
// set, else ending.
ReadAhead::Source pieces(const std::string& bytes, unsigned seed, const char* failure = nullptr) {
    return [rest = std::string_view(bytes), random = std::mt19937(seed),
            failure](char* buffer, std::size_t size) mutable -> std::size_t {
        if (rest.empty() && failure != nullptr) throw Failure(FailureKind::Exchange, failure);
        const std::size_t n = std::min({size, rest.size(), std::size_t{random() % 70000 + 1}});
        std::copy_n(rest.data(), n, buffer);
        rest.remove_prefix(n);
        return n;
    };
}

std::string readAll(ReadAhead& ahead, std::mt19937& random) {
    std::string out;
    std::string buffer(100000, '\0');
    while (const std::size_t n = ahead.read(buffer.data(), random() % buffer.size() + 1)) out.append(buffer, 0, n);
    return out;
}

}  // namespace

TEST(ReadAhead, BytesComeAsTheSourceGivesThemAndItsFailureWhereTheyEnd) {
    std::mt19937 random(7);
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{262144}, std::size_t{3000001}}) {
        std::string bytes(size, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        {
            ReadAhead ahead(pieces(bytes, static_cast<unsigned>(size)));
            EXPECT_EQ(readAll(ahead, random), bytes) << size;
            std::array<char, 8> more{};
            EXPECT_EQ(ahead.read(more.data(), more.size()), 0u);
        }
        ReadAhead failing(pieces(bytes, static_cast<unsigned>(size) + 1, "Неверный пароль архива."));
        std::string got;
        std::string buffer(4096, '\0');
        EXPECT_THAT(
            [&] {
                while (const std::size_t n = failing.read(buffer.data(), buffer.size())) got.append(buffer, 0, n);
            },
            ::testing::ThrowsMessage<Failure>(::testing::StrEq("Неверный пароль архива.")));
        EXPECT_EQ(got, bytes) << size;
    }
}

TEST(ReadAhead, DroppedBeforeTheEndItStopsReading) {
    std::atomic<int> calls = 0;
    {
        ReadAhead endless([&](char* buffer, std::size_t size) {
            ++calls;
            std::fill_n(buffer, size, 'x');
            return size;
        });
        std::array<char, 10> some{};
        EXPECT_EQ(endless.read(some.data(), some.size()), some.size());
    }
    const int after = calls;
    EXPECT_GE(after, 1);
    EXPECT_LE(after, 4);  // the buffers it reads ahead, no more
}
