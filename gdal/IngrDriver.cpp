// Registers the INGR driver with GDAL: it reads every data type the library reads, and
// writes new files through CreateCopy (every type the library writes) and Create (the
// uncompressed ones). GDAL loads gdal_INGR.so from its plugin
// folder (or GDAL_DRIVER_PATH) and calls GDALRegister_INGR, or GDALRegisterMe.
#include "IngrCreateCopy.h"
#include "IngrDataset.h"
#include "IngrNewDataset.h"
#include "IngrPictureChoice.h"
#include "gdal_priv.h"

// The plugin is built with hidden visibility: these two are all it exports.
#if defined(_WIN32)
#define INGR_GDAL_EXPORT __declspec(dllexport)
#else
#define INGR_GDAL_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
INGR_GDAL_EXPORT void GDALRegister_INGR();
INGR_GDAL_EXPORT void GDALRegisterMe();
}

void GDALRegister_INGR() {
    if (!GDAL_CHECK_VERSION("INGR")) {
        return;
    }
    if (GDALGetDriverByName("INGR") != nullptr) {
        return;
    }
    auto* driver = new GDALDriver();
    driver->SetDescription("INGR");
    driver->SetMetadataItem(GDAL_DCAP_RASTER, "YES");
    driver->SetMetadataItem(GDAL_DMD_LONGNAME, "Intergraph Raster");
    driver->SetMetadataItem(GDAL_DMD_EXTENSIONS, "cot cit rgb");
    driver->SetMetadataItem(GDAL_DCAP_VIRTUALIO, "YES");
    driver->SetMetadataItem(
        GDAL_DMD_OPENOPTIONLIST,
        "<OpenOptionList>"
        "  <Option name='UPRIGHT' type='boolean' default='NO' description='Give the picture "
        "upright, the scan-line orientation applied (flipped or turned), with the upright "
        "geotransform; NO gives the lines in stored order'/>"
        "</OpenOptionList>");
    driver->pfnIdentify = IngrDataset::Identify;
    driver->pfnOpen = IngrDataset::Open;
    driver->SetMetadataItem(GDAL_DMD_CREATIONDATATYPES, IngrCreationDataTypes());
    driver->SetMetadataItem(GDAL_DMD_CREATIONOPTIONLIST, IngrCreationOptionList());
    driver->pfnCreateCopy = IngrCreateCopy;
    driver->pfnCreate = IngrNewDataset::Create;
    GetGDALDriverManager()->RegisterDriver(driver);
}

void GDALRegisterMe() {
    GDALRegister_INGR();
}
