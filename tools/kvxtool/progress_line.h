// kvxtool commission's progress on the error stream: a line per step, or on a
// terminal one line redrawn in place with a bar of the stations done, wiped
// once the run is over so that the summary stands alone.
#pragma once

#include <cstddef>
#include <ostream>
#include <string_view>

namespace kvx::kvxtool {

class ProgressLine {
public:
    ProgressLine(std::ostream& err, bool terminal) : err_(err), terminal_(terminal) {}

    // "[3/8] C: loading 120 parameters…" for the station at `position` of `total`.
    void show(std::size_t position, std::size_t total, char station, std::string_view step);
    // Wipes the redrawn line before anything else is printed.
    void finish();

private:
    std::ostream& err_;
    bool terminal_;
    bool drawn_ = false;
};

}  // namespace kvx::kvxtool
