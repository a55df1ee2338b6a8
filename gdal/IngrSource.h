// Opens a library handle over a dataset name that GDAL passes to the driver.
//
// A file of the operating system is opened by its path, so the library reads it with its own
// streams; any other GDAL virtual file (/vsimem/, /vsizip/, /vsicurl/, ...) is read whole
// into memory through GDAL's VSI layer and opened there, since the library reads only files
// and memory. The handle and the bytes it reads from live and die together.
#ifndef INGR_GDAL_INGRSOURCE_H
#define INGR_GDAL_INGRSOURCE_H

#include <memory>
#include <string>
#include <vector>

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
    std::vector<unsigned char> bytes_;  // the whole file, for virtual files only
    std::string path_;                  // the file, for files the library opens by path
    IngrImagePtr image_;
};

// Whether the file is a virtual one that the library cannot open by its path.
bool IsVirtualFileName(const char* fileName);

#endif
