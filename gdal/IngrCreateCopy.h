// The driver's CreateCopy (see IngrCreateCopy.cpp).
#ifndef INGR_GDAL_INGRCREATECOPY_H
#define INGR_GDAL_INGRCREATECOPY_H

#include "gdal_priv.h"

// Writes the copy, then opens it again as a dataset; null when either step fails.
GDALDataset* IngrCreateCopy(const char* fileName, GDALDataset* source, int strict, char** options,
                            GDALProgressFunc progress, void* progressData);

#endif
