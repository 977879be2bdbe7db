#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kmt3 {

// A source of bytes read ahead on a thread of its own: while the caller
// parses what it has, the next buffers are being read (an archive's entry
// decrypted and inflated), so a long reading takes the longer of the two
// instead of their sum. What the source throws is thrown by read() where
// the bytes before it end. Dropping it stops the reading and waits for the
// source's call under way.
class ReadAhead {
public:
    using Source = std::function<std::size_t(char*, std::size_t)>;

    explicit ReadAhead(Source source);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Fills `buffer` with up to `size` bytes; 0 at the end.
    std::size_t read(char* buffer, std::size_t size);

private:
    struct Buffer {
        std::vector<char> bytes;
        std::size_t size = 0;  // the bytes read into it; 0 at the end of the source
        std::exception_ptr error;
    };
    void run();

    Source source_;
    std::vector<Buffer> ring_;
    std::size_t filled_ = 0;  // buffers read and not yet taken
    std::size_t next_ = 0;    // the buffer the caller takes from
    std::size_t taken_ = 0;   // bytes of it taken
    bool stop_ = false;
    bool done_ = false;  // the caller has met the end or an error
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};

}  // namespace kmt3
