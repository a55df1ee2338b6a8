// Loading the module with dlopen. The tool already links libqzGlobalMemory.so, so the
// module's dependency on that library (matched by its soname) binds to the same copy: the
// blocks it allocates are the ones the tool frees, whichever folder the module comes from.
#include <dlfcn.h>
#include <unistd.h>

#include <array>

#include "../ImportModule.h"
#include "../PathText.h"

namespace ingrconvert {

namespace {

template <typename Function>
bool Resolve(void* handle, const char* name, Function& function, std::string& error) {
    dlerror();
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) {
        error = std::string("it has no function ") + name;
        return false;
    }
    // POSIX guarantees that a data pointer from dlsym converts to a function pointer.
    function = reinterpret_cast<Function>(symbol);
    return true;
}

std::string LastLoadError() {
    const char* message = dlerror();
    return message != nullptr ? message : "unknown error";
}

}  // namespace

std::unique_ptr<ImportModule> ImportModule::Load(const std::filesystem::path& path,
                                                 std::string& error) {
    std::unique_ptr<ImportModule> module(new ImportModule);
    // A bare name would make dlopen search the library path; the tool loads by path only.
    const std::filesystem::path loadPath = path.has_parent_path() ? path : "." / path;
    module->moduleHandle_ = dlopen(loadPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module->moduleHandle_ == nullptr) {
        error = "cannot load the module " + PathToUtf8(path) + ": " + LastLoadError();
        return nullptr;
    }
    ModuleEntryPoints& e = module->entryPoints_;
    void* h = module->moduleHandle_;
    if (!Resolve(h, "qzCanReadFileW", e.canReadFile, error) ||
        !Resolve(h, "qzCanSave", e.canSave, error) ||
        !Resolve(h, "qzReadImageW", e.readImage, error)) {
        error = PathToUtf8(path) + " is not the import module: " + error;
        return nullptr;
    }
    return module;
}

ImportModule::~ImportModule() {
    if (moduleHandle_ != nullptr) dlclose(moduleHandle_);
}

const char* ModuleFileName() {
    return "libqzrdINGR.so";
}

std::filesystem::path DefaultModulePath() {
    std::array<char, 4096> buffer{};
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) return ModuleFileName();
    const std::filesystem::path executable(
        std::string(buffer.data(), static_cast<std::size_t>(length)));
    return executable.parent_path() / ModuleFileName();
}

}  // namespace ingrconvert
