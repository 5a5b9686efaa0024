/*
 * Logs the motion or voltmeter groups to a CSV file, one line for each tick that finds the log
 * running. startStop() creates the file and writes the header, tick() counts the seconds down and
 * has writeLine() read the groups and append the values, and finish() closes the file and reports
 * the samples. The header and the lines walk the groups with the same count and the same label
 * test, which keeps values under their headings. A stop leaves the file open, so that a later
 * start continues it.
 */
#include "monitor/data_log.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "link/commands.h"
#include "link/host.h"
#include "link/link.h"
#include "setup/monitor_value.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/session.h"
#include "setup/text_file.h"
#include "setup/values.h"

namespace kvx {

namespace {

constexpr std::string_view logCaption = "Motion Data Log";

// The reason of an "<path>: <reason>" error.
std::string reasonOf(const std::string& error, const std::filesystem::path& path)
{
    // Leaves out the path, which the message already names: "/w/1Motion.CSV: Permission denied"
    // becomes "Permission denied". An error without that prefix is kept whole.
    const std::string prefix = path.string() + ": ";
    return error.rfind(prefix, 0) == 0 ? error.substr(prefix.size()) : error;
}

// A steady clock, so that setting the computer's time does not disturb the seconds column or the
// countdown.
std::int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const std::array<MonitorGroup, maxMonitorGroups>* groupsOf(const ControllerSession& session, bool voltmeter)
{
    const auto& groups = voltmeter ? session.voltmeterGroups : session.motionGroups;
    return groups.get();
}

// Groups in order up to the first one without items.
int loggedGroupCount(const std::array<MonitorGroup, maxMonitorGroups>* groups)
{
    if (!groups)
        return 0;
    int count = 0;
    // Item counts of 3, 2, 0, 4 give 2: a group after an empty one is not logged.
    while (count < static_cast<int>(maxMonitorGroups) && (*groups)[static_cast<std::size_t>(count)].itemCount > 0)
        ++count;
    return count;
}

int itemCountOf(const MonitorGroup& group)
{
    return std::clamp<int>(group.itemCount, 0, static_cast<int>(maxMotionItems));
}

// Trimmed, ';' as ',', cut before the first ':'.
std::string columnName(std::string_view label)
{
    const std::size_t first = label.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    // The trim comes before the cut, so a blank in front of the colon stays: " Pos : mm" gives
    // "Pos ".
    label = label.substr(first, label.find_last_not_of(' ') - first + 1);
    std::string name(label.substr(0, label.find(':')));
    std::replace(name.begin(), name.end(), ';', ',');
    return name;
}

}  // namespace

// An empty clock falls back to steadyMs. The station's character starts the file name, so station
// '1' logs motion to 1Motion.CSV.
DataLog::DataLog(ShellServices& services, bool voltmeterGroups, Clock clock)
    : services_(services), entry_(services, *this, Slot::DataLog), voltmeter_(voltmeterGroups),
      clock_(clock ? std::move(clock) : Clock(steadyMs))
{
    std::string name(1, services_.session().identity.stationId);
    name += voltmeter_ ? "VoltMeter.CSV" : "Motion.CSV";
    fileName_ = services_.settings().workingDirectory / name;
}

DataLog::~DataLog()
{
    if (file_)
        std::fclose(file_);
}

std::string DataLog::header() const
{
    std::string text = "SEC,";
    const auto* groups = groupsOf(services_.session(), voltmeter_);
    for (int g = 0; g < loggedGroupCount(groups); ++g) {
        const MonitorGroup& group = (*groups)[static_cast<std::size_t>(g)];
        for (int i = 0; i < itemCountOf(group); ++i) {
            const MonitorItem& item = group.items[static_cast<std::size_t>(i)];
            if (labelledForLog(item))
                text += columnName(item.label.view()) + ",";
        }
    }
    return text + "\n";
}

// A toggle. With the file still open from an earlier start, the header, the start time, the sample
// count and the seconds left all carry on, and secondsToLog is ignored. The time spent stopped
// therefore shows as a gap in the seconds column.
bool DataLog::startStop(int secondsToLog)
{
    if (running_) {
        stop();
        return true;
    }
    const std::int64_t now = clock_();
    if (!file_) {
        std::string error;
        file_ = openForWriting(fileName_, WriteMode::Truncate, &error);
        if (!file_) {
            services_.host().ask("The log file " + fileName_.string() + " could not be created: " +
                                     reasonOf(error, fileName_) + ".",
                                 logCaption, Buttons::Ok, Icon::Error);
            return false;
        }
        // Unbuffered, so that a failed write leaves nothing behind to be written at the close.
        std::setvbuf(file_, nullptr, _IONBF, 0);
        fileLength_ = 0;
        seconds_ = std::clamp(secondsToLog, 0, 9999);
        samples_ = 0;
        startMs_ = now;
        // append() has already told the user. Closing the file here makes the next start create it
        // afresh.
        if (!append(header())) {
            std::fclose(file_);
            file_ = nullptr;
            return false;
        }
    }
    nextSecond_ = now + 1000;
    running_ = true;
    entry_.enter();
    return true;
}

void DataLog::stop()
{
    running_ = false;
    entry_.leave();
}

void DataLog::tick()
{
    // A call that arrives while a tick is still at work is dropped, so two lines cannot mix.
    if (inTick_)
        return;
    inTick_ = true;
    const std::int64_t now = clock_();
    // At most one second is taken off per tick. If the mark is 5000 and the clock 7500, the mark
    // moves to 6000 and the following ticks catch up.
    if (now > nextSecond_) {
        nextSecond_ += 1000;
        seconds_ = std::max(0, seconds_ - 1);
        if (changed)
            changed();
    }
    // Every tick writes a line, whatever its distance from the last one; the countdown only
    // decides when the log ends. With no seconds left, or a close asked for during a tick, the
    // other branch finishes the log.
    if (seconds_ != 0 && file_ && running_ && !closing_) {
        if (!writeLine(now) && changed)
            changed();  // stopped: the button offers Start again
    } else {
        stop();
        finished_ = true;
        if (changed)
            changed();
    }
    inTick_ = false;
}

bool DataLog::writeLine(std::int64_t now)
{
    const ControllerSession& session = services_.session();
    const std::uint8_t typeCode = session.identity.typeCode;
    const char station = session.identity.stationId;
    const MonitorConversion conversion = [this](std::uint16_t raw, float mode) {
        return convertMonitorValue(services_.link(), services_.session(), services_.host(), raw, mode);
    };
    std::string line;
    {
        CLocaleScope cLocale;
        // Seconds since the first start: 1250 ms is written as "1.250,". A decimal comma would
        // split the column.
        appendFormatted(line, "%.3f,", static_cast<double>(now - startMs_) * 0.001);
    }
    // Shared by all groups and cleared only once, so bytes beyond a group's length may be left
    // from the group before. That is why the decoder is given the length.
    std::array<std::uint8_t, monitorBlockSize> block{};
    const auto* groups = groupsOf(session, voltmeter_);
    for (int g = 0; g < loggedGroupCount(groups); ++g) {
        const MonitorGroup& group = (*groups)[static_cast<std::size_t>(g)];
        const std::size_t length =
            static_cast<std::size_t>(std::clamp<int>(group.blockLength, 1, static_cast<int>(monitorBlockSize)));
        const std::span<std::uint8_t> destination(block.data(), length);
        const auto address = static_cast<std::uint32_t>(group.address);
        // Addresses above FFFF need the wide read, because the cast would turn 12345 hexadecimal
        // into 2345.
        const LinkError error = voltmeter_ || address > 0xFFFF
                                    ? readBlock(services_.link(), station, address, destination)
                                    : readBlock16(services_.link(), station, static_cast<std::uint16_t>(address),
                                                  destination);
        if (error != LinkError::None) {
            // The incomplete line is not written.
            running_ = false;
            showLinkError(services_.host(), station, error);
            return false;
        }
        for (int i = 0; i < itemCountOf(group); ++i) {
            const MonitorItem& item = group.items[static_cast<std::size_t>(i)];
            if (!labelledForLog(item))
                continue;
            const auto raw = decodeMonitorRaw(item, block, length, typeCode);
            if (raw && isLogical(item))
                line += logicalMonitorValue(item, *raw) == item.compare ? "1" : "0";
            else if (raw && item.itemType == 'F')
                line += formatMonitorFloat(item.format.view(), scaledMonitorValue(item, *raw, typeCode, conversion));
            else if (raw && (item.itemType == 'H' || item.itemType == 'I'))
                line += formatMonitorInt(item.format.view(), static_cast<int>(*raw));
            // Added even when no value could be decoded or the item type is unknown: the empty
            // cell keeps the later columns in place.
            line += ",";
        }
    }
    line += "\n";
    if (!append(line))
        return false;
    ++samples_;
    return true;
}

bool DataLog::append(const std::string& text)
{
    // fileLength_ grows only after a complete write, so it marks the end of the last whole text
    // and is the length to cut back to on a failure.
    if (std::fwrite(text.data(), 1, text.size(), file_) == text.size() && std::fflush(file_) == 0) {
        fileLength_ += static_cast<long>(text.size());
        return true;
    }
    // Taken first, since the calls that follow may change errno.
    const std::string reason = std::strerror(errno);
    // Cut what of this text reached the file, so that the file ends with a
    // whole line and a restart goes on after it.
    [[maybe_unused]] const int cut = ::ftruncate(::fileno(file_), fileLength_);
    stop();
    services_.host().ask("The log file " + fileName_.string() + " could not be written: " + reason +
                             ". The log stopped.",
                         logCaption, Buttons::Ok, Icon::Error);
    return false;
}

// During a tick the file is still in use, so the close is refused and noted in closing_, which
// makes the next tick stop the log and mark it finished.
bool DataLog::mayClose()
{
    if (inTick_) {
        closing_ = true;
        return false;
    }
    return true;
}

void DataLog::close()
{
    if (mayClose())
        finish();
}

void DataLog::finish()
{
    // A second call does nothing, so the beep and the sample count come only once.
    if (finishedReported_)
        return;
    finishedReported_ = true;
    finished_ = true;
    running_ = false;
    entry_.leave();
    if (file_) {
        std::fclose(file_);
        // Cleared so that the destructor does not close the file again.
        file_ = nullptr;
    }
    services_.host().beep();
    // A log without a single whole line ends with the beep alone.
    if (samples_ != 0) {
        std::string text;
        appendFormatted(text, "%ld samples written to %s", samples_, fileName_.string().c_str());
        services_.host().ask(text, logCaption, Buttons::Ok, Icon::Information);
    }
}

}  // namespace kvx
