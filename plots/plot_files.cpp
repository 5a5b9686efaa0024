/*
 * Turns plot recordings into text and back, for three layouts that share their sample form and, in
 * two of them, a trace-line form. Reading goes from the file to one string, to lines that are
 * views into it, to fields, and ends in a PlotRecording or in a refusal without one. From there
 * traceFromFile and loadRecording make live traces and ring samples. Writing goes from the sample
 * ring or the X-Y points through fileLabel and "%f". Both directions must agree on separators,
 * label spelling and field counts, so a change to a writer needs the matching change in its
 * reader.
 */
#include "plots/plot_files.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "link/host.h"
#include "plots/strip_chart.h"
#include "setup/text_file.h"

namespace kvx {

namespace {

// Counted in bytes without the line end. One longer line refuses the whole file before a field of
// it is parsed.
constexpr std::size_t maxLineLength = 4096;
// Taken from the label member itself, so the limit follows its capacity and a label that passes
// the check fits when traceFromFile puts it into an item.
constexpr std::size_t maxLabelLength = decltype(MonitorItem::label)::capacity;
constexpr int maxGroupIndex = static_cast<int>(maxMonitorGroups) - 1;
constexpr int maxItemIndex = static_cast<int>(maxMotionItems) - 1;

// Keeps empty fields: "a,,b" gives three and "a," gives two. Even an empty line gives one empty
// field, which is why callers may look at element 0 without checking the size. The fields are
// views and live no longer than the text behind the line.
std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            return fields;
        start = comma + 1;
    }
}

// Blanks around the number are allowed, but from_chars must stop exactly at the field's end, so
// "12x" and "1.5" give nothing. A number too large for Int gives nothing as well, rather than
// being cut down.
template <typename Int>
std::optional<Int> integerField(std::string_view field)
{
    field = trimBlanks(field);
    // from_chars takes no leading plus sign, so it is dropped first.
    if (field.starts_with('+'))
        field.remove_prefix(1);
    Int value{};
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (field.empty() || error != std::errc() || end != field.data() + field.size())
        return std::nullopt;
    return value;
}

