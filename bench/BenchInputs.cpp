/*
 * Builds the benchmark inputs on first use and keeps them in function statics until the program
 * ends. A picture is drawn from a fixed size and seed, encoded as Group 4, wrapped in a TIFF and
 * decoded again for comparison. Failures travel as text in the picture's `error`, or as an empty
 * workspace path, so callers test those before using the rest.
 */
#include "BenchInputs.h"

#include <stdlib.h>

#include <cstring>
#include <memory>
#include <system_error>

#include "TestPictures.h"

namespace qzbench {

namespace {

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::error_code ignored;
        std::string pattern =
            (std::filesystem::temp_directory_path(ignored) / "qz-bench-XXXXXX").string();
        // mkdtemp writes the final name over the Xs in `pattern`, so the path is taken only after
        // success. On failure it stays empty and the destructor removes nothing.
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    // A copy would delete the same folder a second time, and while the other still used it.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

G4Picture MakePicture(G4PictureKind kind) {
    G4Picture picture;
    switch (kind) {
        case G4PictureKind::scannedDrawing:
            picture.image = MakeScannedDrawing(14000, 10000, 1);
            break;
        case G4PictureKind::textPage:
            picture.image = MakeTextPage(5000, 7000, 2);
            break;
        case G4PictureKind::scannedDrawing400dpi:
            picture.image = MakeScannedDrawing(18700, 13200, 3);
            break;
    }
    picture.group4 = EncodeGroup4(picture.image, picture.error);
    if (picture.group4.empty()) return picture;
    picture.tiff = WrapGroup4InTiff(picture.group4, picture.image.Width(), picture.image.Height(),
                                    picture.error);
    if (picture.tiff.empty()) return picture;
    // The peer must read the picture back exactly, or the comparison means nothing.
    std::size_t size = 0;
    const auto rows = qztest::DecodeG4Tiff(picture.tiff, size);
    const std::size_t expected =
        picture.image.Stride() * static_cast<std::size_t>(picture.image.Height());
    // The sizes are compared before the bytes, so memcmp never runs beyond the shorter buffer.
    if (!rows || size != expected || std::memcmp(rows.get(), picture.image.Row(0), size) != 0) {
        picture.error = "libtiff does not decode the encoded picture back to itself";
    }
    return picture;
}

}  // namespace

const std::filesystem::path& Workspace() {
    static const TemporaryFolder folder;
    return folder.Path();
}

const G4Picture& GetG4Picture(G4PictureKind kind) {
    // One static per kind: asking for the text page does not also build the 14000 x 10000 drawing.
    if (kind == G4PictureKind::scannedDrawing) {
        static const G4Picture drawing = MakePicture(kind);
        return drawing;
    }
    if (kind == G4PictureKind::textPage) {
        static const G4Picture page = MakePicture(kind);
        return page;
    }
    static const G4Picture drawing400 = MakePicture(kind);
    return drawing400;
}

const char* G4PictureName(G4PictureKind kind) {
    switch (kind) {
        case G4PictureKind::scannedDrawing:
            return "ScannedA0Drawing";
        case G4PictureKind::textPage:
            return "TextPage600dpi";
        case G4PictureKind::scannedDrawing400dpi:
            break;
    }
    return "ScannedA0Drawing400dpi";
}

}  // namespace qzbench
