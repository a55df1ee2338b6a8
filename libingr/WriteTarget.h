// Where a writer's bytes go: a new file that is put in place when complete (OutputFile), or
// the caller's callbacks. Both take bytes at a position that moves on, a seek back for the
// parts written last (a tiled file's directory), and one commit at the end.
#ifndef INGR_LIBRARY_WRITE_TARGET_H
#define INGR_LIBRARY_WRITE_TARGET_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ingr/ingr.h"
#include "core/platform/OutputFile.h"

namespace qz::library {

class WriteTarget {
public:
    virtual ~WriteTarget() = default;
    virtual bool Write(const void* data, std::size_t size) = 0;
    virtual bool CanSeek() const = 0;
    virtual bool Seek(std::uint64_t offset) = 0;
    virtual bool Commit() = 0;
    // Why the last call failed (valid while the target lives).
    virtual const char* Error() const = 0;
};

class FileTarget final : public WriteTarget {
public:
    // The file's names from `budget`'s allocator.
    explicit FileTarget(WorkingMemoryBudget* budget) : file_(budget) {}
    template <class PathChar>
    bool Create(const PathChar* path) {
        return file_.Create(path);
    }
    bool Write(const void* data, std::size_t size) override { return file_.Write(data, size); }
    bool CanSeek() const override { return true; }
    bool Seek(std::uint64_t offset) override { return file_.Seek(offset); }
    bool Commit() override { return file_.Commit(); }
    const char* Error() const override { return file_.Error(); }

private:
    OutputFile file_;
};

class CallbackTarget final : public WriteTarget {
public:
    explicit CallbackTarget(const ingr_write_callbacks& callbacks) : callbacks_(callbacks) {}
    bool Write(const void* data, std::size_t size) override;
    bool CanSeek() const override { return callbacks_.seek != nullptr; }
    bool Seek(std::uint64_t offset) override;
    bool Commit() override;
    const char* Error() const override { return error_; }

private:
    ingr_write_callbacks callbacks_;
    const char* error_ = "";  // a text of the library's own
};

}  // namespace qz::library

#endif
