// Loading the module with LoadLibraryExW. On Windows the blocks come from the system's own
// global memory functions, which the tool calls directly.
#include <windows.h>

#include <vector>

#include "../ImportModule.h"
#include "../PathText.h"

namespace ingrconvert {

namespace {

// Leaves `function` untouched when the name is not exported. The type it is cast to comes from the
// entry point field passed in, and nothing here can check that it matches the real signature.
template <typename Function>
bool Resolve(HMODULE handle, const char* name, Function& function, std::string& error) {
    FARPROC symbol = GetProcAddress(handle, name);
    if (symbol == nullptr) {
        error = std::string("it has no function ") + name;
        return false;
    }
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(symbol));
    return true;
}

}  // namespace

std::unique_ptr<ImportModule> ImportModule::Load(const std::filesystem::path& path,
                                                 std::string& error) {
    std::unique_ptr<ImportModule> module(new ImportModule);
    // LOAD_WITH_ALTERED_SEARCH_PATH: dependencies are looked for beside the module.
    HMODULE handle = LoadLibraryExW(std::filesystem::absolute(path).c_str(), nullptr,
                                    LOAD_WITH_ALTERED_SEARCH_PATH);
    if (handle == nullptr) {
        error = "cannot load the module " + PathToUtf8(path) + ": error " +
                std::to_string(GetLastError());
        return nullptr;
    }
    // Stored before the names are resolved, so that the early return below unloads the library
    // through the destructor.
    module->moduleHandle_ = handle;
    ModuleEntryPoints& e = module->entryPoints_;
    // Stops at the first missing name, so the message names that one alone.
    if (!Resolve(handle, "qzCanReadFileW", e.canReadFile, error) ||
        !Resolve(handle, "qzCanSave", e.canSave, error) ||
        !Resolve(handle, "qzReadImageW", e.readImage, error)) {
        error = PathToUtf8(path) + " is not the import module: " + error;
        return nullptr;
    }
    return module;
}

// The entry points lead into the loaded library, so none of them may be called once this object is
// gone.
ImportModule::~ImportModule() {
    if (moduleHandle_ != nullptr) FreeLibrary(static_cast<HMODULE>(moduleHandle_));
}

const char* ModuleFileName() {
    return "qzrdINGR.dll";
}

std::filesystem::path DefaultModulePath() {
    std::vector<wchar_t> buffer(32768);
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A path that does not fit is cut off and reported with a length equal to the buffer's size,
    // so that counts as failure too. The bare name returned then is resolved by Load against the
    // current folder.
    if (length == 0 || length >= buffer.size()) return ModuleFileName();
    return std::filesystem::path(std::wstring(buffer.data(), length)).parent_path() /
           ModuleFileName();
}

}  // namespace ingrconvert
