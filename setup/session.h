// The controller session: who is addressed, and everything the project's setup
// file says about that controller (parameters, faults, control-word fields,
// channel names, tables, monitor groups, screen security), with the pending and
// current values of every parameter. One session lives for the whole run; its
// tables are allocated once at their fixed capacities.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/controller_types.h"
#include "link/session_identity.h"
#include "setup/fixed_text.h"
#include "setup/window_placement.h"
#include "setup/written_span.h"

namespace kvx {

constexpr std::size_t maxParams = 700;         // parameters, and value cells in all
constexpr std::size_t maxFaults = 32;
constexpr std::size_t maxFaultGroupMembers = 16;
constexpr std::size_t maxControlWordFields = 48;
constexpr std::size_t maxChoices = 8;
constexpr std::size_t maxMonitorGroups = 16;
constexpr std::size_t maxMotionItems = 100;     // items of an M group
constexpr std::size_t maxVoltmeterItems = 50;   // items of a Z group
constexpr std::size_t monitorBlockSize = 64;    // bytes a screen reads for one group
constexpr std::size_t maxTableValues = 4500;
constexpr std::size_t maxVoltmeterRanges = 20;
constexpr std::size_t screenCount = 20;
constexpr std::uint16_t defaultParamBaseAddress = 0x8100;

// Raw size in controller memory of a parameter kind letter: A, I, O, U, W 2
// bytes; D, L 4; M 8 on types 9 and 10, else 4; every other letter 1.
std::size_t kindSize(char kind, std::uint8_t typeCode);

// One 4-byte value: an integer for the integer kinds, an IEEE single float for
// I, U, L and the period-coded parameters of type 7. Read it the way its
// parameter stores it; never reinterpret one as the other.
struct ValueCell {
    std::uint32_t bits = 0;

