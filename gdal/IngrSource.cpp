#include "IngrSource.h"

#include <cstdint>
#include <cstring>

#include "cpl_string.h"
#include "cpl_vsi.h"
#include "gdal_priv.h"

namespace {

void SetError(ingr_error& error, ingr_status status, const char* message) {
    error = ingr_error{};
    error.status = status;
    // CPLStrlcpy cuts a message that is too long for the array and still terminates it.
    CPLStrlcpy(error.message, message, sizeof error.message);
}

// The read callbacks over one open GDAL virtual file. The context is the open file itself;
// the library closes it (close) once it is done with it, also when the open fails.
std::size_t VsiRead(void* context, void* buffer, std::size_t size) {
    return VSIFReadL(buffer, 1, size, static_cast<VSILFILE*>(context));
}

int VsiSeek(void* context, std::uint64_t offset) {
    return VSIFSeekL(static_cast<VSILFILE*>(context), static_cast<vsi_l_offset>(offset),
                     SEEK_SET) == 0
               ? 0
               : -1;
}

int VsiSize(void* context, std::uint64_t* size) {
    auto* file = static_cast<VSILFILE*>(context);
    if (VSIFSeekL(file, 0, SEEK_END) != 0) return -1;
    *size = VSIFTellL(file);
    return VSIFSeekL(file, 0, SEEK_SET) == 0 ? 0 : -1;
}

void VsiClose(void* context) {
    VSIFCloseL(static_cast<VSILFILE*>(context));
}

}  // namespace

// Opens a handle over the virtual file `fileName`, read through GDAL's VSI layer as the
// library asks for its bytes: nothing of it is held in memory but the library's buffers.
ingr_status OpenVirtualFile(const char* fileName, ingr_image** image, ingr_error* error) {
    VSILFILE* file = VSIFOpenL(fileName, "rb");
    if (file == nullptr) {
        *image = nullptr;
        if (error != nullptr) SetError(*error, INGR_CANNOT_OPEN, "the file cannot be opened");
        return INGR_CANNOT_OPEN;
    }
    const ingr_read_callbacks callbacks{file, VsiRead, VsiSeek, VsiSize, VsiClose};
    return ingr_open_callbacks(&callbacks, nullptr, nullptr, image, error);
}

bool IsVirtualFileName(const char* fileName) {
    return STARTS_WITH(fileName, "/vsi");
}

std::unique_ptr<IngrSource> IngrSource::Open(const GDALOpenInfo& openInfo, ingr_error& error) {
    auto source = std::make_unique<IngrSource>();
    ingr_image* image = nullptr;
    ingr_status status;
    source->path_ = openInfo.pszFilename;
    source->virtual_ = IsVirtualFileName(openInfo.pszFilename);
    if (source->virtual_) {
        status = OpenVirtualFile(openInfo.pszFilename, &image, &error);
    } else {
        status = ingr_open_file(openInfo.pszFilename, nullptr, &image, &error);
    }
    if (status != INGR_OK) {
        return nullptr;
    }
    source->image_.reset(image);
    return source;
}

IngrImagePtr IngrSource::OpenAnother() const {
    ingr_image* image = nullptr;
    if (virtual_) {
        OpenVirtualFile(path_.c_str(), &image, nullptr);
    } else {
        ingr_open_file(path_.c_str(), nullptr, &image, nullptr);
    }
    return IngrImagePtr(image);
}
