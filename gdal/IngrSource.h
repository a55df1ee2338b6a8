// Opens a library handle over a dataset name that GDAL passes to the driver.
//
// A file of the operating system is opened by its path, so the library reads it with its own
// streams; any other GDAL virtual file (/vsimem/, /vsizip/, /vsicurl/, ...) is opened through
// GDAL's VSI layer and read through the library's read callbacks, a buffer at a time as the
// reads need its bytes (the library takes turns on the file for its worker threads).
#ifndef INGR_GDAL_INGRSOURCE_H
#define INGR_GDAL_INGRSOURCE_H

#include <memory>
#include <string>

#include "ingr/ingr.h"

class GDALOpenInfo;

struct IngrImageCloser {
    void operator()(ingr_image* image) const { ingr_close(image); }
};
using IngrImagePtr = std::unique_ptr<ingr_image, IngrImageCloser>;

class IngrSource {
public:
    // Opens what `openInfo` names; on failure returns null and fills `error`.
    static std::unique_ptr<IngrSource> Open(const GDALOpenInfo& openInfo, ingr_error& error);

    ingr_image* Image() const { return image_.get(); }
    // A second handle over the same file or bytes, whose reads do not disturb the first's
    // (null when the file can no longer be opened).
    IngrImagePtr OpenAnother() const;

private:
    std::string path_;      // the file or the virtual file's name
    bool virtual_ = false;  // read through GDAL's VSI layer
    IngrImagePtr image_;
};

// Whether the file is a virtual one that the library cannot open by its path.
bool IsVirtualFileName(const char* fileName);
// Opens a virtual file through GDAL's VSI layer; `error` may be null.
ingr_status OpenVirtualFile(const char* fileName, ingr_image** image, ingr_error* error);

#endif
