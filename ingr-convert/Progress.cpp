/*
 * Keeps one stderr line up to date under a mutex. The public calls take the lock and the helpers
 * ending in Locked expect it held, as std::mutex cannot be locked again by its owner. barShown_
 * tells whether there is a bar to wipe.
 */
#include "Progress.h"

#include <cstdio>

namespace ingrconvert {

namespace {
constexpr std::size_t barWidth = 24;
constexpr std::size_t nameWidth = 40;
}  // namespace

Progress::Progress(std::size_t total, bool drawBar) : total_(total), drawBar_(drawBar) {}

void Progress::Started(const std::string& file) {
    std::lock_guard lock(mutex_);
    current_ = file;
    DrawLocked();
}

void Progress::Finished() {
    std::lock_guard lock(mutex_);
    ++done_;
    DrawLocked();
}

void Progress::Message(const std::string& line) {
    std::lock_guard lock(mutex_);
    ClearLocked();
    std::fprintf(stderr, "%s\n", line.c_str());
    DrawLocked();
}

void Progress::Close() {
    std::lock_guard lock(mutex_);
    ClearLocked();
    // Makes every later DrawLocked return at once.
    drawBar_ = false;
}

void Progress::DrawLocked() {
    if (!drawBar_ || total_ == 0) return;
    // Rounded down: 5 of 10 files give 5 * 24 / 10 = 12 marks, and the zero test above protects
    // this division.
    const std::size_t filled = done_ * barWidth / total_;
    std::string bar(filled, '#');
    bar.resize(barWidth, '-');
    // Long names are shown by their end, which tells files apart best.
    std::string name = current_;
    if (name.size() > nameWidth) name = "..." + name.substr(name.size() - (nameWidth - 3));
    std::fprintf(stderr, "\r\x1b[K[%s] %zu/%zu %s", bar.c_str(), done_, total_, name.c_str());
    std::fflush(stderr);
    barShown_ = true;
}

void Progress::ClearLocked() {
    if (!barShown_) return;
    std::fprintf(stderr, "\r\x1b[K");
    std::fflush(stderr);
    barShown_ = false;
}

}  // namespace ingrconvert
