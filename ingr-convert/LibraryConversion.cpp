/*
 * Converts one input from start to finish: it checks the task and the output target, opens the
 * image, works out the layout, writes the picture and adds the world file last. Intergraph output
 * branches off to ConvertToIngr after the target check; the other formats pull their rows through
 * a LibrarySource. A refusal fills outcome.error and returns at once, and those about the input or
 * the format come before the folder is made. Things left undone that do not stop the conversion
 * become notes.
 */
#include "LibraryConversion.h"

#include <cmath>
#include <cstdio>

#include "FormatWriters.h"
#include "GeoReference.h"
#include "IngrOutput.h"
#include "LibraryImage.h"
#include "LibrarySource.h"
#include "OutputFile.h"
#include "PathText.h"
#include "PictureLayout.h"

namespace ingrconvert {

namespace {

// Checks its own target, because the name differs from the image's and an old world file may be
// there without an old image. It runs after the image is written, so a refusal here leaves the
// image in place.
bool WriteWorldFile(const std::filesystem::path& image, const PixelToMap& map, bool replaceExisting,
                    std::string& error) {
    std::filesystem::path world = image;
    world.replace_extension(WorldFileExtension(image.extension().string()));
    if (std::string problem = CheckOutputTarget(image, world, replaceExisting); !problem.empty()) {
        error = "no world file: " + problem;
        return false;
    }
    const std::string text = WorldFileText(map);
    const auto write = [&](OutputSink& sink, std::string& writeError) {
        if (sink.Write(text.data(), text.size())) return true;
        writeError = "cannot write the world file";
        return false;
    };
    return WriteOutputFile(world, write, error);
}

// Codes 4001 to 4999 are geographic systems, whose coordinates are degrees: a picture whose
// corners lie beyond 180 degrees of longitude or 90 of latitude is almost surely in a
// projected system, and the user is told (the code is still written, as asked).
std::string GeographicMismatch(const PixelToMap& map, const PictureLayout& layout,
                               std::uint32_t epsg) {
    if (epsg < 4001 || epsg > 4999) return {};
    // Corners are the outer edges, 0 and the full width or height, not the last pixel's index.
    // With a = 1, b = 0 and c = -180, a picture 360 columns wide runs from -180 to 180 and passes.
    const double columns[] = {0.0, static_cast<double>(layout.width)};
    const double rows[] = {0.0, static_cast<double>(layout.height)};
    for (const double col : columns) {
        for (const double row : rows) {
            const double x = map.a * col + map.b * row + map.c;
            const double y = map.d * col + map.e * row + map.f;
            // Negated comparisons, so that a NaN coordinate counts as out of range; a plain `>
            // 180.0` would let it through. Exactly 180 and 90 are still accepted.
            if (!(std::fabs(x) <= 180.0) || !(std::fabs(y) <= 90.0)) {
                char corner[96];
                std::snprintf(corner, sizeof corner, "(%.10g, %.10g)", x, y);
                return "--epsg " + std::to_string(epsg) +
                       " is a geographic system, in degrees, but the picture reaches " + corner +
                       ", beyond 180 degrees of longitude or 90 of latitude: the coordinates "
                       "look projected";
            }
        }
    }
    return {};
}

}  // namespace

LibraryOutcome ConvertWithLibrary(const ConversionTask& task, OutputFormat format,
                                  const LibrarySettings& settings) {
    LibraryOutcome outcome;
    // An error found in planning is passed on before any file is looked at.
    if (!task.plannedError.empty()) {
        outcome.error = task.plannedError;
        return outcome;
    }
    const std::filesystem::path input = PathFromUtf8(task.input);
    if (std::string problem = CheckOutputTarget(input, task.output, settings.replaceExisting);
        !problem.empty()) {
        outcome.error = problem;
        return outcome;
    }
    // Has to branch before LibraryImage::Open: the input of an Intergraph output may be a TIFF or
    // a PNG, which OpenPictureSource handles.
    if (format == OutputFormat::ingr) return ConvertToIngr(task, settings);
    ingr_error refusal{};
    const std::unique_ptr<LibraryImage> image =
        LibraryImage::Open(task.input, &settings.limits, refusal);
    if (!image) {
        outcome.error = ToolRefusalText(refusal);
        return outcome;
    }
    const std::optional<PictureLayout> layout = LayoutOf(*image, !settings.asStored, outcome.error);
    if (!layout) return outcome;
    if (std::string why = WhyFormatCannotHold(format, *layout); !why.empty()) {
        outcome.error = why;
        return outcome;
    }
    OutputSettings outputSettings;
    // The header information has one resolution, used for both directions.
    outputSettings.resolution = Resolution{image->Info().dpi, image->Info().dpi};
    outputSettings.codingThreads = settings.codingThreads;
    outputSettings.spoolFolder = task.output.parent_path();
    const std::optional<PixelToMap> map = MapOfOutput(*image, *layout);
    // Only TIFF output gets the map and the code in the file itself. For the other formats the map
    // still serves the world file below.
    if (map && format == OutputFormat::tiff) {
        outputSettings.map = map;
        outputSettings.epsg = settings.epsg;
    }
    // Only a note: the conversion goes on with the code as given.
    if (map && settings.epsg) {
        if (std::string warning = GeographicMismatch(*map, *layout, *settings.epsg);
            !warning.empty()) {
            outcome.notes.push_back(warning);
        }
    }
    if (image->Info().has_matrix && !map) {
        // A matrix that cannot map: no GeoTIFF tags and no world file from it.
        outcome.notes.push_back(std::string("no georeferencing: ") +
                                ingr_georef_status_text(ingr_get_georef_status(image->Handle())));
    }
    // A missing matrix is noted only when georeferencing was asked for, while a matrix that cannot
    // map is noted in any case. The two notes exclude each other.
    if (!image->Info().has_matrix && (settings.worldFile || settings.epsg)) {
        outcome.notes.push_back("no georeferencing: the file holds no transformation matrix");
    }
    // Refers to `image` without owning it, so the image must stay open until the write below has
    // returned.
    LibrarySource source(*image, *layout);
    const auto write = [&](OutputSink& sink, std::string& error) {
        return WritePicture(format, source, outputSettings, sink, error);
    };
    if (!MakeOutputFolder(task, outcome.error)) return outcome;
    if (!WriteOutputFile(task.output, write, outcome.error)) return outcome;
    if (settings.worldFile && map) {
        std::string error;
        if (!WriteWorldFile(task.output, *map, settings.replaceExisting, error)) {
            outcome.error = error;
            return outcome;
        }
    }
    // The record is complete only now, since the rows were decoded during the write.
    outcome.damage = DamageWithCounts(image->Damage(), image->Info());
    // Starts at 1, so the outcome says "white" unless the library sets it to 0.
    int white = 1;
    ingr_get_fill_value(image->Handle(), &white);
    outcome.rest = white != 0 ? "white" : "0";
    return outcome;
}

}  // namespace ingrconvert
