/*
 * A thread started by the constructor fills a ring of three buffers from the source while read()
 * copies out of the oldest filled one. filled_, guarded by mutex_ and signalled through changed_,
 * is the only count both sides change. The destructor sets stop_ and joins the thread.
 */
#include "core/platform/read_ahead.h"

#include <algorithm>
#include <cstring>

namespace kmt3 {

namespace {

// Three buffers of a quarter of a megabyte: one the caller takes from, two
// read meanwhile.
constexpr std::size_t kBuffers = 3;
constexpr std::size_t kBufferBytes = 256 * 1024;

}  // namespace

ReadAhead::ReadAhead(Source source) : source_(std::move(source)), ring_(kBuffers) {
    for (Buffer& b : ring_) b.bytes.resize(kBufferBytes);
    thread_ = std::thread([this] { run(); });
}

ReadAhead::~ReadAhead() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void ReadAhead::run() {
    std::size_t write = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // With every buffer filled, the thread idles here until read() hands one back.
            changed_.wait(lock, [&] { return stop_ || filled_ < ring_.size(); });
            if (stop_) return;
        }
        // The buffer at `write` is the caller's no more until it is filled.
        Buffer& b = ring_[write];
        b.error = nullptr;
        try {
            b.size = source_(b.bytes.data(), b.bytes.size());
        } catch (...) {
            b.size = 0;
            b.error = std::current_exception();
        }
        // An empty read or a thrown exception is still counted as filled, so read() meets it in
        // order, and then the thread ends.
        const bool last = b.size == 0;
        {
            const std::lock_guard lock(mutex_);
            ++filled_;
        }
        changed_.notify_all();
        if (last) return;
        write = (write + 1) % ring_.size();
    }
}

std::size_t ReadAhead::read(char* buffer, std::size_t size) {
    if (done_ || size == 0) return 0;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return filled_ > 0; });
    lock.unlock();
    // Reading without the lock is possible because the thread only writes the buffer after the
    // filled ones, never ring_[next_] while filled_ > 0.
    Buffer& b = ring_[next_];
    if (b.error) {
        done_ = true;
        std::rethrow_exception(b.error);
    }
    // The end buffer is never given back, so every later call returns 0 through done_.
    if (b.size == 0) {
        done_ = true;
        return 0;
    }
    const std::size_t n = std::min(size, b.size - taken_);
    std::memcpy(buffer, b.bytes.data() + taken_, n);
    taken_ += n;
    if (taken_ == b.size) {
        taken_ = 0;
        next_ = (next_ + 1) % ring_.size();
        lock.lock();
        --filled_;
        lock.unlock();
        changed_.notify_all();
    }
    return n;
}

}  // namespace kmt3
