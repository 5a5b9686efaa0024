// The table builder's files: arbitrary bytes opened as a controller file into
// the demo TOV's table builder (its profile of 500 entries, offline), which
// rebuilds the curve from the file's table and its scans per point. A file it
// takes is saved as the builder saves it and opened again: the curve keeps
// its length, and a second round trip gives the same file. No file may crash
// the reader, the axes or the curve.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "editors/controller_file.h"
#include "fuzz_support.h"
#include "tables/table_builder.h"

namespace {

// Saves the builder's curve as Save does: into the stored table, then the file.
void save(kvx::TableBuilder& builder, kvx::ControllerSession& session, const std::filesystem::path& path)
{
    builder.storeInSession();
    if (!kvx::writeControllerFile(session, path, session.pendingValues))
        std::abort();
}

void checkAxes(const kvx::TableBuilder& builder)
{
    for (const kvx::CurvePoint& point : builder.curve())
        if (!std::isfinite(point.time))
            std::abort();
    builder.timeLabels();
    builder.valueLabels();
    builder.readoutLabels();
    builder.readoutValues();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kvx::fuzz::FuzzShell& s = kvx::fuzz::demoShell("TOVA1021v123.ini", {'A', 'A', 1, 1021, 123, false});
    kvx::ControllerSession& session = s.controllerSession;
    static const kvx::ControllerSession pristine = [&] {
        kvx::ControllerSession copy;
        copy.pendingValues = session.pendingValues;
        copy.tableValues = session.tableValues;
        copy.tableValueCount = session.tableValueCount;
        return copy;
    }();
    session.pendingValues = pristine.pendingValues;
    session.tableValues = pristine.tableValues;
    session.tableValueCount = pristine.tableValueCount;

    const auto input = kvx::fuzz::writeInput("in.TOV", data, size);
    const auto saved = kvx::fuzz::workDirectory() / "saved.TOV";
    const auto again = kvx::fuzz::workDirectory() / "again.TOV";
    kvx::TableBuilder builder(s);
    builder.layout(640, 400, 8, 16);
    if (!builder.openFile(input.string()))
        return 0;
    checkAxes(builder);
    const int length = builder.length();
    save(builder, session, saved);

    kvx::TableBuilder reopened(s);
    reopened.layout(640, 400, 8, 16);
    if (!reopened.openFile(saved.string()) || reopened.length() != length)
        std::abort();
    checkAxes(reopened);
    save(reopened, session, again);
    if (kvx::fuzz::readBack(again) != kvx::fuzz::readBack(saved))
        std::abort();
    return 0;
}
