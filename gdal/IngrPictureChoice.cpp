/*
 * Turns GDAL's view of a picture into the library's description of a new file, in three steps.
 * ChooseIngrType settles the data type, tiling, tile size and JPEG quality; IngrPictureOf copies
 * them with the picture's size over the library's defaults; TakeDatasetFields then adds map,
 * orientation, resolution, range and colours from the dataset. VsiCallbacks gives the writer its
 * output as functions over an open VSI file. No state is kept between calls: results travel in the
 * caller's choice, picture and table.
 */
#include "IngrPictureChoice.h"

#include <cstdlib>
#include <cstring>

namespace {

// Ties a data type code to the sample type in which GDAL hands its rows over and to the band count
// the code demands. ShapeOf searches the table of these, so a code without a row there is refused
// even when DATA_TYPE names it.
struct TypeShape {
    std::uint32_t code;
    GDALDataType gdalType;
    int bands;
};

// The GDAL side of every data type written.
constexpr TypeShape typeShapes[] = {
    {2, GDT_Byte, 1},    {3, GDT_UInt16, 1}, {4, GDT_UInt32, 1}, {5, GDT_Float32, 1},
    {6, GDT_Float64, 1}, {9, GDT_Byte, 1},   {10, GDT_Byte, 1},  {24, GDT_Byte, 1},
    {27, GDT_Byte, 3},   {28, GDT_Byte, 3},  {29, GDT_Byte, 1},  {30, GDT_Byte, 1},
    {31, GDT_Byte, 3},
};

// The option list's default text and the initial jpegQuality of IngrTypeChoice also say 30, so the
// three have to change together.
constexpr int defaultJpegQuality = 30;

// Both forced tiling and the picture's quality field depend on this test, so a further JPEG code
// has to be added here as well as in the table.
bool IsJpeg(std::uint32_t code) {
    return code == 30 || code == 31;
}

// Null means that the code is not written; ChooseIngrType uses that to validate a DATA_TYPE the
// user named.
const TypeShape* ShapeOf(std::uint32_t code) {
    for (const TypeShape& shape : typeShapes)
        if (shape.code == code) return &shape;
    return nullptr;
}

// The type that holds `bands` bands of `sourceType` as they are; 0 when none does.
std::uint32_t TypeFor(GDALDataType sourceType, int bands, bool oneBit) {
    // Three bands of another sample type give 0, and so do 2 or 4 bands on the next line; the
    // caller turns 0 into an error.
    if (bands == 3) return sourceType == GDT_Byte ? 28 : 0;
    if (bands != 1) return 0;
    switch (sourceType) {
        case GDT_Byte:
            return oneBit ? 24 : 2;
        case GDT_UInt16:
        case GDT_Int16:
            return 3;
        case GDT_UInt32:
        case GDT_Int32:
            return 4;
        case GDT_Float32:
            return 5;
        case GDT_Float64:
            return 6;
        default:
            return 0;
    }
}

// With an item size of 1 VSIFWriteL returns a byte count, so a short write differs from `size` and
// is reported as 1.
int WriteVsi(void* context, const void* data, size_t size) {
    return VSIFWriteL(data, 1, size, static_cast<VSILFILE*>(context)) == size ? 0 : 1;
}

int SeekVsi(void* context, uint64_t offset) {
    return VSIFSeekL(static_cast<VSILFILE*>(context), static_cast<vsi_l_offset>(offset), SEEK_SET);
}

int FlushVsi(void* context) {
    return VSIFFlushL(static_cast<VSILFILE*>(context));
}

// True when the item begins with a number. strtod stops at the first character it cannot use, so
// "300 dpi" gives 300; text without a number sets `value` to 0 and returns false, while an absent
// or empty item leaves `value` alone.
bool NumberItem(GDALMajorObject& object, const char* name, double& value) {
    const char* text = object.GetMetadataItem(name);
    if (text == nullptr || *text == 0) return false;
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text;
}

}  // namespace

