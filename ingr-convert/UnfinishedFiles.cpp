/*
 * Two process-wide lists, one of files and one of folders, share a single mutex. Adding and
 * forgetting do not lock, so the caller keeps the result of Hold() alive around them; the final
 * removal locks for itself and would deadlock in a thread that already holds it.
 */
#include "UnfinishedFiles.h"

#include <algorithm>
#include <vector>

namespace ingrconvert {

namespace {

std::mutex& RecordLock() {
    static std::mutex lock;
    return lock;
}

std::vector<std::filesystem::path>& Record() {
    static std::vector<std::filesystem::path> paths;
    return paths;
}

std::vector<std::filesystem::path>& Folders() {
    static std::vector<std::filesystem::path> paths;
    return paths;
}

}  // namespace

std::unique_lock<std::mutex> UnfinishedFiles::Hold() {
    return std::unique_lock<std::mutex>(RecordLock());
}

void UnfinishedFiles::Add(const std::filesystem::path& path) {
    Record().push_back(path);
}

void UnfinishedFiles::Forget(const std::filesystem::path& path) noexcept {
    std::vector<std::filesystem::path>& paths = Record();
    const auto found = std::find(paths.begin(), paths.end(), path);
    // A path that was never recorded changes nothing; of duplicates, one entry goes.
    if (found != paths.end()) paths.erase(found);
}

void UnfinishedFiles::AddFolder(const std::filesystem::path& path) {
    Folders().push_back(path);
}

std::size_t UnfinishedFiles::RemoveAllAndHold() noexcept {
    // Never unlocked: the run ends with this call's caller.
    RecordLock().lock();
    std::size_t removed = 0;
    for (const std::filesystem::path& path : Record()) {
        std::error_code ignored;
        // The error_code overload reports failure without throwing, and a file already gone yields
        // false, so it is not counted.
        removed += std::filesystem::remove(path, ignored) ? 1u : 0u;
    }
    // Made parents first, so the deepest goes first; remove() leaves a folder with files.
    const std::vector<std::filesystem::path>& folders = Folders();
    // With out recorded before out/a, out/a is removed first, which can leave out empty for its
    // turn.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        std::error_code ignored;
        std::filesystem::remove(*folder, ignored);
    }
    return removed;
}

}  // namespace ingrconvert