    static ValueCell fromInt(std::int64_t value) { return {static_cast<std::uint32_t>(value)}; }
    static ValueCell fromFloat(float value)
    {
        ValueCell cell;
        std::memcpy(&cell.bits, &value, sizeof value);
        return cell;
    }
    std::int32_t asInt() const { return static_cast<std::int32_t>(bits); }
    float asFloat() const
    {
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    std::uint8_t byte(int index) const { return static_cast<std::uint8_t>(bits >> (8 * index)); }
    void setByte(int index, std::uint8_t value)
    {
        bits = (bits & ~(0xFFu << (8 * index))) | (std::uint32_t(value) << (8 * index));
    }
    bool operator==(const ValueCell&) const = default;
};

struct ParamDescriptor {
    std::int32_t number = 0;   // controller word address = paramBaseAddress + 2 * number
    char kind = 'W';           // after the reader's mapping: A and O become W, M becomes W or D
    FixedText<39> name;
    FixedText<11> units;
    std::int32_t precision = 0;  // decimals; negative on B, D, W: hexadecimal in -precision digits
    float offset = 0;
    float scale = 0;             // raw counts per unit; 0 means 1
    float maximum = 0;
    float minimum = 0;
};

struct FaultDef {
    std::int32_t index = 0;    // the fault's bit, 0..15 (0..31 on types 9 and 10)
    FixedText<27> name;
    std::array<std::int16_t, maxFaultGroupMembers> group{};  // parameter indices
    std::int32_t groupLength = 0;
};

struct ControlWordField {
    FixedText<27> name;
    std::array<FixedText<19>, maxChoices> choices;  // right-aligned in 19 characters
    std::int32_t choiceCount = 0;
};

struct ChannelNames {
    std::array<FixedText<27>, 8> analogInputs;
    std::array<FixedText<27>, 8> analogOutputs;
    std::array<FixedText<27>, 8> digitalInputs;
    std::array<FixedText<27>, 8> digitalOutputs;
    std::array<FixedText<27>, 3> parallelInputs;
};

struct TableColumnDef {
    std::int32_t number = 0;      // parameter number of the table's first word
    char kind = 'V';              // 'V' velocity, 'P' position
    // A parameter's index after reading; the number as read when no parameter
    // has it, so check it names an existing parameter before using it as an index.
    std::int32_t sourceParam = -1;
    std::int32_t entryCount = 0;
    FixedText<39> name;
    FixedText<11> units;
    std::int32_t precision = 0;
    float offset = 0;
    float scale = 0;
    float maximum = 0;
    float minimum = 0;
};

struct TableDef {
    char typeLetter = '\0';
    FixedText<39> name;
    FixedText<11> text;
    std::uint16_t address = 0;       // word address of entry 0
    std::int32_t pointCount = 0;
    std::int32_t decimals = 0;
    float offset = 0;
    float scale = 0;
    float valueMax = 0;
    float valueMin = 0;
    std::int32_t scansPerPointParam = -1;  // as sourceParam: an index only when it names a parameter
    std::int32_t timeSpan = 0;
};

struct MonitorItem {
    std::int32_t itemType = 0;   // 'F', 'H', 'I', 'L', 'l', or another letter (a label only)
    std::int32_t offset = 0;     // byte offset in the group's block
    std::int32_t column = 0;
    std::int32_t valueColumn = 0;
    std::int32_t row = 0;
    std::uint32_t mask = 0;
    std::uint32_t compare = 0;
    float k = 0;
    float zero = 0;
    float add = 0;
    float max = 0;
    float min = 0;
    char dataType = 'W';
    FixedText<15> textEqual;
    FixedText<15> textNotEqual;
    FixedText<40> label;
    FixedText<7> format;         // a checked printf format: one numeric conversion
    float rangeMax = 0;          // the plots keep their chosen range here
    float rangeMin = 0;
};

struct MonitorGroup {
    std::int32_t itemCount = 0;
    std::int32_t blockLength = 0;
    std::int32_t address = 0;
    char station = '\0';
    bool ownStation = false;     // read from `station` rather than the current one
    std::array<MonitorItem, maxMotionItems> items;
};

struct VoltmeterRange {
    std::array<std::int32_t, 4> values{};
};

struct ScreenLevel {
    std::int32_t openLevel = 0;
    std::int32_t editLevel = 0;
};

struct LvdtGroup {
    std::uint16_t value = 0;
    std::array<std::int32_t, 3> numbers{};
};

struct LvdtSettings {
    LvdtGroup first{48, {-10, 10, 20}};
    LvdtGroup second{0, {-50, 50, 10}};
};

// How Block Write shows and takes a value.
enum class BlockValueFormat : std::uint8_t { Hex, Dec, Bin };

// What Block Read and Block Write share and keep for the program run.
struct BlockToolSettings {
    std::uint32_t address = 0;
    std::uint8_t length = 0;  // Block Read's byte count (0..64), Block Write's value size (1, 2, 4)
    BlockValueFormat format = BlockValueFormat::Hex;  // Block Write's
};

struct ControllerSession {
    ControllerSession();

    // Identity of the addressed controller, and the copy of its last identification.
    SessionIdentity identity;
    DeviceIdentity device;
    std::uint16_t setupEsNumber = 0;      // the setup file's J line; 0 without one

    // Parameters and values; cells after the parameters hold the velocity
    // table (two per entry), then the position table.
    std::vector<ParamDescriptor> params;  // maxParams entries
    std::vector<ValueCell> pendingValues;  // maxParams cells
    std::vector<ValueCell> currentValues;  // maxParams cells
    std::int32_t paramCount = 0;
    std::int32_t secondSetLines = 0;       // all 2 lines
    std::int32_t firstSecondSetIndex = 0;  // index of the first 2 line
    std::int32_t mainSetCount = 0;         // P parameters before the first F line
    std::int32_t secondSetCount = 0;       // 2 parameters before the first F line

    std::int32_t stationIdParam = -1;
    std::int32_t controlWordParam = -1;
    std::array<std::int32_t, 3> maskParams{-1, -1, -1};
    std::int32_t firstShownParam = 0;
    std::uint16_t paramBaseAddress = defaultParamBaseAddress;

    // Two views share this table: faults[k].index, .group and .groupLength
    // belong to the k-th F line of the file, while a fault's name is kept at
    // faults[bit].name, by its bit.
    std::array<FaultDef, maxFaults> faults;
    std::int32_t faultCount = 0;
    std::uint32_t nonMaskableFaults = 0;

    std::array<ControlWordField, maxControlWordFields> controlWordFields;
    std::array<std::int32_t, maxControlWordFields> definedFields{};  // field indices in file order
    std::int32_t definedFieldCount = 0;

    ChannelNames channels;

