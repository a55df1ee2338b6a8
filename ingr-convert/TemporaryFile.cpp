#include "TemporaryFile.h"

#include <atomic>
#include <random>

#include "PathText.h"
#include "UnfinishedFiles.h"

namespace ingrconvert {

namespace {

// Names taken by files of other runs, or left behind by a crash, are stepped over; after
// this many the folder is taken to be unwritable for some other reason.
constexpr int nameAttempts = 100;

}  // namespace

std::string TemporaryFile::RandomName() {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<std::uint64_t> calls{0};
    // One generator per thread, seeded apart, so that parallel conversions need no lock.
    thread_local std::mt19937_64 generator(std::random_device{}() ^
                                           (calls.fetch_add(1) * 0x9E3779B97F4A7C15u));
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string name = ".ingr-";
    for (int i = 0; i < 6; ++i) name += letters[pick(generator)];
    name += ".tmp";
    return name;
}

std::unique_ptr<TemporaryFile> TemporaryFile::CreateIn(const std::filesystem::path& folder,
                                                       std::string& error) {
    std::unique_ptr<TemporaryFile> file(new TemporaryFile);
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        const std::filesystem::path path = folder / PathFromUtf8(RandomName());
        bool exists = false;
        std::unique_lock<std::mutex> hold = UnfinishedFiles::Hold();
        if (file->CreateNew(path, exists, error)) {
            file->path_ = path;
            try {
                UnfinishedFiles::Add(path);
            } catch (...) {
                hold.unlock();
                error = "out of memory";
                return nullptr;  // the file's destructor removes it
            }
            return file;
        }
        if (!exists) return nullptr;
    }
    return nullptr;  // `error` says that the last name was taken
}

TemporaryFile::~TemporaryFile() {
    CloseAndRemove();
}

bool TemporaryFile::PutInPlace(const std::filesystem::path& target, std::string& error) {
    if (!FlushAndClose(error)) {
        CloseAndRemove();
        return false;
    }
    std::unique_lock<std::mutex> hold = UnfinishedFiles::Hold();
    if (!RenameTo(target, error)) {
        hold.unlock();
        CloseAndRemove();
        return false;
    }
    UnfinishedFiles::Forget(path_);
    path_.clear();
    return true;
}

}  // namespace ingrconvert
