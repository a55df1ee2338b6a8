// A stream over bytes in memory that notes every thread that reads it or a stream of its
// OpenAnother: how tests see that a read ran on worker threads, each reading its own tiles.
// Each read of the source waits a little, so that the calling thread cannot take every
// tile before the workers it woke take theirs.
#ifndef QZ_TESTS_THREAD_NOTING_STREAM_H
#define QZ_TESTS_THREAD_NOTING_STREAM_H

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "IngrFileBuilder.h"
#include "core/platform/ByteStream.h"

namespace qztest {

class ThreadNotingStream final : public qz::ByteStream {
public:
    // `data` must outlive the stream and those of OpenAnother.
    explicit ThreadNotingStream(const Bytes& data)
        : ThreadNotingStream(data, std::make_shared<Threads>()) {}
    std::unique_ptr<qz::ByteStream> OpenAnother() const override {
        return std::unique_ptr<qz::ByteStream>(new ThreadNotingStream(data_, threads_));
    }
    int ThreadsSeen() const {
        const std::lock_guard<std::mutex> lock(threads_->mutex);
        return static_cast<int>(threads_->seen.size());
    }

protected:
    std::size_t ReadFromSource(std::uint8_t* destination, std::size_t count) override {
        {
            const std::lock_guard<std::mutex> lock(threads_->mutex);
            threads_->seen.insert(std::this_thread::get_id());
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        const std::size_t take =
            position_ < data_.size() ? std::min(count, data_.size() - position_) : 0;
        std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(position_), take, destination);
        position_ += take;
        return take;
    }
    bool SeekSource(std::uint64_t offset) override {
        position_ = static_cast<std::size_t>(std::min<std::uint64_t>(offset, data_.size()));
        return true;
    }
    std::uint64_t SizeOfSource() const override { return data_.size(); }

private:
    struct Threads {
        std::mutex mutex;
        std::set<std::thread::id> seen;
    };
    ThreadNotingStream(const Bytes& data, std::shared_ptr<Threads> threads)
        : ByteStream(buffer_, sizeof buffer_), data_(data), threads_(std::move(threads)) {}

    std::uint8_t buffer_[bufferSize];
    const Bytes& data_;
    std::shared_ptr<Threads> threads_;
    std::size_t position_ = 0;
};

}  // namespace qztest

#endif
