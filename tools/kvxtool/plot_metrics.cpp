// kvxtool plot-metrics FILE: the step-response figures of a trace of a
// multi-plot or single plot recording, as the plots' Step Response gives them.
#include "tools/kvxtool/command_support.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "plots/plot_files.h"
#include "plots/plot_trace.h"
#include "plots/step_response.h"
#include "plots/trace_series.h"
#include "setup/text_file.h"
#include "tools/kvxtool/json_output.h"

namespace kvx::kvxtool {

namespace {

// Exit status for a recording that cannot be read or measured; wrong arguments throw UsageError
// instead.
constexpr int refused = 1;

// The defaults measure the whole of the first trace: infinite ends cut nothing off, and an unset
// command means no command trace is handed to the measurement.
struct MetricsArguments {
    std::string file;
    std::string trace = "1";
    std::optional<std::string> command;
    double from = -std::numeric_limits<double>::infinity();
    double to = std::numeric_limits<double>::infinity();
    double band = defaultSettlingBand;
    bool json = false;
};

// from_chars reads a decimal point whatever the locale. The text must be used up to its end, so
// "1.5s" is refused, and so is "inf", which from_chars itself would accept.
double number(const std::string& option, const std::string& text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end || !std::isfinite(value))
        throw UsageError("kvxtool: plot-metrics " + option + " needs a number, not \"" + text + "\"");
    return value;
}

MetricsArguments parseArguments(const std::vector<std::string>& args)
{
    MetricsArguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool valued = arg == "--trace" || arg == "--command" || arg == "--from" || arg == "--to" || arg == "--band";
        // Checked once here, so that the branches below can step to args[++i] without running off
        // the end.
        if (valued && i + 1 >= args.size())
            throw UsageError("kvxtool: plot-metrics " + arg + " needs a value");
        // The next word is taken as the value whatever it looks like, so "--trace --json" asks for
        // a trace labelled "--json". A repeated option keeps its last value, while a second file
        // name falls through to the refusal.
        if (arg == "--trace")
            parsed.trace = args[++i];
        else if (arg == "--command")
            parsed.command = args[++i];
        else if (arg == "--from")
            parsed.from = number(arg, args[++i]);
        else if (arg == "--to")
            parsed.to = number(arg, args[++i]);
        else if (arg == "--band")
            parsed.band = number(arg, args[++i]) / 100.0;
        else if (arg == "--json")
            parsed.json = true;
        else if (!arg.starts_with("--") && parsed.file.empty())
            parsed.file = arg;
        else
            throw UsageError("kvxtool: plot-metrics does not take " + arg);
    }
    if (parsed.file.empty())
        throw UsageError("kvxtool: plot-metrics needs a file");
    // The band is already a fraction here: "--band 5" has been stored as 0.05.
    if (!(parsed.band > 0 && parsed.band < 1))
        throw UsageError("kvxtool: plot-metrics --band is a percentage above 0 and below 100");
    // Equal ends are refused too. With just one of the two given, the other is still infinite and
    // the test passes.
    if (!(parsed.from < parsed.to))
        throw UsageError("kvxtool: plot-metrics --from must come before --to");
    return parsed;
}

// A label as it stands, without its closing ":" or without its unit too.
bool labelMatches(std::string_view label, std::string_view wanted)
{
    // Trims on both sides of removing one closing colon, so " Speed : " is compared as "Speed".
    const auto bare = [](std::string_view text) {
        text = trimBlanks(text);
        return trimBlanks(text.ends_with(':') ? text.substr(0, text.size() - 1) : text);
    };
    return bare(label) == bare(wanted) || labelName(label) == bare(wanted);
}

// A trace by its number (from 1) or its label.
int traceIndex(const PlotRecording& recording, const std::string& wanted, const std::string& file)
{
    const int count = static_cast<int>(recording.traces.size());
    // A number within the trace count is tried before the labels, so "2" means the second trace
    // even if another one is labelled "2". Zero fails the lower bound and is then looked up as a
    // label.
    if (const auto n = parseNumber(wanted, 10, static_cast<std::uint32_t>(count)); n && *n >= 1)
        return static_cast<int>(*n) - 1;
    // When several traces share a label, the first one wins.
    for (int i = 0; i < count; ++i)
        if (labelMatches(recording.traces[static_cast<std::size_t>(i)].label, wanted))
            return i;
    throw UsageError("kvxtool: " + file + " has no trace \"" + wanted + "\" (it has " + std::to_string(count) +
                     (count == 1 ? " trace)" : " traces)"));
}

Json figuresJson(const StepFigures& f)
{
    // A response without a settling time keeps the key with a null.
    Json figures = {
        {"initial", f.initial},       {"final", f.final},
        {"step", f.step},             {"rise_time", f.riseTime},
        {"overshoot_pct", f.overshootPct}, {"peak_time", f.peakTime},
        {"settling_time", f.settlingTime ? Json(*f.settlingTime) : Json()},
    };
    // Unlike the settling time, this key is left out altogether when there is no figure.
    if (f.steadyStateError)
        figures["steady_state_error"] = *f.steadyStateError;
    return figures;
}

void printTable(const StepFigures& f, const PlotFileTrace& trace, const TraceSeries& span, std::ostream& out)
{
    // "%.3f" takes its decimal mark from the C locale, so the scope is opened before the
    // formatting starts.
    CLocaleScope cLocale;
    std::string head = "Trace \"" + trimmedLabel(trace.label) + "\"";
    // front() and back() need at least one sample; the command comes here only after measureStep
    // has given figures for this span.
    appendFormatted(head, ", %d samples from %.3f s to %.3f s\n", span.size(), span.time.front(), span.time.back());
    out << head << stepFiguresText(f, labelUnit(trace.label));
}

}  // namespace

int plotMetricsCommand(const Options&, const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const MetricsArguments parsed = parseArguments(args);
    const PlotFileRead read = readPlotFile(parsed.file, parsed.file);
    if (!read) {
        err << read.message << '\n';
        return refused;
    }
    const PlotRecording& recording = *read.recording;
    // Tested before the trace is looked up, so an X-Y plot gets this message even when the trace
    // asked for does not exist.
    if (recording.kind == PlotFileKind::XyPlot) {
        err << "kvxtool: plot-metrics measures multi-plot (.MPV) and single plot (.SPV) recordings; " << parsed.file
            << " is an X-Y plot\n";
        return refused;
    }
    const int trace = traceIndex(recording, parsed.trace, parsed.file);
    // Only the measured trace is cut to --from and --to; the command trace below is passed whole.
    const TraceSeries span = recordingSeries(recording, trace).within(parsed.from, parsed.to);
    std::optional<TraceSeries> command;
    if (parsed.command)
        command = recordingSeries(recording, traceIndex(recording, *parsed.command, parsed.file));
    // The pointer refers to the optional above, which has to outlive the call; null stands for no
    // command trace.
    const StepMeasurement measured = measureStep(span, parsed.band, command ? &*command : nullptr);
    if (!measured) {
        err << measured.refusal << '\n';
        return refused;
    }
    if (parsed.json)
        printJson(out, figuresJson(*measured.figures));
    else
        printTable(*measured.figures, recording.traces[static_cast<std::size_t>(trace)], span, out);
    return 0;
}

}  // namespace kvx::kvxtool