    // Columns 0 and 1 belong to the velocity table, 2 and 3 to the position table.
    std::array<TableColumnDef, 4> tableColumns;
    std::int32_t velocityEntries = 0;
    std::int32_t positionEntries = 0;
    bool velocityTablePresent = false;
    bool positionTablePresent = false;
    TableDef table;
    bool tablePresent = false;
    std::vector<float> tableValues;        // maxTableValues values
    std::int32_t tableValueCount = 0;

    std::unique_ptr<std::array<MonitorGroup, maxMonitorGroups>> motionGroups;   // M groups
    std::unique_ptr<std::array<MonitorGroup, maxMonitorGroups>> voltmeterGroups; // Z groups
    std::int32_t motionGroupCount = 0;
    std::int32_t voltmeterGroupCount = 0;
    std::array<VoltmeterRange, maxVoltmeterRanges> voltmeterRanges;
    std::int32_t voltmeterRangeCount = 0;

    std::array<ScreenLevel, screenCount> screenLevels;
    std::array<std::string, 2> levelPasswords;  // levels 1 and 2, hashed; empty matches nothing

    LvdtSettings lvdt;
    std::optional<WindowPlacement> placement;   // a W line of the setup file

    // Set when the last read of the controller's values did not complete:
    // some current values are then not the controller's (they hold what they
    // held before). Pending values taken from such a read carry the mark, so
    // that no controller file is written from them.
    bool currentValuesUnread = false;
    bool pendingValuesUnread = false;

    // The controller file the editors last opened or saved.
    std::string fileName;
    bool fileNameKnown = false;
    bool fileModified = false;

    // Cleared while a long transfer runs or a box is up, so that timer polls
    // start no traffic in between (see PollingHold).
    bool pollingEnabled = true;
    // Set while a transfer owns the line outright (see LineHold).
    bool lineHeld = false;

    BlockToolSettings blockTools;

    // What the loads wrote and no store has kept yet (see setup/read_back.h).
    UnstoredLoads unstoredLoads;

    // The controller whose values the editors last showed: an editor that
    // opens on another controller type takes the controller's values as its
    // pending values, one that opens on the same keeps the pending edits.
    struct ShownController {
        char stationId = '\0';
        std::uint16_t identityWord = 0;
    };
    std::optional<ShownController> shownController;

    // The 16-bit identity word: type code in the high byte, type letter in the low.
    std::uint16_t identityWord() const;
    std::string typeName() const { return kvx::typeName(identity.typeCode); }
};

// Holds the main timer's polls off while it lives and restores the state it
// found, so that nested holds (a box inside a transfer) never switch polls
// back on early.
class PollingHold {
public:
    explicit PollingHold(ControllerSession& session) : session_(session), was_(session.pollingEnabled)
    {
        session_.pollingEnabled = false;
    }
    ~PollingHold() { session_.pollingEnabled = was_; }
    PollingHold(const PollingHold&) = delete;
    PollingHold& operator=(const PollingHold&) = delete;

private:
    ControllerSession& session_;
    bool was_;
};

// While it lives the main timer serves no screen at all, not even those that
// run whatever pollingEnabled says (searches, the data log): a transfer has
// the line (the continuous memory read). Boxes may still hold polls off.
class TimerHold {
public:
    explicit TimerHold(ControllerSession& session) : session_(session), was_(session.lineHeld)
    {
        session_.lineHeld = true;
    }
    ~TimerHold() { session_.lineHeld = was_; }
    TimerHold(const TimerHold&) = delete;
    TimerHold& operator=(const TimerHold&) = delete;

private:
    ControllerSession& session_;
    bool was_;
};

// Gives the line to one transfer while it lives (the program upload, whose
// bytes must reach the controller with nothing in between): polls are held
// off as by PollingHold, and the timer as by TimerHold.
class LineHold {
public:
    explicit LineHold(ControllerSession& session) : polls_(session), timer_(session) {}

private:
    PollingHold polls_;
    TimerHold timer_;
};

// Sets type letter and type code from an identity word and puts the setup part
// of the session back to its defaults (counts, special indices, channel names,
// screen levels). Descriptors, value cells, tables and passwords keep their
// contents beyond what the counts cover.
void resetSetup(ControllerSession& session, std::uint16_t identityWord);

}  // namespace kvx
