// Inside the setup reader: the parser of a setup file's lines, one call per
// line. Its work for each group of line kinds lives in a file of its own:
// setup_reader_params.cpp (P, 2, J and W lines), setup_reader_faults.cpp (F, C
// and the channel lines), setup_reader_tables.cpp (Q, T and V lines and the
// references resolved after the last line), setup_reader_monitor.cpp (M and Z
// lines) and setup_reader_security.cpp (S lines). Not for use outside setup/.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "setup/printf_format.h"
#include "setup/session.h"
#include "setup/setup_fields.h"
#include "setup/setup_reader.h"

namespace kvx::setupread {

// Work records: what the previous line of each kind left, for short lines.

struct ParamWork {
    std::int32_t number = 0;
    FieldText kind, name, units;
    std::int32_t precision = 0;
    float offset = 0, scale = 0, maximum = 0, minimum = 0;
    bool seen = false;
};

struct FaultWork {
    std::int32_t index = 0;
    char flag = '\0';
    FieldText name;
    bool seen = false;
};

struct ControlWordWork {
    std::int32_t index = 0;
    FieldText name;
    std::array<FieldText, maxChoices> choices;
    bool seen = false;
};

struct ChannelWork {
    std::int32_t slot = 0;
    FieldText name;
    bool seen = false;
};

struct EsWork {
    std::uint32_t esNumber = 0;
    FieldText text;
};

struct ColumnWork {
    std::int32_t number = 0;
    FieldText kind;
    std::int32_t source = 0, entries = 0;
    FieldText name, units;
    std::int32_t precision = 0;
    float offset = 0, scale = 0, maximum = 0, minimum = 0;
    bool seen = false;
};

struct TableWork {
    FieldText letter, placeholder, text;
    std::uint32_t address = 0;
    std::int32_t points = 0, decimals = 0;
    float offset = 0, scale = 0, valueMin = 0, valueMax = 0;
    std::int32_t scansPerPoint = 0, timeSpan = 0;
    FieldText name;
    bool seen = false;
};

struct PlacementWork {
    std::uint16_t left = 0;
    std::int32_t top = 0, width = 0, height = 0, showState = 0;
    bool seen = false;
};

struct LevelWork {
    std::int32_t screen = 0, openLevel = 0, editLevel = 0;
    bool seen = false;
};

struct GroupHeaderWork {
    std::uint32_t address = 0;
    std::int32_t blockLength = 0;
    char station = '\0';
    bool seen = false;
};

struct RangeWork {
    std::array<std::int32_t, 4> values{};
    bool seen = false;
};

// Text fields of one monitor item line (its numbers go straight into the item).
struct ItemTexts {
    FieldText dataType, label, format, textEqual, textNotEqual;
};

template <class Part>
void appendPart(std::string& out, const Part& part)
{
    if constexpr (std::is_arithmetic_v<Part>)
        out += std::to_string(part);
    else
        out += std::string_view(part);
}

class SetupParser {
public:
    SetupParser(ControllerSession& session, SetupReadReport* report);

    void line(std::string_view text, int lineNumber);
    // After the last line: references between lines and the cell budget.
    void finish();
    void note(int lineNumber, std::string text);

private:
    template <class... Parts>
    void noteHere(const Parts&... parts)
    {
        noteAt(line_, parts...);
    }
    template <class... Parts>
    void noteAt(int lineNumber, const Parts&... parts)
    {
        if (!report_)
            return;
        std::string text;
        (appendPart(text, parts), ...);
        note(lineNumber, std::move(text));
    }
    void noteShort(int read, int wanted, std::string_view kind, bool seen);
    template <std::size_t N>
    void storeText(FixedText<N>& slot, std::string_view text, std::string_view what)
    {
        if (text.size() > N)
            noteHere(what, " cut to ", N, " characters");
        slot = text;
    }

    // P and 2 lines, J and W lines
    void paramLine(std::string_view fields, bool secondSet);
    void headerLine(std::string_view fields);
    void storeParam(const ParamWork& w, char kind, bool secondSet);
    void joinFaultGroup(std::int32_t index);
    void esLine(std::string_view fields);
    void placementLine(std::string_view fields);

    // F and C lines; A, a, D, d and L lines
    void faultLine(std::string_view fields);
    void controlWordLine(std::string_view fields);
    FixedText<19> rightAligned(std::string_view text);
    void channelLine(ChannelWork& w, FixedText<27>* slots, std::int32_t slotCount, std::string_view fields);

    // Q, T and V lines; after the last line
    void columnLine(std::string_view fields);
    void tableLine(std::string_view fields);
    void lvdtLine(std::string_view fields);
    std::int32_t findParam(std::int32_t number) const;
    void resolve(std::int32_t& reference, int lineNumber, std::string_view what);
    void resolveReferences();
    void capTableEntries();
    void capEntries(std::int32_t& entries, std::size_t firstColumn, int columns, int lineNumber, std::string_view what,
                    std::int64_t& room);

    // M and Z lines
    void monitorLine(char kind, char subKind, std::string_view fields);
    void groupHeader(std::array<MonitorGroup, maxMonitorGroups>& groups, std::int32_t& count, GroupHeaderWork& w,
                     char kind, std::string_view fields);
    static FieldScanner itemHead(std::string_view fields, MonitorItem& item, ItemTexts& texts);
    void monitorItem(MonitorGroup& group, std::size_t capacity, char letter, std::string_view fields);
    void storeFormat(MonitorItem& item, std::string_view format, bool wasRead, FormatKind shownAs, const char* fallback);
    static void setDefaultRange(MonitorItem& item);
    static std::int32_t valueColumn(const MonitorItem& item);
    void checkWithinBlock(const MonitorItem& item, const MonitorGroup& group);
    void rangeLine(std::string_view fields);

    // S lines
    void securityLine(char subKind, std::string_view fields);
    void screenLevelLine(std::string_view fields);
    void passwordLine(std::string_view fields);

    ControllerSession& s_;
    SetupReadReport* report_;
    int line_ = 0;

    ParamWork paramWork_, secondWork_;
    FaultWork faultWork_;
    ControlWordWork controlWork_;
    std::array<ChannelWork, 5> channels_;
    EsWork esWork_;
    ColumnWork columnWork_;
    TableWork tableWork_;
    LvdtSettings lvdt_;
    PlacementWork placementWork_;
    LevelWork levelWork_;
    GroupHeaderWork motionHeader_, voltmeterHeader_;
    RangeWork rangeWork_;

    std::int32_t currentFaultGroup_ = -1;
    std::size_t maskSlots_ = 0;
    bool secondSetSeen_ = false;
    int velocityColumns_ = 0;
    int positionColumns_ = 0;
    std::array<int, 4> columnLines_{};
    int velocityCountLine_ = 0;
    int positionCountLine_ = 0;
    int tableLine_ = 0;
};

}  // namespace kvx::setupread
