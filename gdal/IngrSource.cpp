#include "IngrSource.h"

#include <cstring>
#include <limits>
#include <new>

#include "cpl_string.h"
#include "cpl_vsi.h"
#include "gdal_priv.h"

namespace {

void SetError(ingr_error& error, ingr_status status, const char* message) {
    error = ingr_error{};
    error.status = status;
    CPLStrlcpy(error.message, message, sizeof error.message);
}

// Reads a virtual file whole. The file's size bounds the buffer: a size beyond what the
// process can address, or a read that comes up short, refuses the file.
bool ReadWholeFile(const char* fileName, std::vector<unsigned char>& bytes, ingr_error& error) {
    VSILFILE* file = VSIFOpenL(fileName, "rb");
    if (file == nullptr) {
        SetError(error, INGR_CANNOT_OPEN, "the file cannot be opened");
        return false;
    }
    bool done = false;
    if (VSIFSeekL(file, 0, SEEK_END) == 0) {
        const vsi_l_offset size = VSIFTellL(file);
        if (size > std::numeric_limits<std::size_t>::max() / 2) {
            SetError(error, INGR_OUT_OF_MEMORY, "the file is too large to read into memory");
        } else if (VSIFSeekL(file, 0, SEEK_SET) == 0) {
            try {
                bytes.resize(static_cast<std::size_t>(size));
                done = VSIFReadL(bytes.data(), 1, bytes.size(), file) == bytes.size();
                if (!done) {
                    SetError(error, INGR_CANNOT_OPEN, "the file cannot be read");
                }
            } catch (const std::bad_alloc&) {
                SetError(error, INGR_OUT_OF_MEMORY, "no memory to read the file");
            }
        }
    } else {
        SetError(error, INGR_CANNOT_OPEN, "the file cannot be read");
    }
    VSIFCloseL(file);
    return done;
}

}  // namespace

bool IsVirtualFileName(const char* fileName) {
    return STARTS_WITH(fileName, "/vsi");
}

std::unique_ptr<IngrSource> IngrSource::Open(const GDALOpenInfo& openInfo, ingr_error& error) {
    auto source = std::make_unique<IngrSource>();
    ingr_image* image = nullptr;
    ingr_status status;
    if (IsVirtualFileName(openInfo.pszFilename)) {
        if (!ReadWholeFile(openInfo.pszFilename, source->bytes_, error)) {
            return nullptr;
        }
        status =
            ingr_open_memory(source->bytes_.data(), source->bytes_.size(), nullptr, &image, &error);
    } else {
        status = ingr_open_file(openInfo.pszFilename, nullptr, &image, &error);
        source->path_ = openInfo.pszFilename;
    }
    if (status != INGR_OK) {
        return nullptr;
    }
    source->image_.reset(image);
    return source;
}

IngrImagePtr IngrSource::OpenAnother() const {
    ingr_image* image = nullptr;
    if (path_.empty()) {
        ingr_open_memory(bytes_.data(), bytes_.size(), nullptr, &image, nullptr);
    } else {
        ingr_open_file(path_.c_str(), nullptr, &image, nullptr);
    }
    return IngrImagePtr(image);
}
