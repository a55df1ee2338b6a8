// A picture stored as columns, for a writer that must have its rows from the top down
// (PNG): the file is decoded once, each band of columns turned (ColumnBands.h) and written
// at its place in the rows of a spool, a temporary file beside the output holding the
// upright rows; the rows are then read back from the spool from the top, a band at a time.
// Decoding the file again for every band of output rows, as a reader of stored lines must
// otherwise, costs several decodes and a turn pixel by pixel; the spool costs its writes and
// reads, mostly in the page cache. A part of a row that is all fill (white: 0 in a drawing,
// 255 in grey) is not written: the spool holds each byte XOR the fill's and is a sparse
// file, holes that read as 0, so a picture that is mostly blank (or a short file whose
// header claims far more) takes little disk. The spool
// is removed when the source goes, and by an interruption (UnfinishedFiles.h) before that.
#ifndef INGR_CONVERT_SPOOLED_COLUMNS_H
#define INGR_CONVERT_SPOOLED_COLUMNS_H

#include <filesystem>
#include <memory>

#include "RowSource.h"
#include "TemporaryFile.h"

namespace ingrconvert {

class SpooledColumns final : public RowSource {
public:
    // `turned` (a picture stored as columns, TurnsColumnsOf its layout) must outlive this.
    // The spool is made in `folder` on the first ReadBands.
    SpooledColumns(RowSource& turned, const StoredColumns& columns,
                   const std::filesystem::path& folder, std::size_t bandBytes);

    // The rows from the top, whatever the plan's order; the whole picture is spooled first.
    bool ReadBands(const BandPlan& plan, const BandTaker& take, std::string& error) override;

private:
    bool Spool(std::string& error);

    RowSource& turned_;
    StoredColumns columns_;
    std::filesystem::path folder_;
    std::size_t bandBytes_;
    std::unique_ptr<TemporaryFile> spool_;
};

}  // namespace ingrconvert

#endif
