// The setup file reader: finding the file, both forms and the check value,
// every line kind, the limits that keep an untrusted file inside the model,
// and the setup linter on top of it.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <optional>
#include <sstream>

#include "setup/password_hash.h"
#include "setup/session.h"
#include "setup/setup_reader.h"
#include "setup/setup_scrambling.h"
#include "support/line_ends.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"
#include "tools/kvxtool/check_setup.h"

namespace kvx::test {
namespace {

// Packs type code and letter as the reader expects them: code 2 with 'B' (0x42) gives 0x0242.
constexpr std::uint16_t identityWord(std::uint8_t code, char letter)
{
    return static_cast<std::uint16_t>((code << 8) | static_cast<std::uint8_t>(letter));
}
// Four types are enough for the rules that depend on the type: the first shown parameter differs
// between types 1 and 2, and a mask parameter is stored as W on type 1 but as D on type 10.
constexpr std::uint16_t tovA = identityWord(1, 'A');
constexpr std::uint16_t sekB = identityWord(2, 'B');
constexpr std::uint16_t szzA = identityWord(9, 'A');
constexpr std::uint16_t birC = identityWord(10, 'C');

// A file that uses every line kind and reads without a note.
const std::string sampleSetup = R"(; pump controller, sample
J;2044;pump
P;-1;8000;1
P;0;G;GENERAL; ;0;0;1;0;0
P;1;A;Station Id; ;0;0;1;90;48
P;2;W;Valve Code; ;-4;0;1;65535;0
P;3;I;Pressure Gain;bar/V;2;0;100;50;0
P;4;M;Fault Mask; ;-4;0;1;65535;0
P;5;O;Control Word; ;-4;0;1;65535;0
2;6;U;Flow Limit;l/min;1;0;10;200;0
F;0;N;Overpressure
P;7;W;Pressure Limit;bar;0;0;1;400;0
F;3;M;Low Flow
P;8;L;Flow Delay;ms;0;0;1;10000;0
C;0;Mode;Pressure;Flow
C;1;Enable
C;4;Ramp;Off;Slow;;Fast
A;0;Pressure In
a;5;Valve Out
D;1;Enable In
d;2;Fault Out
L;1;Port B
Q;40;V;3;8;Speed;mm/s;1;0;10;500;0
Q;56;V;3;8;Time;ms;0;0;1;5000;0
T;C;x;curve;9000;100;2;0;1;0;100;8;60;Pressure curve
V;1;-20;20;15;48;-10;10;20
W;10;20;800;600;3
S;S;0;1;2;
S;S;4;0;1;
M;B;4000;32;B
M;F;0;I;1;1;Pressure:;%6.1f;0.1;0;0;250;0
M;H;2;W;1;2;Count:;%5u;1000;0
M;L;4;W;1;3;Pump:;1;1;ON;OFF;1;0
M;T;whatever
Z;B;4100;16
Z;I;0;I;1;1;Ch0:;%6d;
Z;R;0;10;-10;1
)";

// Scrambles one line the way a ".set" file stores it, without a check line.
std::string scrambledLine(std::string_view line)
{
    // Each character is lowered by setupScrambleOffset, and line feeds stay as they are so that
    // the reader still finds the lines. Leaving out the check line lets tests put a missing,
    // misplaced or damaged one there themselves.
    std::string out;
    for (const char c : line)
        out += c == '\n' ? '\n' : static_cast<char>(c - setupScrambleOffset);
    return out;
}

// Everything the reader fills, as text, so that two reads compare as a whole.
std::string dumpModel(const ControllerSession& s)
{
    // Two models are equal when their texts are. A field the reader fills but this function leaves
    // out would go unchecked in the tests that compare both forms and the line ends, so new model
    // fields need an entry here.
    std::ostringstream out;
    out << "es " << s.setupEsNumber << " base " << s.paramBaseAddress << " shown " << s.firstShownParam << " station "
        << s.stationIdParam << " cw " << s.controlWordParam << " masks " << s.maskParams[0] << ',' << s.maskParams[1]
        << ',' << s.maskParams[2] << "\nparams " << s.paramCount << ' ' << s.mainSetCount << ' ' << s.secondSetCount
        << ' ' << s.secondSetLines << ' ' << s.firstSecondSetIndex << '\n';
    for (int i = 0; i < s.paramCount; ++i) {
        const auto& p = s.params[i];
        out << p.number << ' ' << p.kind << " [" << p.name.view() << "] [" << p.units.view() << "] " << p.precision
            << ' ' << p.offset << ' ' << p.scale << ' ' << p.maximum << ' ' << p.minimum << '\n';
    }
    out << "faults " << s.faultCount << ' ' << s.nonMaskableFaults << '\n';
    for (int i = 0; i < s.faultCount; ++i) {
        out << s.faults[i].index << ':';
        for (int m = 0; m < s.faults[i].groupLength; ++m)
            out << ' ' << s.faults[i].group[m];
        out << '\n';
    }
    // Names are printed for the whole array, not just for faultCount entries: a name is stored at
    // its bit number, so bit 20 sits at index 20 even when the file has only two fault lines.
    for (const auto& fault : s.faults)
        out << '[' << fault.name.view() << ']';
    out << "\nfields " << s.definedFieldCount << '\n';
    for (int i = 0; i < s.definedFieldCount; ++i) {
        const auto& field = s.controlWordFields[s.definedFields[i]];
        out << s.definedFields[i] << " [" << field.name.view() << ']';
        for (int c = 0; c < field.choiceCount; ++c)
            out << " [" << field.choices[c].view() << ']';
        out << '\n';
    }
    // The four tables have eight slots each and are printed whole, because slots the file does not
    // name keep default names such as "ACH0".
    for (const auto* table : {s.channels.analogInputs.data(), s.channels.analogOutputs.data(),
                              s.channels.digitalInputs.data(), s.channels.digitalOutputs.data()})
        for (int i = 0; i < 8; ++i)
            out << '[' << table[i].view() << ']';
    for (const auto& name : s.channels.parallelInputs)
        out << '[' << name.view() << ']';
    out << "\ntables " << s.velocityTablePresent << s.positionTablePresent << s.tablePresent << ' '
        << s.velocityEntries << ' ' << s.positionEntries << '\n';
    for (const auto& c : s.tableColumns)
        out << c.number << c.kind << c.sourceParam << ' ' << c.entryCount << " [" << c.name.view() << "] ["
            << c.units.view() << "] " << c.precision << ' ' << c.offset << ' ' << c.scale << ' ' << c.maximum << ' '
            << c.minimum << '\n';
    const auto& t = s.table;
    out << t.typeLetter << " [" << t.name.view() << "] [" << t.text.view() << "] " << t.address << ' ' << t.pointCount
        << ' ' << t.decimals << ' ' << t.offset << ' ' << t.scale << ' ' << t.valueMax << ' ' << t.valueMin << ' '
        << t.scansPerPointParam << ' ' << t.timeSpan << '\n';
    for (const auto* groups : {s.motionGroups.get(), s.voltmeterGroups.get()}) {
        // The motion and voltmeter groups share one layout but have separate counts, so the
        // table's address decides which count applies.
        const int count = groups == s.motionGroups.get() ? s.motionGroupCount : s.voltmeterGroupCount;
        for (int g = 0; g < count; ++g) {
            const auto& group = (*groups)[g];
            out << "group " << group.address << ' ' << group.blockLength << ' ' << group.ownStation << group.station
                << ' ' << group.itemCount << '\n';
            for (int i = 0; i < group.itemCount; ++i) {
                const auto& item = group.items[i];
                out << char(item.itemType) << ' ' << item.offset << ' ' << item.dataType << ' ' << item.column << ' '
                    << item.valueColumn << ' ' << item.row << " [" << item.label.view() << "] ["
                    << item.format.view() << "] " << item.k << ' ' << item.zero << ' ' << item.add << ' ' << item.max
                    << ' ' << item.min << ' ' << item.rangeMax << ' ' << item.rangeMin << ' ' << item.mask << ' '
                    << item.compare << " [" << item.textEqual.view() << "] [" << item.textNotEqual.view() << "]\n";
            }
        }
    }
    out << "ranges " << s.voltmeterRangeCount;
    for (int i = 0; i < s.voltmeterRangeCount; ++i)
        for (const auto value : s.voltmeterRanges[i].values)
            out << ' ' << value;
    out << "\nlevels";
    for (const auto& level : s.screenLevels)
        out << ' ' << level.openLevel << '/' << level.editLevel;
    out << "\nlvdt " << s.lvdt.first.value << ' ' << s.lvdt.first.numbers[0] << ' ' << s.lvdt.first.numbers[1] << ' '
        << s.lvdt.first.numbers[2] << ' ' << s.lvdt.second.value << ' ' << s.lvdt.second.numbers[0] << ' '
        << s.lvdt.second.numbers[1] << ' ' << s.lvdt.second.numbers[2] << '\n';
    // The placement is optional; the line is left out when the file had none, so its presence is
    // compared as well.
    if (s.placement)
        out << "placement " << s.placement->left << ' ' << s.placement->top << ' ' << s.placement->width << ' '
            << s.placement->height << ' ' << s.placement->showState << '\n';
    return out.str();
}

// Each read writes the text to a real file and passes it to the reader with the expected form.
// Session and report are shared by all reads of one test, so a second read also shows whether the
// reader clears what the first one left. TearDown fails a test whose announced box did not come.
class SetupReaderTest : public ::testing::Test {
protected:
    void TearDown() override { host.verifyAllShown(); }

