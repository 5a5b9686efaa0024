// The data log: the labelled items of the motion data groups (or the channel
// voltmeter's groups) written to "<station>Motion.CSV" ("<station>VoltMeter.CSV")
// in the working directory, one line per main timer tick, for a number of
// seconds. While it runs it holds the data log slot, so the main timer
// serves it alone.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "services/registry_entry.h"
#include "services/window_registry.h"

namespace kvx {

class ShellServices;

class DataLog final : public Screen {
public:
    using Clock = std::function<std::int64_t()>;  // milliseconds

    // `clock` defaults to the steady clock.
    DataLog(ShellServices& services, bool voltmeterGroups, Clock clock = {});
    ~DataLog() override;
    DataLog(const DataLog&) = delete;
    DataLog& operator=(const DataLog&) = delete;

    // The start/stop button. Running: stops (the file stays open). Otherwise,
    // the first time: creates the file (replacing an older one) with its header,
    // taking `secondsToLog`; a file that cannot be created is reported with
    // the reason and nothing starts (false). Then runs.
    bool startStop(int secondsToLog);

    // One line, or the end of the log when the time is up (then `finished`).
    // A line that cannot be written (a full disk) is cut from the file, stops
    // the log and is reported with the file's name and the reason; the
    // samples count only lines that reached the file.
    void tick() override;
    bool polls() const override { return running_; }
    // Refused while a line is being written; the close then follows the tick.
    bool mayClose() override;
    void close() override;

    // Ends the log: stops, closes the file, beeps and reports the samples.
    void finish();

    // The dialog closes when this is set (time up, or a close during a tick).
    bool finished() const { return finished_; }
    bool running() const { return running_; }
    int seconds() const { return seconds_; }
    long samples() const { return samples_; }
    const std::filesystem::path& fileName() const { return fileName_; }
    // Called when the seconds change or the log finishes (the dialog updates).
    std::function<void()> changed;

    // The file's header line for these groups.
    std::string header() const;

private:
    bool writeLine(std::int64_t now);
    // Writes `text` at the end of the file; on failure cuts it off again, stops and says why.
    bool append(const std::string& text);
    void stop();

    ShellServices& services_;
    RegistryEntry entry_;
    bool voltmeter_;
    Clock clock_;
    std::filesystem::path fileName_;
    std::FILE* file_ = nullptr;
    long fileLength_ = 0;  // bytes of whole lines in the file
    int seconds_ = 10;
    bool running_ = false;
    bool inTick_ = false;
    bool closing_ = false;
    bool finished_ = false;
    bool finishedReported_ = false;
    long samples_ = 0;
    std::int64_t startMs_ = 0;
    std::int64_t nextSecond_ = 0;
};

}  // namespace kvx
