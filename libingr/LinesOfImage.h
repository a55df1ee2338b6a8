// The stored lines of a handle, made at its first read: one line decoder for an untiled
// image, one row of tiles for a tiled one, with the working memory the reads may hold.
#ifndef INGR_LIBRARY_LINES_OF_IMAGE_H
#define INGR_LIBRARY_LINES_OF_IMAGE_H

#include "ImageHandle.h"
#include "core/format/ReadStatus.h"

namespace qz::library {

ReadStatus PrepareLines(ingr_image& image);

}  // namespace qz::library

#endif