std::optional<float> floatField(std::string_view field)
{
    field = trimBlanks(field);
    if (field.starts_with('+'))
        field.remove_prefix(1);
    float value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // from_chars also reads "inf" and "nan", which would spoil ranges and samples, hence the
    // isfinite test.
    if (field.empty() || error != std::errc() || end != field.data() + field.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A value as a file keeps it: written with "%f", read back.
std::optional<float> asWritten(float value)
{
    // floatField knows only the point as decimal separator, so "%f" must not follow a locale that
    // writes a comma.
    const CLocaleScope cLocale;
    std::string text;
    appendFormatted(text, "%f", static_cast<double>(value));
    return floatField(text);
}

// A loaded range is one only when it survives the file: max and min that the
// six decimals of "%f" make equal (or that overflow) are none, or the saved
// file would come back with another range.
bool keepableRange(float max, float min)
{
    // For example, max 0.0000004 and min 0 are in order as floats, yet both are written "0.000000"
    // and come back equal, so the range is turned down.
    const auto writtenMax = asWritten(max);
    const auto writtenMin = asWritten(min);
    return usableRange(max, min) && writtenMax && writtenMin && usableRange(*writtenMax, *writtenMin);
}

bool holdsControlCharacter(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20; the
        // cast keeps non-ASCII letters in labels from being taken for control characters.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

bool stationId(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

bool dataLength(int length)
{
    return length == 1 || length == 2 || length == 4 || length == 8;
}

// The file's lines without their line ends (LF or CR LF).
struct Lines {
    std::vector<std::string_view> lines;
    bool tooLong = false;
};

Lines splitLines(std::string_view text)
{
    Lines out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        out.tooLong = out.tooLong || line.size() > maxLineLength;
        out.lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return out;
}

// Builds the refusal of one file kind: the kind's message, and a second line saying why.
class Refusal {
public:
    Refusal(std::string firstLine, std::string caption) : firstLine_(std::move(firstLine)), caption_(std::move(caption))
    {
    }
    PlotFileRead operator()(const std::string& why = {}) const
    {
        // The recording stays unset, and that is what makes the result test false.
        PlotFileRead read;
        read.message = why.empty() ? firstLine_ : firstLine_ + "\n" + why;
        read.caption = caption_;
        return read;
    }

private:
    std::string firstLine_;
    std::string caption_;
};

// A trace or axis line: label, group, item, width, length, address, colour,
// max, min, [oldest,] [station]. `withOldest`: the multi-plot's form.
std::optional<PlotFileTrace> parseTraceLine(std::string_view line, bool withOldest, std::string& why)
{
    const auto fields = splitFields(line);
    // Whether a station is given shows only in the field count: 9 or 10 for an axis line, 10 or 11
    // for a multi-plot's trace line. Each return without a trace sets `why` first, which the
    // caller builds its message from.
    const std::size_t required = withOldest ? 10 : 9;
    if (fields.size() != required && fields.size() != required + 1) {
        why = "it does not have the fields of a trace";
        return std::nullopt;
    }
    PlotFileTrace trace;
    // The label is taken untrimmed, so the single blank that fileLabel writes for an empty label
    // passes here.
    if (fields[0].empty()) {
        why = "its label is empty";
        return std::nullopt;
    }
    if (fields[0].size() > maxLabelLength) {
        why = "its label is longer than " + std::to_string(maxLabelLength) + " characters";
        return std::nullopt;
    }
    if (holdsControlCharacter(fields[0])) {
        why = "its label holds a control character";
        return std::nullopt;
    }
    trace.label = std::string(fields[0]);
    const auto group = integerField<int>(fields[1]);
    const auto item = integerField<int>(fields[2]);
    const auto width = integerField<int>(fields[3]);
    const auto length = integerField<int>(fields[4]);
    const auto address = integerField<std::int32_t>(fields[5]);
    // Read wider than 32 bits, so that a colour such as 4294967295 can be read too; the mask below
    // keeps its low 24 bits, 16777215.
    const auto colour = integerField<std::int64_t>(fields[6]);
    const auto max = floatField(fields[7]);
    const auto min = floatField(fields[8]);
    // An axis line has no such field; the 0 in its place makes the trace count as recorded.
    const auto oldest = withOldest ? integerField<long long>(fields[9]) : std::optional<long long>(0);
    const bool oldestRead = oldest.has_value();
    if (!group || !item || !width || !length || !address || !colour || !max || !min || !oldestRead) {
        why = "a number in it cannot be read";
        return std::nullopt;
    }
    // Both indices must be freeAddressIndex to mean a free address. When only one is, the pair
    // goes through the range check below.
    const bool freeAddress = *group == freeAddressIndex && *item == freeAddressIndex;
    if (!freeAddress && (*group < 0 || *group > maxGroupIndex || *item < 0 || *item > maxItemIndex)) {
        why = "its group or item does not exist";
        return std::nullopt;
    }
    if (!dataLength(*length)) {
        why = "its data length " + std::to_string(*length) + " is no data type's";
        return std::nullopt;
    }
    if (*address < 0) {
        why = "its address is negative";
        return std::nullopt;
    }
    trace.group = *group;
    trace.itemIndex = *item;
    // A width out of range is pulled to the nearest limit, whereas a wrong group, item, length or
    // address refuses the line.
    trace.width = std::clamp(*width, minLineWidth, maxLineWidth);
    trace.length = *length;
    trace.address = *address;
    trace.colour = static_cast<std::uint32_t>(*colour) & 0x00FFFFFFu;
    trace.max = *max;
    trace.min = *min;
    // A trace added while the plot was paused has no samples (-1).
    trace.recorded = *oldest >= 0;
    if (fields.size() == required + 1) {
        // appendTraceLine puts a blank on each side of the station, so it is trimmed before its
        // length is checked.
        const std::string_view station = trimBlanks(fields[required]);
        if (station.size() != 1 || !stationId(station.front())) {
            why = "its station is not a station id";
            return std::nullopt;
        }
        trace.station = station.front();
    }
    return trace;
}

// Samples of `values` numbers after the time, one a line; blank lines are passed over.
bool parseSamples(const std::vector<std::string_view>& lines, std::size_t first, int values, PlotRecording& out,
                  std::string& why)
{
    // `values` must equal the number of traces already in `out`, because sampleCount divides by
    // the trace count plus one. Without traces the stride is 1 and a line holds just the time.
    const std::size_t stride = static_cast<std::size_t>(values) + 1;
    for (std::size_t n = first; n < lines.size(); ++n) {
        if (trimBlanks(lines[n]).empty())
            continue;
        const auto fields = splitFields(lines[n]);
        if (fields.size() != stride) {
            // Lines are indexed from 0 but named from 1 in the messages, and the blank ones passed
            // over count too.
            why = "line " + std::to_string(n + 1) + " does not hold " + std::to_string(stride) + " numbers";
            return false;
        }
        // Tested before the numbers are added, so exactly maxLoadedSamples (262144) are accepted
        // and one more is refused.
        if (out.sampleCount() >= maxLoadedSamples) {
            why = "it holds more than " + std::to_string(maxLoadedSamples) + " samples";
            return false;
        }
        // A field that fails may leave part of a sample in `out`; both callers then drop the whole
        // recording.
        for (const std::string_view field : fields) {
            const auto number = floatField(field);
            if (!number) {
                why = "line " + std::to_string(n + 1) + " holds something that is not a number";
                return false;
            }
            out.samples.push_back(*number);
        }
    }
    return true;
}

// The trace (or axis) lines after the header, then the samples: a value per trace after each time.
template <typename LineName>
PlotFileRead readTracesAndSamples(const std::vector<std::string_view>& lines, PlotFileKind kind, int count,
                                  const Refusal& refuse, LineName lineName)
{
    PlotRecording recording;
    recording.kind = kind;
    std::string why;
    for (int i = 0; i < count; ++i) {
        const std::size_t n = static_cast<std::size_t>(i) + 1;
        const auto trace =
            n < lines.size() ? parseTraceLine(lines[n], kind == PlotFileKind::MultiPlot, why) : std::nullopt;
        // When the file ends too early, parseTraceLine is not called and `why` stays empty; that
        // tells a missing line from a faulty one.
        if (!trace)
            return refuse(lineName(i) + ": " + (why.empty() ? "missing" : why) + ".");
        recording.traces.push_back(*trace);
    }
    if (!parseSamples(lines, static_cast<std::size_t>(count) + 1, count, recording, why))
        return refuse("Data: " + why + ".");
    return {std::move(recording), {}, {}};
}

std::optional<std::string> readWhole(const std::filesystem::path& path, std::string& why);

// The file's text split into lines (views into `content`), or the refusal when
// it cannot be read or holds a line too long for a plot file.
std::optional<PlotFileRead> readLinesOf(const std::filesystem::path& path, const Refusal& refuse, std::string& content,
                                        Lines& text)
{
    std::string why;
    auto read = readWhole(path, why);
    if (!read)
        return refuse(why);
    // `content` belongs to the caller and must outlive `text`. It is moved to its final place
    // before the split, since moving a string afterwards may leave the views pointing at its old
    // storage.
    content = std::move(*read);
    text = splitLines(content);
    if (text.tooLong)
        return refuse("A line of it is longer than " + std::to_string(maxLineLength) + " characters.");
    // No value means success here: the result is the refusal, and the lines are in `text`.
    return std::nullopt;
}

std::optional<std::string> readWhole(const std::filesystem::path& path, std::string& why)
{
    std::string content;
    const TextFileRead read = readTextFile(path, maxPlotFileBytes, content);
    if (!read) {
        // The shift by 20 turns bytes into MiB, so the limit of 64u << 20 is shown as 64.
        why = read.failure == ReadFailure::TooLarge ? "it is larger than " + std::to_string(maxPlotFileBytes >> 20) + " MiB"
                                                    : read.reason;
        return std::nullopt;
    }
    normalizeLineEnds(content);
    return content;
}

// Changes only a to z and asks no locale, so ".mpv" and ".Mpv" both give ".MPV".
std::string upperExtension(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    for (char& c : extension)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return extension;
}

// Writes the form parseTraceLine reads. `oldest` must be given for a multi-plot and left out for
// an axis line, or the fields no longer match the reader's `withOldest`.
void appendTraceLine(std::string& out, const PlotTrace& trace, std::optional<int> oldest)
{
    // Cut to 24 bits, the colour fits an int and is written as a number that is not negative.
    appendFormatted(out, "%s, %d, %d, %d, %d, %d, %d, %f, %f", fileLabel(trace.item.label.view()).c_str(),
                    trace.group, trace.itemIndex, trace.width, trace.length, static_cast<int>(trace.address),
                    static_cast<int>(trace.colour & 0x00FFFFFFu), static_cast<double>(trace.max()),
                    static_cast<double>(trace.min()));
    if (oldest)
        appendFormatted(out, ", %d", *oldest);
    if (trace.ownStation)
        appendFormatted(out, ", %c \n", trace.station);
    else
        out += " \n";
}

// Text without a comma, quote or line end goes out unchanged. Other text is put in quotes with
// each inner quote doubled, so a"b becomes "a""b".
std::string csvField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace

int PlotRecording::sampleCount() const
{
    // The time counts as a column, so the stride is at least 1 and the division is defined even
    // without traces. An incomplete last sample is not counted.
    const std::size_t stride = traces.size() + 1;
    return static_cast<int>(samples.size() / stride);
}

float PlotRecording::time(int sample) const
{
    return samples[static_cast<std::size_t>(sample) * (traces.size() + 1)];
}

float PlotRecording::value(int sample, int trace) const
{
    // With 2 traces the stride is 3, so trace 1 of sample 3 is at 3 * 3 + 1 + 1 = 11. Neither
    // index is checked; the caller must stay below sampleCount and the number of traces.
    return samples[static_cast<std::size_t>(sample) * (traces.size() + 1) + 1 + static_cast<std::size_t>(trace)];
}

PlotFileRead readMultiPlotFile(const std::filesystem::path& path, const std::string& shownName)
{
    const Refusal refuse(shownName + " is not a valid MultiPlot file.", "invalid multiplot file ");
    std::string content;
    Lines text;
    if (auto refused = readLinesOf(path, refuse, content, text))
        return std::move(*refused);
    const auto header = splitFields(text.lines.empty() ? std::string_view() : text.lines[0]);
    if (header[0] != "MultiPlot")
        return refuse();
    // The position after the count is not read: loadRecording fills an emptied ring from its
    // start, so the saved position has no use there.
    const auto count = header.size() >= 2 ? integerField<int>(header[1]) : std::nullopt;
    if (!count || *count < 0 || *count > maxPlotTraces)
        return refuse("It must hold 0 to " + std::to_string(maxPlotTraces) + " traces.");
    return readTracesAndSamples(text.lines, PlotFileKind::MultiPlot, *count, refuse,
                                [](int i) { return "Trace line " + std::to_string(i + 1); });
}

PlotFileRead readXyPlotFile(const std::filesystem::path& path, const std::string& shownName)
{
    const Refusal refuse(shownName + " is not a valid XYPlot file.", "invalid XYPlot file ");
    std::string content;
    Lines text;
    if (auto refused = readLinesOf(path, refuse, content, text))
        return std::move(*refused);
    if (text.lines.empty() || splitFields(text.lines[0])[0] != "XYPlot")
        return refuse();
    return readTracesAndSamples(text.lines, PlotFileKind::XyPlot, 2, refuse,
                                [](int i) { return std::string(i == 0 ? "X" : "Y") + " axis line"; });
}

PlotFileRead readSinglePlotFile(const std::filesystem::path& path, const std::string& shownName)
{
    const Refusal refuse(shownName + " is not a valid single plot file.", "Open file");
    std::string content;
    Lines text;
    if (auto refused = readLinesOf(path, refuse, content, text))
        return std::move(*refused);
    std::string why;
    const auto header = splitFields(text.lines.empty() ? std::string_view() : text.lines[0]);
    // Exactly two fields are accepted. A comma inside the label would make a third, which is why
    // fileLabel replaces it.
    if (header.size() != 2 || header[0].empty() || header[1].empty())
        return refuse("Its first line must be \"sec,\" and the label.");
    if (header[1].size() > maxLabelLength)
        return refuse("Its label is longer than " + std::to_string(maxLabelLength) + " characters.");
    if (holdsControlCharacter(header[1]))
        return refuse("Line 1: its label holds a control character.");
    PlotRecording recording;
    recording.kind = PlotFileKind::SinglePlot;
    // This layout gives only a label, so the other members keep their defaults. Max and min are
    // both 0, which is no range until settleLoadedRange puts one in.
    PlotFileTrace trace;
    trace.label = std::string(header[1]);
    recording.traces.push_back(trace);
    if (!parseSamples(text.lines, 1, 1, recording, why))
        return refuse("Data: " + why + ".");
    return {std::move(recording), {}, {}};
}

PlotFileRead readPlotFile(const std::filesystem::path& path, const std::string& shownName)
{
    // A known extension decides alone, whatever the first line says.
    const std::string extension = upperExtension(path);
    if (extension == ".MPV")
        return readMultiPlotFile(path, shownName);
    if (extension == ".XYV")
        return readXyPlotFile(path, shownName);
    if (extension == ".SPV")
        return readSinglePlotFile(path, shownName);
    std::string why;
    // Read here just for the first field, and again by the chosen reader. When reading fails the
    // field is empty and the multi-plot reader takes over; it tries again and refuses with the
    // reason, so `why` is not needed here.
    const auto content = readWhole(path, why);
    const std::string_view first = content ? std::string_view(*content).substr(0, content->find_first_of(",\r\n"))
                                           : std::string_view();
    if (first == "XYPlot")
        return readXyPlotFile(path, shownName);
    if (first == "sec")
        return readSinglePlotFile(path, shownName);
    return readMultiPlotFile(path, shownName);
}

std::string fileLabel(std::string_view label)
{
    // Characters are replaced one for one ("a,b" becomes "a;b"), so a label that is not empty
    // keeps its length and stays within the readers' limit.
    std::string text(label);
    for (char& c : text)
        if (c == ',')
            c = ';';
        else if (holdsControlCharacter(std::string_view(&c, 1)))
            c = ' ';
    // A field the readers can tell from a missing one.
    return text.empty() ? " " : text;
}

bool refreshLoadedTrace(PlotTrace& trace, const MonitorGroups& groups, PlotSourceKind kind, std::uint8_t typeCode)
{
    const MonitorItem* item = itemAt(groups, kind, trace.group, trace.itemIndex);
    // Both labels go through fileLabel because the loaded one was altered when written: an item
    // "a,b" is "a;b" in the file and would not match otherwise. On a mismatch the trace is left as
    // it was.
    if (!item || fileLabel(item->label.view()) != fileLabel(trace.item.label.view()))
        return false;
    // Taken before the item is replaced, as the source's item brings its own range along.
    const float max = trace.max();
    const float min = trace.min();
    trace.item = *item;
    trace.length = static_cast<int>(kindSize(item->dataType, typeCode));
    trace.readable = true;
    if (keepableRange(max, min)) {
        trace.item.rangeMax = max;
        trace.item.rangeMin = min;
    }
    return true;
}

void settleLoadedRange(PlotTrace& trace, const MonitorGroups& groups, PlotSourceKind kind)
{
    if (keepableRange(trace.max(), trace.min()))
        return;
    const MonitorItem* item = itemAt(groups, kind, trace.group, trace.itemIndex);
    // `item` is tested first because itemAt may find nothing; the fixed range below then applies.
    const bool own = item && usableRange(item->rangeMax, item->rangeMin);
    trace.item.rangeMax = own ? item->rangeMax : 100.0f;
    trace.item.rangeMin = own ? item->rangeMin : -100.0f;
}

bool loadRecording(SampleRing& ring, const PlotRecording& recording)
{
    // Emptied before anything is appended, so after a false return the ring's earlier samples are
    // gone too.
    ring.reset();
    const int count = static_cast<int>(recording.traces.size());
    // At least one element, so that data() points at real storage even for a recording without
    // traces.
    std::vector<float> values(static_cast<std::size_t>(std::max(count, 1)));
    for (int s = 0; s < recording.sampleCount(); ++s) {
        for (int i = 0; i < count; ++i)
            values[static_cast<std::size_t>(i)] = recording.value(s, i);
        if (!ring.append(recording.time(s), values.data(), count, loadGrowthStrip))
            return false;
    }
    // A trace without samples still has a column in the file, and its numbers were appended with
    // the rest; these flags tell finishLoad which traces were recorded.
    std::vector<bool> recorded;
    for (const PlotFileTrace& trace : recording.traces)
        recorded.push_back(trace.recorded);
    ring.finishLoad(recorded);
    return true;
}

PlotTrace traceFromFile(const PlotFileTrace& line)
{
    PlotTrace trace;
    trace.item.label = line.label;
    trace.item.rangeMax = line.max;
    trace.item.rangeMin = line.min;
    trace.group = line.group;
    trace.itemIndex = line.itemIndex;
    trace.width = line.width;
    trace.length = line.length;
    trace.address = line.address;
    trace.colour = line.colour;
    trace.ownStation = line.station.has_value();
    // The '\0' is only a filler: ownStation has to be tested before the station is used.
    trace.station = line.station.value_or('\0');
    trace.readable = false;
    return trace;
}

std::string multiPlotText(const StripChart& chart)
{
    const SampleRing& ring = chart.ring();
    CLocaleScope cLocale;
    std::string out;
    // The samples from the first trace that has any: the first one (added
    // while paused) may have none. When none is written (no trace holds
    // samples, or there is no trace) the position says so.
    int first = 0;
    // The bound stops at the last trace, so the search does not run past it when none has samples.
    // With oldest values -1, -1, 4 it ends at 2.
    while (first + 1 < chart.traceCount() && ring.oldest(first) < 0)
        ++first;
    const int samples = chart.traceCount() > 0 ? ring.count(first) : 0;
    appendFormatted(out, "MultiPlot, %d, %d \n", chart.traceCount(), samples > 0 ? ring.writePos() : 0);
    for (int i = 0; i < chart.traceCount(); ++i)
        appendTraceLine(out, chart.trace(i), ring.oldest(i));
    // `s` walks the ring's slots from the oldest on, while `k` counts samples and ends the loop.
    // Each row has a column even for a trace whose oldest is -1, because parseSamples wants one
    // value per trace.
    for (int k = 0, s = ring.oldest(first); k < samples; ++k, s = ring.next(s)) {
        appendFormatted(out, "%f", static_cast<double>(ring.time(s)));
        for (int i = 0; i < chart.traceCount(); ++i)
            appendFormatted(out, ",%f", static_cast<double>(ring.value(s, i)));
        out += '\n';
    }
    return out;
}

std::string xyPlotText(const PlotTrace& x, const PlotTrace& y, const XyPointsView& points)
{
    CLocaleScope cLocale;
    std::string out = "XYPlot\n";
    appendTraceLine(out, x, std::nullopt);
    appendTraceLine(out, y, std::nullopt);
    // Without points the text ends after the axis lines, which readXyPlotFile accepts as a plot
    // with no samples.
    if (points.capacity <= 0 || points.first < 0 || points.last < 0)
        return out;
    // The end test follows the write, so a single point (first equal to last) is written once.
    // With capacity 5, first 3 and last 1 the order is 3, 4, 0, 1. `last` must be below the
    // capacity, or the loop never meets it.
    for (int p = points.first;; p = (p + 1) % points.capacity) {
        const float* point = points.points + static_cast<std::ptrdiff_t>(p) * 3;
        appendFormatted(out, "%f,%f,%f \n", static_cast<double>(point[0]), static_cast<double>(point[1]),
                        static_cast<double>(point[2]));
        if (p == points.last)
            break;
    }
    return out;
}

std::string singlePlotText(const StripChart& chart)
{
    const SampleRing& ring = chart.ring();
    CLocaleScope cLocale;
    std::string out;
    // The string from fileLabel is a temporary that lives until this statement ends, long enough
    // for its c_str().
    appendFormatted(out, "sec,%s\n", chart.traceCount() > 0 ? fileLabel(chart.trace(0).item.label.view()).c_str() : "");
    const int samples = ring.count(0);
    for (int k = 0, s = ring.oldest(0); k < samples; ++k, s = ring.next(s))
        appendFormatted(out, "%f,%f\n", static_cast<double>(ring.time(s)), static_cast<double>(ring.value(s, 0)));
    return out;
}

bool writePlotFile(Host& host, const std::filesystem::path& path, const std::string& text)
{
    std::string error;
    // The reason replaceFile gives becomes the text of the message box.
    if (replaceFile(path, text, &error))
        return true;
    host.ask(error, "save file", Buttons::Ok, Icon::Warning);
    return false;
}

std::string recordingCsv(const PlotRecording& recording)
{
    // With a decimal comma, 12.5 would fall into two columns.
    CLocaleScope cLocale;
    std::string out = "time";
    // Labels are quoted rather than altered as fileLabel does, since a quoted CSV field can hold a
    // comma.
    for (const PlotFileTrace& trace : recording.traces)
        out += "," + csvField(trimmedLabel(trace.label));
    out += '\n';
    const int columns = static_cast<int>(recording.traces.size());
    for (int s = 0; s < recording.sampleCount(); ++s) {
        appendFormatted(out, "%f", static_cast<double>(recording.time(s)));
        // A trace without samples gets an empty field instead of the file's number, so that later
        // columns stay under their labels.
        for (int i = 0; i < columns; ++i)
            if (recording.traces[static_cast<std::size_t>(i)].recorded)
                appendFormatted(out, ",%f", static_cast<double>(recording.value(s, i)));
            else
                out += ',';
        out += '\n';
    }
    return out;
}

}  // namespace kvx
