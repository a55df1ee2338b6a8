// The temporary files of the run that are not yet in place, and the output folders it made,
// so that an interrupted run (Ctrl+C, a kill, a closed terminal) removes every such file,
// and every such folder left empty, before it ends. A file is made and recorded, or renamed
// into place and forgotten, while the record's lock is held, so an interruption sees each
// file either recorded or not there under its temporary name.
#ifndef INGR_CONVERT_UNFINISHED_FILES_H
#define INGR_CONVERT_UNFINISHED_FILES_H

#include <filesystem>
#include <mutex>

namespace ingrconvert {

class UnfinishedFiles {
public:
    // Held while a temporary file is made and recorded, or renamed and forgotten.
    static std::unique_lock<std::mutex> Hold();
    // With Hold() held. Add may throw (memory); the caller then removes the file itself.
    static void Add(const std::filesystem::path& path);
    static void Forget(const std::filesystem::path& path) noexcept;
    // With Hold() held: a folder the run made (the -o folder and the parents it lacked),
    // removed on an interruption if it is still empty. May throw (memory).
    static void AddFolder(const std::filesystem::path& path);
    // For the interruption: removes every recorded file, then the recorded folders that
    // are empty, and keeps the lock, so that nothing is made or put in place after it.
    // Returns how many files it removed.
    static std::size_t RemoveAllAndHold() noexcept;
};

// Set up by each system's entry point before the run starts (platform/Interruption*.cpp):
// SIGINT, SIGTERM and SIGHUP on POSIX systems, Ctrl+C, Ctrl+Break and the console's close
// on Windows, each removes the unfinished files and ends the run as that signal does.
void HandleInterruptions();

}  // namespace ingrconvert

#endif
