// The facts of every report: the library's reading of the file, and the module's answers.
#include "Report.h"

#include <algorithm>
#include <memory>

#include "DibImage.h"
#include "LibrarySource.h"
#include "PictureLayout.h"

namespace ingrconvert {

namespace {

// Bands of about 1 MiB for a check: few calls, little memory.
constexpr std::size_t checkBandBytes = std::size_t{1} << 20;

// Why the module's answer gives no usable image, explained by the library's facts where it
// can be. `blockProblem` is why the tool could not use the block handed back, if so.
std::string WhyModuleRefused(const ModuleReadResult& read, const std::string& blockProblem,
                             const FileReport& library) {
    if (!read.problem.empty()) return read.problem;
    if (!blockProblem.empty()) return blockProblem;
    if (!library.info) return RefusalText(library.refusal);
    if (read.status == E_OUTOFMEMORY) return "there is not enough memory to read the image";
    if (read.status != S_OK) {
        // A tiled file the module refuses is refused for its tiles' type: the module reads
        // tiles of Group 4 and uncompressed 8-bit data only.
        const std::string type =
            library.info->data_type == 65
                ? "tiles of data type " + std::to_string(library.info->tile_type)
                : "data type " + std::to_string(DataTypeCode(library).value_or(0));
        return "the module does not read this file (" + type +
               "); ingr-convert reads it without --module";
    }
    return "the probe refuses the file, though the read succeeds";
}

}  // namespace

FileReport InspectFile(const std::string& file, const ingr_limits& limits) {
    FileReport report;
    report.file = file;
    const std::unique_ptr<LibraryImage> image = LibraryImage::Open(file, &limits, report.refusal);
    if (image) {
        report.info = image->Info();
        report.colourTable = image->ColourTable();
        report.georef = ingr_get_georef_status(image->Handle());
        ingr_get_geotransform(image->Handle(), INGR_READ_UPRIGHT, report.uprightMap);
    }
    return report;
}

FileReport CheckFile(const std::string& file, const ingr_limits& limits) {
    FileReport report;
    report.file = file;
    const std::unique_ptr<LibraryImage> image = LibraryImage::Open(file, &limits, report.refusal);
    if (!image) return report;
    report.info = image->Info();
    report.colourTable = image->ColourTable();
    report.checked = true;
    const std::optional<PictureLayout> layout = LayoutOf(*image, false, report.problem);
    if (!layout) return report;
    const auto rows = static_cast<std::uint32_t>(std::max<std::size_t>(
        1, std::min<std::size_t>(checkBandBytes / layout->rowBytes, UINT32_MAX)));
    const auto discard = [](const RowBand&) { return true; };
    LibrarySource source(*image, *layout);
    if (!source.ReadBands(BandPlan{rows, BandOrder::any}, discard, report.problem)) return report;
    report.damage = image->Damage();
    return report;
}

FileReport InspectWithModule(const std::string& file, const ModuleReadResult& read) {
    FileReport report = InspectFile(file, ingr_limits{});
    ModuleFacts& module = report.module.emplace();
    module.probe = read.probe;
    module.status = read.status;
    std::string blockProblem;
    if (read.status == S_OK && read.problem.empty()) {
        // Only the header of the block is looked at; its rows are not touched.
        const std::optional<DibImage> image = DibImage::Parse(read.block.Contents(), blockProblem);
        if (image) {
            module.image = ModuleImage{image->Width(),   image->Height(),  image->BitsPerPixel(),
                                       read.xResolution, read.yResolution, read.description};
        }
    }
    if (module.probe != 1 || module.status != S_OK || !module.image) {
        module.refusal = WhyModuleRefused(read, blockProblem, report);
    }
    return report;
}

std::optional<std::uint16_t> DataTypeCode(const FileReport& report) {
    if (report.info) return static_cast<std::uint16_t>(report.info->data_type);
    if (report.refusal.status == INGR_UNSUPPORTED_TYPE) {
        return static_cast<std::uint16_t>(report.refusal.data_type);
    }
    return std::nullopt;
}

CheckResult ResultOf(const FileReport& report) {
    if (!report.info) return CheckResult::refused;
    if (!report.problem.empty() || report.damage.kind != INGR_DAMAGE_NONE)
        return CheckResult::damaged;
    return CheckResult::clean;
}

}  // namespace ingrconvert
