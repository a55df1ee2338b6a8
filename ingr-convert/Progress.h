// Messages and progress on standard error, shared by the threads of a batch. On a terminal
// a one-line bar (files done of total, and the file being read) is kept at the bottom and
// messages are printed above it; elsewhere only the messages appear.
#ifndef INGR_CONVERT_PROGRESS_H
#define INGR_CONVERT_PROGRESS_H

#include <cstddef>
#include <mutex>
#include <string>

namespace ingrconvert {

class Progress {
public:
    Progress(std::size_t total, bool drawBar);
    void Started(const std::string& file);
    void Finished();
    // One line, printed whole even when several threads report at once.
    void Message(const std::string& line);
    // Removes the bar; further messages print as plain lines.
    void Close();

private:
    void DrawLocked();
    void ClearLocked();

    std::mutex mutex_;
    std::size_t total_;
    std::size_t done_ = 0;
    std::string current_;
    bool drawBar_;
    bool barShown_ = false;
};

}  // namespace ingrconvert

#endif