// The codes listed have to match typeShapes and the bounds those tested in ChooseIngrType, because
// GDAL checks and describes options from this text while that function makes the decision.
const char* IngrCreationOptionList() {
    return "<CreationOptionList>"
           "  <Option name='DATA_TYPE' type='string-select' description='Intergraph data type "
           "code of the samples (of the tiles with TILED=YES); by default 24 for 1-bit, 2 for "
           "8-bit, 28 for 3 bands of 8 bits, 3, 4, 5 or 6 for 16-bit, 32-bit and float "
           "samples'>"
           "    <Value>2</Value><Value>3</Value><Value>4</Value><Value>5</Value>"
           "<Value>6</Value><Value>9</Value><Value>10</Value><Value>24</Value>"
           "<Value>27</Value><Value>28</Value><Value>29</Value><Value>30</Value>"
           "<Value>31</Value>"
           "  </Option>"
           "  <Option name='TILED' type='boolean' description='Write tiles (data type 65); "
           "always for the JPEG types 30 (grey) and 31 (colour)' default='NO'/>"
           "  <Option name='BLOCKSIZE' type='int' description='Width and height of a tile' "
           "default='256' min='1' max='65536'/>"
           "  <Option name='JPEG_QUALITY' type='int' description='JPEG quality of data types "
           "30 and 31, stored in the header; 30 is that of real files, others are unverified' "
           "default='30' min='1' max='100'/>"
           "</CreationOptionList>";
}

// These are the types for which TypeFor finds a code with one band, separated by spaces as GDAL
// expects.
const char* IngrCreationDataTypes() {
    return "Byte UInt16 Int16 UInt32 Int32 Float32 Float64";
}

// `choice` has meaning only after true: its type fields are set before JPEG_QUALITY and BLOCKSIZE
// are checked, so a failure there leaves it half filled.
bool ChooseIngrType(GDALDataType sourceType, int bands, bool oneBit, CSLConstList options,
                    IngrTypeChoice& choice) {
    // A named type wins over the source's: its sample type is not compared with `sourceType`, and
    // the rows are then read as the type in the table.
    const char* named = CSLFetchNameValue(options, "DATA_TYPE");
    std::uint32_t code = 0;
    if (named != nullptr) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(named, &end, 10);
        // The first test catches a value with no digits, the second trailing text, so "24x" is
        // refused instead of being read as 24.
        if (end == named || *end != 0 || ShapeOf(static_cast<std::uint32_t>(value)) == nullptr) {
            CPLError(CE_Failure, CPLE_NotSupported,
                     "INGR: DATA_TYPE=%s is not a data type this driver writes (2, 3, 4, 5, 6, "
                     "9, 10, 24, 27, 28, 29, 30 or 31)",
                     named);
            return false;
        }
        code = static_cast<std::uint32_t>(value);
    } else {
        code = TypeFor(sourceType, bands, oneBit);
        if (code == 0) {
            CPLError(CE_Failure, CPLE_NotSupported,
                     "INGR: %d band%s of GDAL data type %s cannot be written as an Intergraph "
                     "file (it holds 1 band of Byte, UInt16, Int16, UInt32, Int32, Float32 or "
                     "Float64, or 3 bands of Byte)",
                     bands, bands == 1 ? "" : "s", GDALGetDataTypeName(sourceType));
            return false;
        }
    }
    const TypeShape* found = ShapeOf(code);
    if (found == nullptr) return false;  // every code chosen above is in the table
    const TypeShape& shape = *found;
    // Matters for named codes, since TypeFor's picks already agree with the table: DATA_TYPE=27 on
    // a one-band source fails here because 27 holds 3.
    if (shape.bands != bands) {
        CPLError(CE_Failure, CPLE_NotSupported,
                 "INGR: data type %u holds %d band%s, the source has %d", code, shape.bands,
                 shape.bands == 1 ? "" : "s", bands);
        return false;
    }
    choice.dataType = code;
    choice.gdalType = shape.gdalType;
    choice.bands = shape.bands;
    // JPEG is stored only in tiles.
    choice.tiled = IsJpeg(code) || CPLFetchBool(options, "TILED", false);
    if (const char* quality = CSLFetchNameValue(options, "JPEG_QUALITY"); quality != nullptr) {
        char* end = nullptr;
        const long value = std::strtol(quality, &end, 10);
        if (end == quality || *end != 0 || value < 1 || value > 100) {
            CPLError(CE_Failure, CPLE_IllegalArg, "INGR: JPEG_QUALITY=%s is not 1 to 100", quality);
            return false;
        }
        // A warning is enough: the value stays in `choice`, but IngrPictureOf copies it for 30 and
        // 31 alone.
        if (!IsJpeg(code)) {
            CPLError(CE_Warning, CPLE_IllegalArg,
                     "INGR: JPEG_QUALITY is for the JPEG data types 30 and 31; data type %u "
                     "ignores it",
                     code);
        }
        choice.jpegQuality = static_cast<std::uint32_t>(value);
    } else {
        choice.jpegQuality = defaultJpegQuality;
    }
    if (const char* size = CSLFetchNameValue(options, "BLOCKSIZE"); size != nullptr) {
        // atoi gives 0 for text that does not start with a number, which then fails the lower
        // bound.
        const int value = std::atoi(size);
        if (value < 1 || value > 65536) {
            CPLError(CE_Failure, CPLE_IllegalArg, "INGR: BLOCKSIZE=%s is not 1 to 65536", size);
            return false;
        }
        choice.tileSize = static_cast<std::uint32_t>(value);
    }
    return true;
}

