// The module as a host loads it: by path, at run time, with its three exports resolved by
// name. The tool never links the module; `platform/ImportModule*.cpp` hold the loader of
// each system. The blocks the module hands back are freed with the global memory functions
// of qzGlobalMemory.h, which the tool links like any host (the system's own on Windows,
// libqzGlobalMemory.so elsewhere; the module, once loaded, binds to that same copy).
#ifndef INGR_CONVERT_IMPORT_MODULE_H
#define INGR_CONVERT_IMPORT_MODULE_H

#include <filesystem>
#include <memory>
#include <string>

#include "qzrdINGR/qzrdINGR.h"

namespace ingrconvert {

struct ModuleEntryPoints {
    decltype(&qzCanReadFileW) canReadFile = nullptr;
    decltype(&qzCanSave) canSave = nullptr;
    decltype(&qzReadImageW) readImage = nullptr;
};

class ImportModule {
public:
    // Nothing, with `error` set, when the library cannot be loaded or lacks an export.
    static std::unique_ptr<ImportModule> Load(const std::filesystem::path& path,
                                              std::string& error);
    ~ImportModule();
    ImportModule(const ImportModule&) = delete;
    ImportModule& operator=(const ImportModule&) = delete;

    const ModuleEntryPoints& EntryPoints() const { return entryPoints_; }

private:
    ImportModule() = default;
    void* moduleHandle_ = nullptr;
    ModuleEntryPoints entryPoints_;
};

// The module's file name on this system, and its default place: beside the executable.
const char* ModuleFileName();
std::filesystem::path DefaultModulePath();

}  // namespace ingrconvert

#endif