    // The same file name is overwritten at every call, so a test can read many texts in a row. The
    // default word makes the controller a type 1 with letter A.
    bool readPlain(const std::string& text, std::uint16_t word = tovA)
    {
        return readSetupFile(session, word, dir.write("setup.ini", text), SetupForm::Plain, host, &report);
    }
    bool readScrambled(const std::string& content, std::uint16_t word = tovA)
    {
        return readSetupFile(session, word, dir.write("setup.set", content), SetupForm::Scrambled, host, &report);
    }
    // The notes, one "line: text" per line, for messages and searches.
    std::string notes() const
    {
        std::string text;
        for (const auto& note : report.notes)
            text += std::to_string(note.line) + ": " + note.text + "\n";
        return text;
    }
    bool noted(int line, std::string_view part) const
    {
        for (const auto& note : report.notes)
            if (note.line == line && note.text.find(part) != std::string::npos)
                return true;
        return false;
    }
    const MonitorItem& motionItem(int group, int item) const { return (*session.motionGroups)[group].items[item]; }

    TempDir dir;
    ScriptedHost host;
    ControllerSession session;
    SetupReadReport report;
};

// ---------------------------------------------------------------------------
// Finding the file

class SetupFileSearchTest : public SetupReaderTest {
protected:
    // ES number 7 and firmware version 105 come from the connected controller, not from a file.
    // With the type and letter of the word they make the name TOVA0007v105.
    void SetUp() override
    {
        session.identity.esNumber = 7;
        session.identity.firmwareVersion = 105;
    }
    bool find() { return readSetup(session, tovA, dir.path(), host, &report); }
    // The question names the .set file, as that is the second and last name tried before the user
    // is asked.
    void expectQuestion(Answer answer)
    {
        host.expect("TOVA0007v105.set NOT FOUND. Would you like to browse for this file?", "KVX SETUP", answer);
    }
};

TEST_F(SetupFileSearchTest, NameIsTypeLetterEsNumberAndVersion)
{
    // resetSetup puts type and letter from the word into the session and leaves ES number and
    // version alone, so the name can be built only after it. The ES number is padded to four
    // digits, 7 to 0007.
    resetSetup(session, tovA);
    EXPECT_EQ(setupFileName(session), "TOVA0007v105.ini");
}

TEST_F(SetupFileSearchTest, PlainFormFirstThenScrambled)
{
    dir.write("TOVA0007v105.set", scrambleSetupText("P;1;W;From Set; ;0;0;1;9;0\n", nullptr));
    ASSERT_TRUE(find()) << notes();
    EXPECT_EQ(report.file.filename(), "TOVA0007v105.set");
    EXPECT_EQ(session.params[0].name, "From Set");

    // Now both forms exist side by side. The .ini has to win, or edits to the plain text would
    // have no effect while an older .set lies next to it.
    dir.write("TOVA0007v105.ini", "P;1;W;From Ini; ;0;0;1;9;0\n");
    ASSERT_TRUE(find()) << notes();
    EXPECT_EQ(report.file.filename(), "TOVA0007v105.ini");
    EXPECT_EQ(session.params[0].name, "From Ini");
}

// Goes through the ways the search can end once neither name exists. A chosen file is read as
// plain text whatever its ending. In a .set file the leading 'P' is stored as '@', so no line is
// recognized and no check line is seen: the read succeeds with 0 parameters.
TEST_F(SetupFileSearchTest, MissingFileAsksToBrowse)
{
    const auto elsewhere = dir.write("chosen.ini", "P;1;W;Chosen; ;0;0;1;9;0\n");
    const auto scrambledElsewhere = dir.write("chosen.set", scrambleSetupText("P;1;W;Chosen; ;0;0;1;9;0\n", nullptr));
    struct Case {
        const char* name;
        Answer answer;
        std::optional<std::string> chosen;  // nothing: the dialog is cancelled
        bool dialogShown;
        bool read;
        int params;
    } cases[] = {
        {"answered No", Answer::No, std::nullopt, false, false, 0},
        {"dialog cancelled", Answer::Yes, std::nullopt, true, false, 0},
        {"file chosen", Answer::Yes, elsewhere.string(), true, true, 1},
        {"chosen file missing", Answer::Yes, (dir / "gone.ini").string(), true, false, 0},
        {"chosen .set read as plain text", Answer::Yes, scrambledElsewhere.string(), true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectQuestion(c.answer);
        // An answer is queued only when the dialog should open. That the queue is empty afterwards
        // shows the dialog was opened in these cases and consumed its answer.
        if (c.dialogShown)
            host.openFileAnswers.push_back(c.chosen);
        EXPECT_EQ(find(), c.read);
        EXPECT_EQ(session.paramCount, c.params);
        EXPECT_TRUE(host.openFileAnswers.empty());
        // back() on an empty list is undefined, so the test has to stop here if no box was shown.
        ASSERT_FALSE(host.shown.empty());
        EXPECT_EQ(host.shown.back().buttons, Buttons::YesNo);
        EXPECT_EQ(host.shown.back().icon, Icon::Question);
    }
}

// Neither '?' nor a zero byte is a type letter, so no file name can be formed. A file with the
// name '?' would give is present, which shows that the letter and not a missing file is the
// reason, and that the user is not asked.
TEST_F(SetupFileSearchTest, NoTypeLetterFailsWithoutAQuestion)
{
    dir.write("TOV?0007v105.ini", "P;1;W;x; ;0;0;1;9;0\n");
    EXPECT_FALSE(readSetup(session, identityWord(1, '?'), dir.path(), host));
    EXPECT_FALSE(readSetup(session, identityWord(1, '\0'), dir.path(), host));
    EXPECT_TRUE(host.shown.empty());
}

// ---------------------------------------------------------------------------
// Both forms and the check value

TEST_F(SetupReaderTest, ScrambledRoundTripGivesThePlainModel)
{
    ASSERT_TRUE(readPlain(sampleSetup)) << notes();
    // The sample must read without notes: a line that was dropped in both forms would still give
    // two equal models.
    EXPECT_EQ(report.notes.size(), 0u) << notes();
    const std::string plain = dumpModel(session);

    // The start value shows that the converter clears the error on success and does not just leave
    // it untouched.
    std::string error = "unset";
    const std::string scrambled = scrambleSetupText(sampleSetup, &error);
    EXPECT_EQ(error, "");
    // A new session makes sure that the equal model comes from the scrambled file and not from
    // what the plain read left behind.
    ControllerSession fresh;
    ASSERT_TRUE(readSetupFile(fresh, tovA, dir.write("s.set", scrambled), SetupForm::Scrambled, host));
    EXPECT_EQ(dumpModel(fresh), plain);
}

// CR LF and CR-only line ends give the model and the line numbers of LF, in
// both forms; a 199-character line followed by CR LF takes no extra line.
TEST_F(SetupReaderTest, EveryLineEndGivesTheSameModel)
{
    // The bad P line yields a note, so the line numbers can be compared too. The J line behind the
    // long line replaces the sample's ES number 2044 with 1021, so the models agree only if the
    // line after the long one is still read.
    const std::string text = sampleSetup + "P;x;W;No Number; ;0;0;1;9;0\n" + std::string(198, ';') + "\nJ;1021\n";
    ASSERT_TRUE(readPlain(text)) << notes();
    const std::string model = dumpModel(session);
    const std::string lineNotes = notes();
    ASSERT_FALSE(lineNotes.empty());
    // The scrambled text is made from the text with the changed line ends, so the converter's
    // handling of them is covered along with the reader's.
    for (const std::string lineEnd : {"\r\n", "\r"}) {
        SCOPED_TRACE(lineEnd == "\r" ? "CR" : "CR LF");
        const std::string other = withLineEnds(text, lineEnd);
        report = {};
        ASSERT_TRUE(readPlain(other));
        EXPECT_EQ(dumpModel(session), model);
        EXPECT_EQ(notes(), lineNotes);
        report = {};
        ASSERT_TRUE(readScrambled(scrambleSetupText(other, nullptr))) << notes();
        EXPECT_EQ(dumpModel(session), model);
    }
}

TEST_F(SetupReaderTest, CheckValueOfBothForms)
{
    // These characters add up to 1412, yet the plain form passes with "X;P", the check character
    // of a zero sum. In plain text the character is thus not derived from the body, while in the
    // scrambled form it has to match.
    const std::string body = "P;1;W;Gain; ;0;0;1;9;0\n";
    const std::string scrambled = scrambleSetupText(body, nullptr);
    // Used without a check line, in front of a damaged one or behind a good one. Characters behind
    // the check line still count, so a sum grown by 256 passes again in its low byte and one grown
    // by 257 does not.
    const std::string scrambledBody = scrambledLine(body);
    // ";~G" sums to 256, ";~H" to 257.
    struct Case {
        const char* name;
        SetupForm form;
        std::string content;
        bool passes;
    } cases[] = {
        {"plain without check line", SetupForm::Plain, body, true},
        {"plain with the check character of a zero sum", SetupForm::Plain, body + "X;P\n", true},
        {"plain with another check character", SetupForm::Plain, body + "X;Q\n", false},
        {"scrambled", SetupForm::Scrambled, scrambled, true},
        {"scrambled without check line", SetupForm::Scrambled, scrambledBody, false},
        {"scrambled, check line not last", SetupForm::Scrambled, scrambled + scrambledBody, false},
        {"scrambled, later characters sum to 256", SetupForm::Scrambled, scrambled + scrambledLine(";~G\n"), true},
        {"scrambled, later characters sum to 257", SetupForm::Scrambled, scrambled + scrambledLine(";~H\n"), false},
        {"scrambled, check line cut short", SetupForm::Scrambled, scrambledBody + scrambledLine("X;\n"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter runs on through all cases, so it is cleared to count the beeps of this case
        // alone: one for a wrong check value, none otherwise.
        host.beeps = 0;
        if (!c.passes)
            host.expect("INCORRECT SETUP FILE CHECKSUM", "KVX SETUP");
        const bool read = c.form == SetupForm::Plain ? readPlain(c.content) : readScrambled(c.content);
        EXPECT_EQ(read, c.passes);
        EXPECT_EQ(host.beeps, c.passes ? 0 : 1);
        // A failed check puts the counts back to their defaults.
        EXPECT_EQ(session.paramCount, c.passes ? 1 : 0);
        // Checking inside the loop ties a missing box to its own case; TearDown would report it
        // without saying which one.
        host.verifyAllShown();
    }
}

// The check line comes last, so the whole sample has already been read when the failure is found.
// All of it has to be undone: the base goes from 0x8000 back to 0x8100, the ES number from 2044 to
// 0 and the channel name to "ACH0". Type and letter stay, as they come from the word and not from
// the file.
TEST_F(SetupReaderTest, ChecksumFailureLeavesTheDefaults)
{
    host.expect("INCORRECT SETUP FILE CHECKSUM", "KVX SETUP");
    EXPECT_FALSE(readPlain(sampleSetup + "X;A\n", sekB));
    EXPECT_EQ(host.shown.at(0).buttons, Buttons::Ok);
    EXPECT_EQ(session.identity.typeCode, 2);
    EXPECT_EQ(session.identity.typeLetter, 'B');
    EXPECT_EQ(session.paramCount, 0);
    EXPECT_EQ(session.faultCount, 0);
    EXPECT_EQ(session.definedFieldCount, 0);
    EXPECT_EQ(session.motionGroupCount, 0);
    EXPECT_EQ(session.stationIdParam, -1);
    EXPECT_EQ(session.maskParams[0], -1);
    EXPECT_EQ(session.paramBaseAddress, 0x8100);
    EXPECT_EQ(session.setupEsNumber, 0);
    EXPECT_FALSE(session.tablePresent || session.velocityTablePresent);
    EXPECT_EQ(session.channels.analogInputs[0], "ACH0");
}

// The converter rejects what the reader could not bring back unchanged, and returns no text at all
// rather than a partial one. Lines and columns count from 1: the tab behind the ';' is column 2. A
// line of 200 characters is refused because the reader takes at most 199 at once.
TEST(SetupScrambling, ConverterRefusesLinesTheReaderWouldMisread)
{
    struct Case {
        const char* name;
        std::string plain;
        std::string error;
    } cases[] = {
        {"tab", "P;1;W;a; ;0\n;\tcomment\n", "line 2: character 0x09 at column 2 is not printable ASCII"},
        {"byte of 128 or more", "P;1;W;Gr\xC3\xB6\xC3\x9F" "e\n", "line 1: character 0xC3 at column 9 is not printable ASCII"},
        {"line too long", std::string(200, ';') + "\n", "line 1: longer than 199 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(scrambleSetupText(c.plain, &error), "");
        EXPECT_EQ(error, c.error);
    }
}

// The offset is 0x10, so "AB" becomes "12" and "X;" becomes "H+". A check line already in the text
// is dropped and a new one goes at the end, while the empty line after it stays. A last line
// without an end gets one, in the style used before it or LF if there was none.
TEST(SetupScrambling, ConverterKeepsLineEndsAndWritesOneCheckLineLast)
{
    // "AB" sums to 0x83: check character 0x43, stored as is.
    EXPECT_EQ(scrambleSetupText("AB\r\nX;Q\n\n", nullptr), "12\r\n\nH+\x43\n");
    EXPECT_EQ(scrambleSetupText("AB", nullptr), "12\nH+\x43\n");
    EXPECT_EQ(scrambleSetupText("AB\rX;Q\r", nullptr), "12\rH+\x43\n");  // CR line ends, as old editors wrote
    // With the offset added back this is 'P', the character that the plain form accepts in its
    // check line.
    EXPECT_EQ(checkCharacter(0), 'P' - setupScrambleOffset);
}

// ---------------------------------------------------------------------------
// Line kinds

TEST_F(SetupReaderTest, HeaderLine)
{
    // A P line with a negative number, -1 or -7 alike, is a header and adds no parameter. Its base
    // is hexadecimal and falls back to 0x8100 when missing. The first shown parameter falls back
    // to a default of the type, 2 for type 1 and 8 for type 2. Missing header fields give no note.
    struct Case {
        const char* line;
        std::uint16_t word;
        std::uint16_t base;
        int firstShown;
    } cases[] = {
        {"P;-1;8000\n", tovA, 0x8000, 2},
        {"P;-1;8000\n", sekB, 0x8000, 8},
        {"P;-1;8000;5\n", tovA, 0x8000, 5},
        {"P;-1\n", tovA, 0x8100, 2},
        {"P;-7;C000;3;\n", szzA, 0xC000, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(readPlain(c.line, c.word));
        EXPECT_EQ(session.paramBaseAddress, c.base);
        EXPECT_EQ(session.firstShownParam, c.firstShown);
        EXPECT_EQ(session.paramCount, 0);
        EXPECT_EQ(notes(), "");
    }
}

TEST_F(SetupReaderTest, ParameterKindsAndSets)
{
    // Special kinds are remembered by index and then stored as plain ones: A and O become W, and M
    // becomes D on type 10. Small letters are raised, so 'x' ends up as X. Numbers start at 10
    // here so that an index cannot be mistaken for a parameter number.
    ASSERT_TRUE(readPlain("P;10;w;Plain; ;0;0;1;9;0\n"
                          "2;11;A;Station; ;0;0;1;90;48\n"
                          "P;12;M;Mask 1; ;0;0;1;9;0\n"
                          "2;13;M;Mask 2; ;0;0;1;9;0\n"
                          "P;14;O;Control; ;0;0;1;9;0\n"
                          "P;15;M;Mask 3; ;0;0;1;9;0\n"
                          "P;16;M;Mask 4; ;0;0;1;9;0\n"
                          "P;17;x;Other; ;0;0;1;9;0\n",
                          birC));
    EXPECT_EQ(session.paramCount, 8);
    EXPECT_EQ(session.stationIdParam, 1);
    EXPECT_EQ(session.controlWordParam, 4);
    // The fourth mask, at index 6, still counts as a parameter but finds no free slot. The three
    // slots keep the earlier indices 2, 3 and 5 in file order.
    EXPECT_EQ(session.maskParams, (std::array<std::int32_t, 3>{2, 3, 5}));
    std::string kinds;
    for (int i = 0; i < 8; ++i)
        kinds += session.params[i].kind;
    EXPECT_EQ(kinds, "WWDDWDDX");  // M is stored as D on type 10
    EXPECT_EQ(session.mainSetCount, 6);
    EXPECT_EQ(session.secondSetCount, 2);
    EXPECT_EQ(session.secondSetLines, 2);
    // The index of the first parameter read from a 2 line. P lines after it still count for the
    // main set, so the two sets may be mixed in the file.
    EXPECT_EQ(session.firstSecondSetIndex, 1);
    EXPECT_EQ(notes(), "7: a fourth mask parameter is not recorded (three slots)\n");

    ASSERT_TRUE(readPlain("P;12;M;Mask; ;0;0;1;9;0\n"));
    EXPECT_EQ(session.params[0].kind, 'W');
}

// A line is read into a work record that is kept from line to line of the same kind and then
// copied to the parameter. Fields that a short line lacks thus repeat the previous line's values,
// which existing files may depend on; clearing the record between lines would change their
// parameters.
TEST_F(SetupReaderTest, ShortLinesKeepWhatThePreviousLineOfTheirKindHeld)
{
    ASSERT_TRUE(readPlain("P;1;W;First;mm;2;1.5;10;100;-5\n"
                          "P;2;I;Second\n"
                          "2;3;U;Third\n"
                          "P;4;B;Fourth;;7;0;1;1;0\n"));
    const auto& second = session.params[1];
    EXPECT_EQ(second.number, 2);
    EXPECT_EQ(second.kind, 'I');
    EXPECT_EQ(second.name, "Second");
    EXPECT_EQ(second.units, "mm");
    EXPECT_EQ(second.precision, 2);
    EXPECT_EQ(second.offset, 1.5f);
    EXPECT_EQ(second.scale, 10.0f);
    EXPECT_EQ(second.maximum, 100.0f);
    EXPECT_EQ(second.minimum, -5.0f);
    // A 2 line has its own work record: nothing came before it.
    EXPECT_EQ(session.params[2].units, "");
    EXPECT_EQ(session.params[2].maximum, 0.0f);
    // An empty units field ends the line: the rest comes from the line before.
    EXPECT_EQ(session.params[3].units, "mm");
    EXPECT_EQ(session.params[3].precision, 2);
    EXPECT_EQ(notes(), "2: only 3 of 9 fields read; the others are taken from the previous P line\n"
                       "3: only 3 of 9 fields read; the others are empty\n"
                       "4: only 3 of 9 fields read; the others are taken from the previous P line\n");
}

// One line for each kind of mistake, each just past its limit where there is one. A bad line must
// leave the model untouched and the read successful, and the note gives its number. Comments with
// ';' or '#' and empty lines count as lines but give no note.
TEST_F(SetupReaderTest, BadLinesAreIgnoredWithANote)
{
    ASSERT_TRUE(readPlain("P;x;W;No Number; ;0;0;1;9;0\n"
                          "P;1; ;No Kind; ;0;0;1;9;0\n"
                          "F;16;N;Beyond 15\n"
                          "C;48;Beyond 47\n"
                          "A;8;Beyond 7\n"
                          "L;3;Beyond 2\n"
                          "S;S;20;1;1;\n"
                          "S;Q;1;1;1;\n"
                          "Q;40;Z;3;8;Kind Z; ;0;0;1;9;0\n"
                          "M;F;0;W;1;1;No group:;%d;1;0;0;1;0\n"
                          "M;;\n"
                          "; a comment\n"
                          "# another\n"
                          "\n"));
    EXPECT_EQ(session.paramCount, 0);
    EXPECT_EQ(session.faultCount, 0);
    EXPECT_EQ(session.definedFieldCount, 0);
    EXPECT_EQ(session.channels.analogInputs[0], "ACH0");
    EXPECT_EQ(notes(), "1: no parameter number; line ignored\n"
                       "2: no parameter kind; line ignored\n"
                       "3: fault index 16 is outside 0-15; line ignored\n"
                       "4: control-word field 48 is outside 0-47; line ignored\n"
                       "5: slot 8 is outside 0-7; line ignored\n"
                       "6: slot 3 is outside 0-2; line ignored\n"
                       "7: screen 20 is outside 0-19; line ignored\n"
                       "8: S line of an unknown sub-kind; line ignored\n"
                       "9: table kind is neither V nor P; line ignored\n"
                       "10: item before the first M group; line ignored\n"
                       "11: no item letter; line ignored\n");
}

// The limit covers both sets together: after 700 P lines the 701st is refused, and so is the 2
// line after it, which then does not count as a second-set line either.
TEST_F(SetupReaderTest, SevenHundredParametersAtMost)
{
    std::string text;
    for (int i = 0; i < 701; ++i)
        text += "P;" + std::to_string(i) + ";W;p; ;0;0;1;9;0\n";
    text += "2;999;W;second; ;0;0;1;9;0\n";
    ASSERT_TRUE(readPlain(text));
    EXPECT_EQ(session.paramCount, 700);
    EXPECT_EQ(session.secondSetLines, 0);
    EXPECT_EQ(notes(), "701: 700 parameters already; line ignored\n702: 700 parameters already; line ignored\n");
}

// One array serves two purposes: the name is stored at the bit number, index and group at the
// position of the F line. P lines after an F line join that fault's group and count for neither
// set, which is why the main set stays at 1.
TEST_F(SetupReaderTest, FaultsNamesByBitAndGroupsByLine)
{
    std::string text = "P;0;W;main; ;0;0;1;9;0\n"
                       "F;20;N;Bit Twenty\n"
                       "F;2;A;Bit Two\n";
    for (int i = 1; i <= 17; ++i)
        text += "P;" + std::to_string(i) + ";W;grouped; ;0;0;1;9;0\n";
    text += "2;50;W;no group; ;0;0;1;9;0\n"
            "F;20;M;Twenty Again, a name longer than its slot\n";
    ASSERT_TRUE(readPlain(text, szzA));
    EXPECT_EQ(session.faultCount, 3);
    EXPECT_EQ(session.mainSetCount, 1);
    EXPECT_EQ(session.secondSetCount, 0);
    EXPECT_EQ(session.faults[0].index, 20);
    EXPECT_EQ(session.faults[1].index, 2);
    EXPECT_EQ(session.faults[0].groupLength, 0);
    EXPECT_EQ(session.faults[1].groupLength, 16);
    EXPECT_EQ(session.faults[1].group[0], 1);
    EXPECT_EQ(session.faults[1].group[15], 16);
    EXPECT_EQ(session.faults[2].groupLength, 0);
    // Entry 2 holds data of two faults: the name of bit 2, from the second F line, and the empty
    // group of the third F line, which is for bit 20.
    EXPECT_EQ(session.faults[2].name, "Bit Two");
    EXPECT_EQ(session.faults[20].name, "Twenty Again, a name longer");
    EXPECT_EQ(session.nonMaskableFaults, 0u);  // the second line for bit 20 clears it
    EXPECT_EQ(notes(), "20: the fault group has 16 parameters already; this one joins none\n"
                       "22: fault name cut to 27 characters\n");
}

// A field starts with the choices ON and OFF, which the line replaces in order. A blank choice
// keeps the default, while an empty one ends the list, so "Hold" behind ";;" is lost. At least two
// choices remain and at most eight are taken, the ninth being dropped without a note.
TEST_F(SetupReaderTest, ControlWordChoices)
{
    // Choices are stored right-aligned in 19 characters: 17 blanks before ON, 16 before OFF.
    const std::string on = std::string(17, ' ') + "ON";
    const std::string off = std::string(16, ' ') + "OFF";
    // The text may have at most 19 characters, as the subtraction is unsigned and would wrap to a
    // huge count of blanks.
    auto aligned = [](const std::string& text) { return std::string(19 - text.size(), ' ') + text; };
    struct Case {
        const char* line;
        std::vector<std::string> choices;
    } cases[] = {
        {"C;3;Mode\n", {on, off}},
        {"C;3;Mode;Open;Shut;;Hold\n", {aligned("Open"), aligned("Shut")}},
        {"C;3;Mode; ;Shut;Hold\n", {on, aligned("Shut"), aligned("Hold")}},
        {"C;3;Mode;  Open  ;;\n", {aligned("Open"), off}},
        {"C;3;Mode;a;b;c;d;e;f;g;h;i\n", {aligned("a"), aligned("b"), aligned("c"), aligned("d"), aligned("e"),
                                         aligned("f"), aligned("g"), aligned("h")}},
        {"C;3;Mode;A choice text of 25 chars\n", {"A choice text of 25", off}},
    };
    // One session serves all cases, so a count of 1 each time also shows that the fields of the
    // previous read were cleared.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(readPlain(c.line));
        ASSERT_EQ(session.definedFieldCount, 1);
        EXPECT_EQ(session.definedFields[0], 3);
        const auto& field = session.controlWordFields[3];
        EXPECT_EQ(field.name, "Mode");
        std::vector<std::string> choices;
        for (int i = 0; i < field.choiceCount; ++i)
            choices.push_back(field.choices[i].str());
        EXPECT_EQ(choices, c.choices);
    }
    EXPECT_EQ(notes(), "1: choice text cut to 19 characters\n");
}

// Table lines name a source by parameter number, and the reader turns it into an index: 12 becomes
// 1, the first of two parameters with that number. An unknown 99 is kept as the number with a
// note, so such a value is not an index. -1 stands for no source and gives no note.
TEST_F(SetupReaderTest, TableReferencesResolveToIndicesOrStayAsRead)
{
    ASSERT_TRUE(readPlain("P;7;W;a; ;0;0;1;9;0\n"
                          "P;12;W;b; ;0;0;1;9;0\n"
                          "P;12;W;c; ;0;0;1;9;0\n"
                          "Q;40;V;12;4;Speed;mm/s;1;0;10;500;0\n"
                          "Q;48;v;99;5;Time;ms;0;0;1;5000;0\n"
                          "Q;60;P;-1;3;Pos;mm;0;0;1;5000;0\n"
                          "T;C;x;curve;19000;100;2;0;1;0;100;7;60;Curve\n"));
    EXPECT_EQ(session.tableColumns[0].sourceParam, 1);  // the first parameter numbered 12
    EXPECT_EQ(session.tableColumns[1].sourceParam, 99);
    EXPECT_EQ(session.tableColumns[2].sourceParam, -1);
    EXPECT_EQ(session.velocityEntries, 5);  // the last V line sets the count
    EXPECT_EQ(session.positionEntries, 3);
    EXPECT_TRUE(session.velocityTablePresent && session.positionTablePresent && session.tablePresent);
    EXPECT_EQ(session.table.scansPerPointParam, 0);
    // The address is hexadecimal: 0x19000 loses its top digit and becomes 0x9000.
    EXPECT_EQ(session.table.address, 0x9000);  // 16 bits kept
    EXPECT_EQ(session.table.valueMin, 0.0f);
    EXPECT_EQ(session.table.valueMax, 100.0f);
    EXPECT_EQ(session.table.name, "Curve");
    EXPECT_EQ(notes(), "5: source parameter 99 names no parameter; kept as the number\n"
                       "6: the position table has one column only\n");
}

// Parameters and table entries share 700 value cells. 690 parameters leave 10, which two velocity
// columns split into 5 entries each. The position table comes second and gets 0. The first column
// keeps its own 4, although the table as a whole has 5.
TEST_F(SetupReaderTest, TableSizesStayWithinTheValueCells)
{
    std::string text;
    for (int i = 0; i < 690; ++i)
        text += "P;" + std::to_string(i) + ";W;p; ;0;0;1;9;0\n";
    text += "Q;40;V;-1;4;a; ;0;0;1;9;0\n"      // line 691
            "Q;41;V;-1;40;b; ;0;0;1;9;0\n"     // line 692: 40 entries, room for 5
            "Q;42;P;-1;2;c; ;0;0;1;9;0\n"      // line 693
            "Q;43;P;-1;2;d; ;0;0;1;9;0\n"      // line 694: no room left
            "T;C;x;t;9000;5000;2;0;1;0;100;-1;60;Curve\n";
    ASSERT_TRUE(readPlain(text));
    EXPECT_EQ(session.velocityEntries, 5);
    EXPECT_EQ(session.tableColumns[0].entryCount, 4);
    EXPECT_EQ(session.tableColumns[1].entryCount, 5);
    EXPECT_EQ(session.positionEntries, 0);
    EXPECT_EQ(session.table.pointCount, 4500);
    EXPECT_EQ(notes(), "695: point count 5000 set to 4500 (room for 4500 values)\n"
                       "692: velocity table entry count 40 set to 5 (700 value cells for parameters and tables)\n"
                       "694: position table entry count 2 set to 0 (700 value cells for parameters and tables)\n");
}

// Covers defaults and limits of both group kinds. A group reads its own station only when its line
// gives a valid letter, as 'C' does; with 'b' or none the current station is used. Items that do
// not fit their block are kept and noted, so the item count still matches the file.
TEST_F(SetupReaderTest, MonitorGroupsAndItems)
{
    ASSERT_TRUE(readPlain("M;B;4000;100;b\n"
                          "M;H;2;w;10;2;Count: x;%5u\n"
                          "M;F;0;I;3;1;Speed;%6.1f;1;0\n"
                          "M;L;62;D;1;3;" + std::string(45, 'L') + ";ff;1;Equal text too long;No\n"
                          "M;Q;anything at all\n"
                          "M;B;4100;32\n"
                          "M;B;4200;32;\n"
                          "Z;B;4300;-3;C\n"
                          "Z;I;0;W;1;1;V:;%d;5;10\n"
                          "Z;R;1;2;3\n"));
    ASSERT_EQ(session.motionGroupCount, 3);
    const auto& group = (*session.motionGroups)[0];
    EXPECT_EQ(group.address, 0x4000);
    EXPECT_EQ(group.blockLength, 64);
    EXPECT_FALSE(group.ownStation);  // 'b' is no station id
    EXPECT_EQ(group.itemCount, 4);
    EXPECT_FALSE((*session.motionGroups)[1].ownStation);
    EXPECT_FALSE((*session.motionGroups)[2].ownStation);  // the line ends after the block length

    const auto& count = motionItem(0, 0);
    EXPECT_EQ(count.itemType, 'H');
    EXPECT_EQ(count.dataType, 'W');
    // The value stands one column behind the label: column 10, plus the 6 characters of "Count:"
    // up to the colon, plus 1. A label without a colon, such as "Speed", counts in full, which
    // gives 3 + 5 + 1.
    EXPECT_EQ(count.valueColumn, 10 + 6 + 1);
    EXPECT_EQ(count.format, "%5u");
    // The line gives no limits, so defaults apply: 0 to 60000 for this H item, -100 to 100 for the
    // F item below.
    EXPECT_EQ(count.max, 60000.0f);
    EXPECT_EQ(count.min, 0.0f);
    EXPECT_EQ(count.rangeMax, 60000.0f);

    const auto& speed = motionItem(0, 1);
    EXPECT_EQ(speed.valueColumn, 3 + 5 + 1);
    EXPECT_EQ(speed.k, 1.0f);
    EXPECT_EQ(speed.max, 100.0f);
    EXPECT_EQ(speed.min, -100.0f);

    const auto& logical = motionItem(0, 2);
    // The mask is read as hexadecimal, so "ff" is 0xFF.
    EXPECT_EQ(logical.mask, 0xFFu);
    EXPECT_EQ(logical.compare, 1u);
    EXPECT_EQ(logical.label, std::string(40, 'L'));
    EXPECT_EQ(logical.textEqual, "Equal text too ");
    EXPECT_EQ(logical.max, 1.0f);

    // An unknown item letter still takes a place in the group, without any of its fields being
    // read.
    EXPECT_EQ(motionItem(0, 3).itemType, 'Q');
    EXPECT_EQ(motionItem(0, 3).label, "");

    const auto& voltmeter = (*session.voltmeterGroups)[0];
    EXPECT_EQ(voltmeter.blockLength, 0);
    EXPECT_TRUE(voltmeter.ownStation);
    EXPECT_EQ(voltmeter.station, 'C');
    EXPECT_EQ(voltmeter.items[0].max, 60000.0f);  // a maximum below the minimum gives the defaults
    EXPECT_EQ(voltmeter.items[0].min, -60000.0f);
    EXPECT_EQ(session.voltmeterRangeCount, 1);
    // The fourth value is missing in the line and becomes 0; the note reports it.
    EXPECT_EQ(session.voltmeterRanges[0].values, (std::array<std::int32_t, 4>{1, 2, 3, 0}));

    EXPECT_EQ(notes(), "1: block length 100 set to 64 (blocks of at most 64 bytes)\n"
                       "1: 'b' is no station id; the current station is read\n"
                       "3: only 8 of 9 fields read; the others are empty\n"
                       "4: text cut to 15 characters\n"
                       "4: label cut to 40 characters\n"
                       "4: item at offset 62 (4 bytes) lies outside its group's block of 64 bytes; it shows nothing\n"
                       "8: block length -3 set to 0 (blocks of at most 64 bytes)\n"
                       "9: item at offset 0 (2 bytes) lies outside its group's block of 0 bytes; it shows nothing\n"
                       "10: only 3 of 4 fields read; the others are empty\n");
}

// A refused format is replaced and not dropped, so the item still shows its value: "%.2f" for F
// items and "%d" for the integer ones. "%ld" is stored as "%d" without a note, since the value
// passed is an int and the meaning stays the same.
TEST_F(SetupReaderTest, MonitorFormatsMustBeOneNumericConversion)
{
    struct Case {
        char item;
        const char* format;
        const char* stored;
        bool noted;
    } cases[] = {
        {'F', "%6.1f", "%6.1f", false},  {'F', "%f%%", "%f%%", false},    {'F', "x%5.1fy", "x%5.1fy", false},
        {'F', "%-+e", "%-+e", false},    {'F', "%lf", "%lf", false},      {'F', "%s", "%.2f", true},
        {'F', "%n", "%.2f", true},       {'F', "%d", "%.2f", true},       {'F', "%f%f", "%.2f", true},
        {'F', "%999999f", "%.2f", true}, {'F', "%99.9f", "%.2f", true},   {'F', "%.30f", "%.2f", true},
        {'F', "%*f", "%.2f", true},      {'F', "%Lf", "%.2f", true},      {'F', "100%", "%.2f", true},
        {'F', "text", "%.2f", true},     {'H', "%5u", "%5u", false},      {'H', "%ld", "%d", false},
        {'H', "%04hX", "%04hX", false},  {'I', "%+d", "%+d", false},      {'I', "%d%d", "%d", true},
        {'I', "%f", "%d", true},         {'I', "%lld", "%d", true},       {'H', "%c", "%d", true},
        {'H', "%p", "%d", true},         {'I', "%12345d", "%d", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        // An F line has scale, zero and add between its format and its limits; integer items go
        // straight to maximum and minimum.
        const std::string tail = c.item == 'F' ? ";1;0;0;10;0\n" : ";10;0\n";
        ASSERT_TRUE(readPlain("M;B;4000;64\nM;" + std::string(1, c.item) + ";0;W;1;1;Value:;" + c.format + tail));
        EXPECT_EQ(motionItem(0, 0).format, c.stored);
        EXPECT_EQ(noted(2, "format"), c.noted) << notes();
    }
}

// One line of each remaining kind. Channel names are trimmed and cut to 27 characters, and slots
// that are not named keep their defaults. The ES number keeps its low 16 bits, so 70000 becomes
// 4464.
TEST_F(SetupReaderTest, ChannelsScreensLvdtAndPlacement)
{
    ASSERT_TRUE(readPlain("A;7;  Tank Level  \n"
                          "a;5;A channel name longer than its slot\n"
                          "L;2;Port C in\n"
                          "J;70000;text\n"
                          "S;S;0;2;2;\n"
                          "S;S;1;0;1;\n"
                          "S;S;4;1\n"
                          "V;1;-20;20;15\n"
                          "W;10;20;800;600;3\n"));
    EXPECT_EQ(session.channels.analogInputs[7], "Tank Level");
    EXPECT_EQ(session.channels.analogInputs[6], "ACH6");
    EXPECT_EQ(session.channels.analogOutputs[5], "A channel name longer than ");
    EXPECT_EQ(session.channels.parallelInputs[2], "Port C in");
    EXPECT_EQ(session.setupEsNumber, 70000 & 0xFFFF);
    EXPECT_EQ(session.screenLevels[0].openLevel, 2);
    EXPECT_EQ(session.screenLevels[1].openLevel, 0);  // a line for screen 1 overrides screen 0's
    EXPECT_EQ(session.screenLevels[1].editLevel, 1);
    EXPECT_EQ(session.screenLevels[4].openLevel, 1);
    EXPECT_EQ(session.screenLevels[4].editLevel, 1);  // kept from the line before
    EXPECT_EQ(report.screenSecurityLines, 3);
    // Slot 1 of a V line is the second transducer record. The line gives four of eight fields, so
    // everything else, including the first record, keeps its earlier value.
    EXPECT_EQ(session.lvdt.second.value, 1);
    EXPECT_EQ(session.lvdt.second.numbers, (std::array<std::int32_t, 3>{-20, 20, 15}));
    EXPECT_EQ(session.lvdt.first.value, 48);  // the default stays
    ASSERT_TRUE(session.placement);
    EXPECT_EQ(session.placement->width, 800);
    EXPECT_EQ(session.placement->showState, 3u);
    EXPECT_EQ(notes(), "2: channel name cut to 27 characters\n"
                       "4: ES number cut to 16 bits\n"
                       "7: only 2 of 3 fields read; the others are taken from the previous S;S line\n"
                       "8: only 4 of 8 fields read; the others keep their previous values\n");

    // Screen 0's open level also guards screen 1 when no line for screen 1 follows.
    ASSERT_TRUE(readPlain("S;S;0;2;1;\n"));
    // Only the open level passes from screen 0 to screen 1; the edit level stays at 0 although
    // screen 0 has 1.
    EXPECT_EQ(session.screenLevels[1].openLevel, 2);
    EXPECT_EQ(session.screenLevels[1].editLevel, 0);
}

// A plain password is hashed while it is read, and a stored hash is taken over unchanged, so saved
// files can be read again. Levels 1 and 2 are kept at index 0 and 1. A refused line leaves the
// password read before it in force.
TEST_F(SetupReaderTest, PasswordLinesStoreHashesOnly)
{
    const auto hashed = hashPassword("level2");
    ASSERT_TRUE(hashed);
    ASSERT_TRUE(readPlain("S;P;1;SeCret;\n"
                          "S;P;2;" + *hashed + ";\n"
                          "S;P;1;elevenchars;\n"
                          "S;P;3;other;\n"
                          "S;P;2;\n"));
    EXPECT_TRUE(isStoredHash(session.levelPasswords[0]));
    EXPECT_TRUE(passwordMatches("sEcReT", session.levelPasswords[0]));
    EXPECT_EQ(session.levelPasswords[1], *hashed);
    EXPECT_EQ(notes(), "3: password is neither a stored hash nor 1 to 10 characters; line ignored\n"
                       "4: password level 3 is not 1 or 2; line ignored\n"
                       "5: password line without a password; ignored\n");

    // Every read starts without passwords.
    ASSERT_TRUE(readPlain("P;1;W;a; ;0;0;1;9;0\n"));
    EXPECT_EQ(session.levelPasswords[0], "");
    EXPECT_EQ(session.levelPasswords[1], "");
}

TEST_F(SetupReaderTest, LongLinesAreReadInPiecesOf199)
{
    // The piece after the first 199 characters is a line of its own.
    const std::string longComment = ";" + std::string(198, '-');
    ASSERT_TRUE(readPlain(longComment + "P;9;W;Tail; ;0;0;1;9;0\n" + std::string(5000, 'P') + "\nP;10;W;Next; ;0;0;1;9;0\n"));
    ASSERT_EQ(session.paramCount, 2);
    EXPECT_EQ(session.params[0].name, "Tail");
    EXPECT_EQ(session.params[1].name, "Next");
    // Each piece of the long run begins with 'P' and is therefore taken as a parameter line
    // without a number. None of them becomes a parameter.
    EXPECT_TRUE(noted(2, "no parameter number")) << notes();
    EXPECT_FALSE(noted(3, "")) << notes();
}

// Leading blanks, a plus sign, exponents and hexadecimal floats are accepted, so 0x1p4 is 16.
// Values out of range are not an error: a large integer stops at INT32_MAX, 1e60 becomes infinite
// as a float, and -1.5e-60 is too small and becomes zero.
TEST_F(SetupReaderTest, NumbersReadLikeScanf)
{
    ASSERT_TRUE(readPlain("P; +12;W;a; ;  -3; 1e2;0x1p4;inf;-1.5e-60\n"
                          "P;99999999999;W;b; ;0;1e60;0;0;0\n"));
    const auto& a = session.params[0];
    EXPECT_EQ(a.number, 12);
    EXPECT_EQ(a.precision, -3);
    EXPECT_EQ(a.offset, 100.0f);
    EXPECT_EQ(a.scale, 16.0f);
    EXPECT_TRUE(std::isinf(a.maximum));
    EXPECT_EQ(a.minimum, 0.0f);
    EXPECT_EQ(session.params[1].number, INT32_MAX);
    EXPECT_TRUE(std::isinf(session.params[1].offset));
    EXPECT_EQ(notes(), "");
}

// ---------------------------------------------------------------------------
// The setup linter

TEST(SetupLint, ReportsCountsAndNotes)
{
    TempDir dir;
    // The added line is refused with a note, and the status is still 0: notes alone do not make
    // the linter fail.
    const auto file = dir.write("SEKB2044v205.ini", sampleSetup + "F;40;N;Too high\n");
    std::ostringstream out, err;
    EXPECT_EQ(runCheckSetup({file.string()}, out, err), 0) << err.str();
    // Type and letter come from the file name, the form from its ending. The 9 parameters are 6 of
    // the main set, 1 of the second and the 2 that follow F lines, so the three counts add up. The
    // refused F line is not counted among the faults.
    EXPECT_EQ(out.str(), file.string() + ": SEK, letter B, plain\n"
                         "parameters: 9 (main set 6, second set 1, in fault groups 2)\n"
                         "faults: 2\n"
                         "control-word fields: 3\n"
                         "M groups: 1, items: 4\n"
                         "Z groups: 1, items: 1\n"
                         "voltmeter ranges: 1\n"
                         "velocity table: 8 entries\n"
                         "position table: none\n"
                         "table definition: 100 points\n"
                         "screen security lines: 2\n"
                         "passwords: 0\n"
                         "line 38: fault index 40 is outside 0-15; line ignored\n");
}

// Status 0 means the file was read, 1 that it was not, and 2 that the arguments were unusable, in
// which case nothing goes to the normal output.
TEST(SetupLint, ExitStatuses)
{
    TempDir dir;
    const auto scrambled = dir.write("BIRC0001v100.set", scrambleSetupText("P;1;W;a; ;0;0;1;9;0\n", nullptr));
    const auto badCheck = dir.write("custom.set", scrambledLine("P;1;W;a; ;0;0;1;9;0\n"));
    const auto noLetter = dir.write("a-1.ini", "P;1;W;a; ;0;0;1;9;0\n");
    // --type may stand before or after the file and may be in small letters. The type letter is
    // the fourth character of the file name, raised to a capital, so "custom.set" gives T; in
    // "a-1.ini" that place holds a dot, and A is used instead.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string firstOutLine;
        std::string err;
    } cases[] = {
        {{scrambled.string()}, 0, scrambled.string() + ": BIR, letter C, scrambled", ""},
        {{badCheck.string(), "--type", "szz"}, 1, badCheck.string() + ": SZZ, letter T, scrambled, NOT READ",
         "INCORRECT SETUP FILE CHECKSUM\n"},
        {{"--type", "LUF", noLetter.string()}, 0, noLetter.string() + ": LUF, letter A, plain", ""},
        {{(dir / "TOVA0001v100.ini").string()}, 1, (dir / "TOVA0001v100.ini").string() + ": TOV, letter A, plain, NOT READ",
         ""},
        {{}, 2, "", "usage: kvxtool check-setup FILE [--type NAME]\n"},
        {{"a.ini", "b.ini"}, 2, "", "usage: kvxtool check-setup FILE [--type NAME]\n"},
        {{"custom.ini"}, 2, "", "cannot tell the controller type from the name \"custom.ini\"; give --type NAME\n"},
        {{"custom.ini", "--type", "XYZ"}, 2, "", "unknown controller type \"XYZ\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args[0]);
        std::ostringstream out, err;
        EXPECT_EQ(runCheckSetup(c.args, out, err), c.status);
        // Only the first line is compared, as the counts have their own test. With no output at
        // all find returns npos and substr gives the empty text expected for status 2.
        EXPECT_EQ(out.str().substr(0, out.str().find('\n')), c.firstOutLine);
        EXPECT_EQ(err.str(), c.err);
    }
}

}  // namespace
}  // namespace kvx::test
