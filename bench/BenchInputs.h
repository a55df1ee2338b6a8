// The inputs of the benchmarks, made when a case first needs them and kept for the rest of
// the run: the Group 4 pictures with their coded data and peer TIFF, and the files, all
// in one temporary folder that is removed when the program ends.
#ifndef QZ_BENCH_BENCH_INPUTS_H
#define QZ_BENCH_BENCH_INPUTS_H

#include <cstdint>
#include <filesystem>
#include <string>

#include "BilevelImage.h"
#include "BilevelCoding.h"

namespace qzbench {

// The folder of this run's files; empty when it cannot be created.
const std::filesystem::path& Workspace();

enum class G4PictureKind { scannedDrawing, textPage, scannedDrawing400dpi };

struct G4Picture {
    BilevelImage image{0, 0};
    Bytes group4;       // least significant bit first, as type 24 files store it
    Bytes tiff;         // the same bytes as the single strip of a TIFF, FillOrder 2
    std::string error;  // set when the picture could not be made; nothing else is then valid
};

// A scanned A0 drawing at 300 dpi (14000 x 10000), a text page at 600 dpi (5000 x 7000), or a
// second A0 drawing, scanned at 400 dpi (18700 x 13200).
// Made once; libtiff's decode of `tiff` is checked against the picture.
const G4Picture& GetG4Picture(G4PictureKind kind);
const char* G4PictureName(G4PictureKind kind);

}  // namespace qzbench

#endif