ingr_picture IngrPictureOf(const IngrTypeChoice& choice, int width, int height) {
    ingr_picture picture;
    ingr_default_picture(&picture);
    // 65 says that the file is tiled, and the samples' own code moves to tile_type: tiled type 24
    // gives 65 and 24, untiled gives 24 in both fields.
    picture.data_type = choice.tiled ? 65 : choice.dataType;
    picture.tile_type = choice.dataType;
    picture.tile_size = choice.tileSize;
    if (IsJpeg(choice.dataType)) picture.jpeg_quality = choice.jpegQuality;
    picture.width = static_cast<std::uint32_t>(width);
    picture.height = static_cast<std::uint32_t>(height);
    return picture;
}

bool TakeDatasetFields(GDALDataset& dataset, ingr_picture& picture, std::vector<ingr_rgb>& table) {
    double transform[6];
    if (dataset.GetGeoTransform(transform) == CE_None) {
        const double identity[6] = {0, 1, 0, 0, 0, 1};
        // The identity counts as no map. The comparison is by bytes, so a -0.0 in place of a 0
        // would make the transform count as a real one.
        if (std::memcmp(transform, identity, sizeof transform) != 0) {
            picture.has_geotransform = 1;
            std::memcpy(picture.geotransform, transform, sizeof transform);
        }
    }
    double value = 0;
    // The range is tested before the cast, which drops any fraction; outside it the picture keeps
    // its default orientation.
    if (NumberItem(dataset, "INGR_ORIENTATION_CODE", value) && value >= 1 && value <= 7)
        picture.orientation = static_cast<std::uint8_t>(value);
    if (NumberItem(dataset, "INGR_RESOLUTION_DPI", value) && value > 0 && value < 32767.5)
        picture.dpi = value;
    double minimum = 0, maximum = 0;
    // Minimum and maximum are taken as a pair: one without the other sets neither.
    if (NumberItem(dataset, "INGR_MINIMUM", minimum) &&
        NumberItem(dataset, "INGR_MAXIMUM", maximum)) {
        picture.has_min_max = 1;
        picture.minimum = minimum;
        picture.maximum = maximum;
    }
    GDALRasterBand* band = dataset.GetRasterBand(1);
    const GDALColorTable* colours = band != nullptr ? band->GetColorTable() : nullptr;
    if (colours != nullptr && dataset.GetRasterCount() == 1) {
        const int entries = colours->GetColorEntryCount();
        if (entries > 3968) {
            CPLError(CE_Failure, CPLE_NotSupported,
                     "INGR: a colour table of %d entries does not fit in a header (3968 at most)",
                     entries);
            return false;
        }
        table.resize(static_cast<std::size_t>(entries));
        for (int i = 0; i < entries; ++i) {
            GDALColorEntry rgb;
            colours->GetColorEntryAsRGB(i, &rgb);
            // GDAL's components are shorts, of which the casts keep the low 8 bits; the fourth
            // component is dropped.
            table[static_cast<std::size_t>(i)] =
                ingr_rgb{static_cast<std::uint8_t>(rgb.c1), static_cast<std::uint8_t>(rgb.c2),
                         static_cast<std::uint8_t>(rgb.c3)};
        }
        // The picture now points into `table`, so resizing the vector before the writer is created
        // would leave a dangling pointer.
        picture.colour_table = table.data();
        picture.colour_entries = static_cast<std::uint32_t>(table.size());
    }
    return true;
}

// None of the three functions closes the file, so it stays the caller's and has to remain open
// until the writer is done.
ingr_write_callbacks VsiCallbacks(VSILFILE* file) {
    return ingr_write_callbacks{file, WriteVsi, SeekVsi, FlushVsi};
}
