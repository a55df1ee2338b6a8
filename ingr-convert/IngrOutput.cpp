/*
 * Writes a picture source as an Intergraph file through the library's writer. ConvertToIngr opens
 * the source, settles the data type against the kind of picture, fills in the writer's
 * description, and only then makes the folder and the output, so a refused type creates nothing.
 * Rows go from the source to the writer in bands, and the writer's bytes reach the output sink
 * through two C callbacks. The description points into the source's colour table, so the source
 * has to live until the write is over.
 */
#include "IngrOutput.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "OutputFile.h"

namespace ingrconvert {

namespace {

// Bands of about 1 MiB between the source and the writer.
constexpr std::size_t bandBytes = std::size_t{1} << 20;

// Runs on every early return of WriteIngr. The pointer gives the writer up before ingr_finish, so
// a writer is never both finished and abandoned.
struct WriterCloser {
    void operator()(ingr_writer* writer) const { ingr_abandon(writer); }
};

// The callback reports success as 0, the reverse of the sink's bool. `context` is the OutputSink
// that WriteIngr puts first in the callbacks.
int WriteToSink(void* context, const void* data, size_t size) {
    return static_cast<OutputSink*>(context)->Write(data, size) ? 0 : 1;
}

int SeekSink(void* context, uint64_t offset) {
    static_cast<OutputSink*>(context)->Seek(offset);
    return 0;
}

// Leaves the colour table and the JPEG quality to the caller; whatever is not set here keeps the
// value from ingr_default_picture.
ingr_picture PictureOf(const SourcePicture& source, std::uint32_t type, std::uint32_t tileSize) {
    ingr_picture picture;
    ingr_default_picture(&picture);
    // A tiled picture is type 65 outside, with the type of its tiles in tile_type: type 2 with
    // tiles of 256 gives 65 and 2, untiled it gives 2 and 2.
    picture.data_type = tileSize != 0 ? 65 : type;
    picture.tile_type = type;
    picture.tile_size = tileSize;
    picture.width = source.width;
    picture.height = source.height;
    picture.orientation = source.orientation;
    // Zero, negative, NaN and too large values fail this test and leave the default resolution in
    // place.
    if (source.dpi > 0 && source.dpi < 32767.5) picture.dpi = source.dpi;
    // The matrix wins when the source has both, so at most one of the two is filled in here.
    if (source.hasMatrix) {
        picture.has_matrix = 1;
        std::memcpy(picture.matrix, source.matrix, sizeof picture.matrix);
    } else if (source.geotransform) {
        picture.has_geotransform = 1;
        std::copy(source.geotransform->begin(), source.geotransform->end(), picture.geotransform);
    }
    picture.has_min_max = source.hasMinMax ? 1 : 0;
    picture.minimum = source.minimum;
    picture.maximum = source.maximum;
    return picture;
}

bool WriteIngr(PictureSource& source, const ingr_picture& picture, OutputSink& sink,
               std::string& error) {
    const ingr_write_callbacks callbacks{&sink, WriteToSink, SeekSink, nullptr};
    ingr_writer* made = nullptr;
    ingr_error failure{};
    if (ingr_create_callbacks(&callbacks, &picture, &made, &failure) != INGR_OK) {
        error = failure.message;
        return false;
    }
    std::unique_ptr<ingr_writer, WriterCloser> writer(made);
    const std::size_t rowBytes = source.Layout().rowBytes;
    // About 1 MiB of rows, but at least one row and at most one tile height (4096 rows when
    // untiled). Rows of 3000 bytes give 349; with tiles of 256 that is cut to 256. A row wider
    // than 1 MiB still goes through, one at a time.
    const auto bandRows = static_cast<std::uint32_t>(std::clamp<std::size_t>(
        bandBytes / rowBytes, 1, picture.tile_size != 0 ? picture.tile_size : 4096));
    bool written = true;
    const auto take = [&](const RowBand& band) {
        // A picture source's bands go down: the stride is positive.
        written = ingr_write_rows(writer.get(), band.rowCount, band.rows,
                                  static_cast<std::size_t>(band.stride), 0, &failure) == INGR_OK;
        if (!written) error = failure.message;
        return written;
    };
    // `written` is tested as well, so a band the writer refused fails the conversion whatever
    // ReadBands returns; `take` has then already set the error.
    if (!source.ReadBands(BandPlan{bandRows, BandOrder::topFirst}, take, error) || !written) {
        return false;
    }
    // release() comes first because ingr_finish takes the writer over, even when it fails; the
    // closer must not touch it afterwards.
    if (ingr_finish(writer.release(), &failure) != INGR_OK) {
        error = failure.message;
        return false;
    }
    return true;
}

}  // namespace

// Each list holds the types accepted for a kind, with the default first: grey8 gets 2 when nothing
// is asked, and 10, 29 or 30 only on request. A new default therefore means a new order, not only
// a new entry.
std::optional<std::uint32_t> IngrTypeFor(SourceKind kind, std::optional<std::uint32_t> asked,
                                         std::string& error) {
    std::vector<std::uint32_t> holding;
    switch (kind) {
        case SourceKind::bilevel:
            holding = {24, 9};
            break;
        case SourceKind::grey8:
            holding = {2, 10, 29, 30};
            break;
        case SourceKind::palette8:
            // Not JPEG: its blurring would turn colour indices into other colours.
            holding = {2, 10, 29};
            break;
        case SourceKind::rgb8:
            holding = {28, 27, 31};
            break;
        case SourceKind::unsigned16:
            holding = {3};
            break;
        case SourceKind::unsigned32:
            holding = {4};
            break;
        case SourceKind::float32:
            holding = {5};
            break;
        case SourceKind::float64:
            holding = {6};
            break;
    }
    if (!asked) return holding.front();
    if (std::find(holding.begin(), holding.end(), *asked) != holding.end()) return asked;
    // Joins the list as words: grey8 gives "2, 10, 29 or 30", bilevel "24 or 9". The test for the
    // first entry comes before the one for the last, so a single type stands alone, without "or".
    std::string list;
    for (std::size_t i = 0; i < holding.size(); ++i)
        list += (i == 0                    ? ""
                 : i + 1 == holding.size() ? " or "
                                           : ", ") +
                std::to_string(holding[i]);
    error = "data type " + std::to_string(*asked) + " (" + ingr_data_type_name(*asked) +
            ") does not hold " +
            (kind == SourceKind::grey8 || kind == SourceKind::palette8 ? "an " : "a ") +
            SourceKindText(kind) + " picture: give --type " + list;
    return std::nullopt;
}

LibraryOutcome ConvertToIngr(const ConversionTask& task, const LibrarySettings& settings) {
    LibraryOutcome outcome;
    const std::unique_ptr<PictureSource> source =
        OpenPictureSource(task.input, settings.limits, outcome.error);
    if (!source) return outcome;
    const SourcePicture& shape = source->Picture();
    const std::optional<std::uint32_t> type =
        IngrTypeFor(shape.kind, settings.ingrType, outcome.error);
    if (!type) return outcome;
    ingr_picture picture = PictureOf(shape, *type, settings.tileSize);
    picture.jpeg_quality = settings.jpegQuality;
    // Borrowed from the source, not copied; an empty table is passed as null with a count of 0.
    picture.colour_table = shape.colourTable.empty() ? nullptr : shape.colourTable.data();
    picture.colour_entries = static_cast<std::uint32_t>(shape.colourTable.size());
    outcome.notes = shape.notes;
    if ((settings.worldFile || settings.epsg) && !shape.hasMatrix && !shape.geotransform)
        outcome.notes.push_back("no georeferencing: the input holds none");
    if (settings.epsg || settings.worldFile)
        outcome.notes.push_back(
            "an Intergraph file stores no coordinate system and has no world "
            "file: --epsg and --world-file are left out");
    const auto write = [&](OutputSink& sink, std::string& error) {
        return WriteIngr(*source, picture, sink, error);
    };
    if (!MakeOutputFolder(task, outcome.error)) return outcome;
    if (!WriteOutputFile(task.output, write, outcome.error)) return outcome;
    // Asked for after the write, because the source is read during it and damage met by those
    // reads is not known earlier.
    outcome.damage = source->Damage();
    return outcome;
}

}  // namespace ingrconvert
