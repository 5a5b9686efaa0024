// The plots' recording files, text in C printf notation:
//   .MPV (multi-plot)  "MultiPlot, count, position", a line per trace, then
//                       "time,v1,...,vn" per sample;
//   .XYV (X-Y plot)    "XYPlot", the X and the Y axis line, then "time,x,y" per point;
//   .SPV (single plot) "sec,label", then "time,value" per sample.
// Written as the plots save them; read as untrusted input: every field is
// checked, and a file that does not hold a plot is refused with a message, so
// that the caller keeps what it shows. kvxtool's plot-csv reads them the same way.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plots/plot_trace.h"

namespace kvx {

class StripChart;

constexpr std::size_t maxPlotFileBytes = 64u << 20;
// More samples than any plot keeps, with room for hand-made files.
constexpr int maxLoadedSamples = 1 << 18;
// Loading grows the ring by these many samples whenever it is full.
constexpr int loadGrowthStrip = 200;
constexpr int loadGrowthXy = 5;

// A trace or axis line of a file.
struct PlotFileTrace {
    std::string label;
    int group = freeAddressIndex;
    int itemIndex = freeAddressIndex;
    int width = 1;
    int length = 2;
    std::int32_t address = 0;
    std::uint32_t colour = 0;
    float max = 0;
    float min = 0;
    std::optional<char> station;  // the trace's own station
    bool recorded = true;         // false: its oldest is -1, it has no samples
};

enum class PlotFileKind { MultiPlot, XyPlot, SinglePlot };

// What a file holds: its traces (the single plot's label as one trace), and
// the samples in the file's order, each a time and one value per trace.
struct PlotRecording {
    PlotFileKind kind = PlotFileKind::MultiPlot;
    std::vector<PlotFileTrace> traces;
    std::vector<float> samples;  // (1 + traces) floats per sample
    int sampleCount() const;
    float time(int sample) const;
    float value(int sample, int trace) const;
};

struct PlotFileRead {
    std::optional<PlotRecording> recording;
    // Why it was refused: the message box's text and caption.
    std::string message;
    std::string caption;
    explicit operator bool() const { return recording.has_value(); }
};

// `shownName` is the name the messages give the file.
PlotFileRead readMultiPlotFile(const std::filesystem::path& path, const std::string& shownName);
PlotFileRead readXyPlotFile(const std::filesystem::path& path, const std::string& shownName);
PlotFileRead readSinglePlotFile(const std::filesystem::path& path, const std::string& shownName);
// By the name's extension (.MPV, .XYV, .SPV in any case), else by the first line.
PlotFileRead readPlotFile(const std::filesystem::path& path, const std::string& shownName);

// The file texts. A label's "," (the files' field separator) is written as ";".
std::string multiPlotText(const StripChart& chart);
// The points from `first` to `last`, both included, in ring order.
struct XyPointsView {
    const float* points = nullptr;  // 3 floats a point: time, x, y
    int capacity = 0;
    int first = -1;
    int last = -1;
};
std::string xyPlotText(const PlotTrace& x, const PlotTrace& y, const XyPointsView& points);
std::string singlePlotText(const StripChart& chart);

// A file's trace line as a trace (label, indices, width, length, address,
// colour, range, station); the item copy holds only the label and the range,
// so the trace is not readable until refreshed.
PlotTrace traceFromFile(const PlotFileTrace& line);
// The label as the files write it: "," as ";", a control character as a
// blank, an empty label as one blank.
std::string fileLabel(std::string_view label);

// A loaded trace takes its item from the source's groups when that item is
// still there with the file's label, and becomes readable (false otherwise);
// a usable range from the file stays.
bool refreshLoadedTrace(PlotTrace& trace, const MonitorGroups& groups, PlotSourceKind kind, std::uint8_t typeCode);
// A loaded range with max <= min, or one that the file's six decimals would
// make so (max and min within a millionth), becomes the item's own range,
// else 100 .. -100.
void settleLoadedRange(PlotTrace& trace, const MonitorGroups& groups, PlotSourceKind kind);

class SampleRing;
// The recording's samples into an emptied ring from position 0, growing it as
// loading does; then every trace starts at 0. False when the memory cannot be had.
bool loadRecording(SampleRing& ring, const PlotRecording& recording);

class Host;
// Writes a plot file through a temporary file; a failure is shown ("save file"). True when written.
bool writePlotFile(Host& host, const std::filesystem::path& path, const std::string& text);

// The recording as CSV: "time" and the labels (trimmed, quoted where needed),
// then a row per sample.
std::string recordingCsv(const PlotRecording& recording);

}  // namespace kvx
