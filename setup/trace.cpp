/*
 * Appends trace lines to a file in the configured directory, with the settings held in one
 * process-wide state. Nothing is written until configureTrace switches it on; each accepted
 * traceLine then rotates a full file and opens, extends and closes the current one, ignoring
 * failures.
 */
#include "setup/trace.h"

#include "setup/text_file.h"

#include <cstdio>
#include <string>
#include <system_error>

namespace kvx {

namespace {

constexpr std::uintmax_t defaultRotationSize = 4u << 20;

struct TraceState {
    std::filesystem::path directory;
    bool on = false;
    std::uintmax_t rotationSize = defaultRotationSize;
    bool writing = false;  // a line is being written; another call is dropped
};

TraceState& state()
{
    static TraceState trace;
    return trace;
}

// A full DEBUG.TXT becomes DEBUG.TXT.1, replacing the older one.
void rotateIfFull(const std::filesystem::path& file)
{
    const auto limit = state().rotationSize;
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    // A limit of 0 turns rotation off, and a missing file sets the error. The size is taken before
    // the new line is added, so a file one byte short of the limit still takes a whole line.
    if (limit == 0 || error || size < limit)
        return;
    auto older = file;
    older += ".1";
    std::filesystem::rename(file, older, error);
}

void appendLine(const std::filesystem::path& file, std::string_view text)
{
    std::FILE* out = openForWriting(file, WriteMode::Append);
    if (!out)
        return;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fputc('\n', out);
    std::fclose(out);
}

}  // namespace

void configureTrace(const std::filesystem::path& workingDirectory, bool on)
{
    state().directory = workingDirectory;
    state().on = on;
}

bool traceEnabled()
{
    return state().on;
}

void setTraceRotationSize(std::uintmax_t bytes)
{
    state().rotationSize = bytes;
}

void traceLine(std::string_view text)
{
    TraceState& trace = state();
    if (!trace.on || trace.writing)
        return;
    // Stays set until the append ends, so a traceLine reached from within it returns at once
    // instead of recursing.
    trace.writing = true;
    const auto file = trace.directory / traceFileName;
    rotateIfFull(file);
    appendLine(file, text);
    trace.writing = false;
}

}  // namespace kvx
