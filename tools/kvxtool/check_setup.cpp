/*
 * Turns a setup file's name, with an optional type name, into an identity word, has the setup
 * reader fill a local session and report, and prints both. runCheckSetup drives the steps:
 * unusable arguments or an identity that can't be told end the run before the file is read. After
 * the read attempt the heading and the reader's notes are printed either way, while the counts and
 * the overlap warnings need a successful read, because they look into the filled session. The
 * report goes to the output stream; complaints about the arguments go to the error stream.
 */
#include "tools/kvxtool/check_setup.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "editors/control_word_fields.h"
#include "link/controller_types.h"
#include "setup/session.h"
#include "setup/setup_reader.h"
#include "tools/console_host.h"
#include "tools/kvxtool/command_support.h"

namespace kvx {

namespace {

// The status tells only whether the file was read: overlap warnings, like notes, leave it at 0, so
// a script that cares about them must look at the output.
constexpr int exitRead = 0;
constexpr int exitFailed = 1;
constexpr int exitUsage = 2;

constexpr const char* usageText = "usage: kvxtool check-setup FILE [--type NAME]\n";

struct LintArguments {
    std::string file;
    std::optional<std::string> typeName;
};

// Takes the file and --type in either order. A second file name, an unknown option or an empty
// word makes the whole line unusable, while a repeated --type replaces the earlier one.
std::optional<LintArguments> parseArguments(const std::vector<std::string>& args)
{
    LintArguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A --type with nothing after it fails this test, and then the next one because of its
        // dash, so it ends as a usage error instead of reading past the last argument.
        if (args[i] == "--type" && i + 1 < args.size())
            parsed.typeName = args[++i];
        else if (!args[i].empty() && args[i][0] != '-' && parsed.file.empty())
            parsed.file = args[i];
        else
            return std::nullopt;
    }
    if (parsed.file.empty())
        return std::nullopt;
    return parsed;
}

// Changes ASCII a-z only and doesn't depend on the locale, so bytes of other alphabets in a file
// name pass through unchanged.
char upperCased(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string upperCased(std::string text)
{
    for (char& c : text)
        c = upperCased(c);
    return text;
}

// The identity word (type code high, letter low) from the file name or --type.
std::optional<std::uint16_t> identityWordFor(const LintArguments& args, std::ostream& err)
{
    // Only the last path component counts, so a directory name can't be taken for a type.
    const std::string name = std::filesystem::path(args.file).filename().string();
    const std::string typeName = args.typeName ? upperCased(*args.typeName) : upperCased(name.substr(0, 3));
    const int code = findTypeCode(typeName);
    // Zero and negative codes both mean that no usable type was found. The message depends on
    // where the name came from, as only a guess from the file name can be helped by adding --type.
    if (code <= 0) {
        if (args.typeName)
            err << "unknown controller type \"" << *args.typeName << "\"\n";
        else
            err << "cannot tell the controller type from the name \"" << name << "\"; give --type NAME\n";
        return std::nullopt;
    }
    // A name of three characters or fewer has no letter position; the null character then falls
    // outside A-Z and takes the same path as a digit or a sign.
    char letter = name.size() > 3 ? upperCased(name[3]) : '\0';
    if (letter < 'A' || letter > 'Z') {
        if (!args.typeName) {
            err << "cannot tell the type letter from the name \"" << name << "\"; give --type NAME\n";
            return std::nullopt;
        }
        letter = 'A';
    }
    // The type code sits in the high byte and the letter in the low one: code 5 with letter B
    // (0x42) would give 0x0542. runCheckSetup splits the word the same way for its heading.
    return static_cast<std::uint16_t>((code << 8) | static_cast<std::uint8_t>(letter));
}

// The extension is compared upper-cased, so ".set" and ".Set" both select the scrambled form.
SetupForm formOf(const std::string& file)
{
    return upperCased(std::filesystem::path(file).extension().string()) == ".SET" ? SetupForm::Scrambled
                                                                                 : SetupForm::Plain;
}

// Sums over the groups in use only; count must not exceed maxMonitorGroups, because the array is
// indexed without a check.
int itemsIn(const std::array<MonitorGroup, maxMonitorGroups>& groups, std::int32_t count)
{
    int items = 0;
    for (std::int32_t i = 0; i < count; ++i)
        items += groups[static_cast<std::size_t>(i)].itemCount;
    return items;
}

void printTable(std::ostream& out, const char* name, bool present, std::int32_t entries)
{
    out << name << ": ";
    if (present)
        out << entries << " entries\n";
    else
        out << "none\n";
}

// Expects a session filled by a successful read: it follows the counts into the arrays and
// dereferences both group tables.
void printCounts(std::ostream& out, const ControllerSession& s, const SetupReadReport& report)
{
    // Adds up the lengths of the fault groups, so a parameter that belonged to two groups would
    // count twice.
    int inFaultGroups = 0;
    for (std::int32_t i = 0; i < s.faultCount; ++i)
        inFaultGroups += s.faults[static_cast<std::size_t>(i)].groupLength;
    int passwords = 0;
    // Only the number of non-empty passwords is reported, never their text; each comparison adds 1
    // or 0.
    for (const auto& password : s.levelPasswords)
        passwords += !password.empty();

    out << "parameters: " << s.paramCount << " (main set " << s.mainSetCount << ", second set " << s.secondSetCount
        << ", in fault groups " << inFaultGroups << ")\n";
    out << "faults: " << s.faultCount << "\n";
    out << "control-word fields: " << s.definedFieldCount << "\n";
    out << "M groups: " << s.motionGroupCount << ", items: " << itemsIn(*s.motionGroups, s.motionGroupCount) << "\n";
    out << "Z groups: " << s.voltmeterGroupCount << ", items: " << itemsIn(*s.voltmeterGroups, s.voltmeterGroupCount)
        << "\n";
    out << "voltmeter ranges: " << s.voltmeterRangeCount << "\n";
    printTable(out, "velocity table", s.velocityTablePresent, s.velocityEntries);
    printTable(out, "position table", s.positionTablePresent, s.positionEntries);
    out << "table definition: ";
    if (s.tablePresent)
        out << s.table.pointCount << " points\n";
    else
        out << "none\n";
    out << "screen security lines: " << report.screenSecurityLines << "\n";
    out << "passwords: " << passwords << "\n";
}

std::string bitsText(int first, int last)
{
    return first == last ? "bit " + std::to_string(first)
                         : "bits " + std::to_string(first) + "-" + std::to_string(last);
}

// Two control-word fields whose bits overlap in one word: a choice made in one
// changes the other.
void printOverlappingFields(std::ostream& out, const ControllerSession& s)
{
    // A field's index encodes its place: index / 16 is the word and index % 16 the first bit.
    // Index 18 is therefore bit 2 of word 1, and if it is two bits wide it shares bit 3 with a
    // field at index 19.
    constexpr int wordBits = 16;
    struct Span {
        int index;
        int first;
        int last;
    };
    std::vector<Span> spans;
    for (const int index : definedFieldIndices(s)) {
        const int first = index % wordBits;
        const int bits = fieldBitCount(s.controlWordFields[static_cast<std::size_t>(index)].choiceCount);
        // A span ends at bit 15 at the latest: a four-bit field starting at bit 14 is kept as bits
        // 14-15, so no overlap is looked for in the next word.
        spans.push_back({index, first, std::min(first + bits, wordBits) - 1});
    }
    // Starting b after a compares each pair once and never a field with itself.
    for (std::size_t a = 0; a < spans.size(); ++a)
        for (std::size_t b = a + 1; b < spans.size(); ++b) {
            const Span& x = spans[a];
            const Span& y = spans[b];
            const int from = std::max(x.first, y.first);
            const int to = std::min(x.last, y.last);
            // The common bits run from the larger first to the smaller last; from > to means there
            // are none. Equal bit numbers in different words don't clash either.
            if (x.index / wordBits != y.index / wordBits || from > to)
                continue;
            const auto name = [&s](int index) { return s.controlWordFields[static_cast<std::size_t>(index)].name.str(); };
            out << "warning: control-word fields " << x.index << " (" << name(x.index) << ", "
                << bitsText(x.first, x.last) << ") and " << y.index << " (" << name(y.index) << ", "
                << bitsText(y.first, y.last) << ") share " << bitsText(from, to) << " of word " << x.index / wordBits
                << "\n";
        }
}

void printNotes(std::ostream& out, const SetupReadReport& report)
{
    // A line number of zero or less marks a note that belongs to no particular line, so it is
    // printed without the prefix.
    for (const auto& note : report.notes) {
        if (note.line > 0)
            out << "line " << note.line << ": " << note.text << "\n";
        else
            out << note.text << "\n";
    }
}

}  // namespace

int runCheckSetup(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const auto parsed = parseArguments(args);
    if (!parsed) {
        err << usageText;
        return exitUsage;
    }
    // identityWordFor has already printed its own reason, so the usage text isn't added here.
    const auto identityWord = identityWordFor(*parsed, err);
    if (!identityWord)
        return exitUsage;

    const SetupForm form = formOf(parsed->file);
    ControllerSession session;
    ConsoleHost host(err);
    SetupReadReport report;
    const bool read = readSetupFile(session, *identityWord, parsed->file, form, host, &report);

    out << parsed->file << ": " << typeName(static_cast<std::uint8_t>(*identityWord >> 8)) << ", letter "
        << static_cast<char>(*identityWord & 0xFF) << ", " << (form == SetupForm::Scrambled ? "scrambled" : "plain")
        << (read ? "" : ", NOT READ") << "\n";
    if (read)
        printCounts(out, session, report);
    // Printed after a failed read too, since the notes may hold what the reader found before it
    // gave up.
    printNotes(out, report);
    if (read)
        printOverlappingFields(out, session);
    return read ? exitRead : exitFailed;
}

namespace kvxtool {

int checkSetupCommand(const Options&, const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    return runCheckSetup(args, out, err);
}

}  // namespace kvxtool

}  // namespace kvx
