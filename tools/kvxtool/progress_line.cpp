/*
 * Writes each step as a numbered line, or redraws one line with a bar on a terminal, where drawn_
 * remembers a standing line so that finish wipes it just once.
 */
#include "tools/kvxtool/progress_line.h"

#include <string>
#include <utility>

namespace kvx::kvxtool {

namespace {

constexpr std::size_t barWidth = 20;
// Back to the start of the line and clear it.
constexpr std::string_view wipeLine = "\r\033[K";

}  // namespace

void ProgressLine::show(std::size_t position, std::size_t total, char station, std::string_view step)
{
    const std::string line = "[" + std::to_string(position + 1) + "/" + std::to_string(total) + "] " +
                             std::string(1, station) + ": " + std::string(step);
    if (!terminal_) {
        err_ << line << '\n';
        return;
    }
    // Position counts from 0: for 2 of 8 the text says [3/8] and the bar has 2 * 20 / 8 = 5 marks.
    const std::size_t done = total == 0 ? 0 : position * barWidth / total;
    err_ << wipeLine << '[' << std::string(done, '#') << std::string(barWidth - done, '.') << "] " << line
         << std::flush;
    drawn_ = true;
}

void ProgressLine::finish()
{
    if (std::exchange(drawn_, false))
        err_ << wipeLine << std::flush;
}

}  // namespace kvx::kvxtool
