// Parameter values between controller memory and the session: raw bytes to
// value cells and back, single reads and writes, reading all values, loading
// all pending values, storing in the controller, the two-column velocity and
// position tables, the stored table, special monitor values, and the value
// texts every screen shows.
//
// Every operation addresses the session's current station
// (session.identity.stationId). Every failed command beeps and shows the link
// error box before its result goes back to the caller.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/link_error.h"
#include "setup/raw_value.h"
#include "setup/session.h"
#include "setup/written_span.h"

namespace kvx {

class Host;
class Link;

// True when the parameter's cell holds an IEEE single float (kinds I, U and L,
// which includes the period-coded parameters of type 7); false when it holds an
// integer (B, C, W, D, G and every other letter).
bool holdsFloat(const ControllerSession& session, int index);

// True for a type-7 parameter of kind I or U whose scale is 0 and whose offset
// truncates to 0: its two bytes hold a period, its cell the rate 750000 / raw.
// Only the two-byte engineering kinds qualify: the coding takes two bytes as a
// signed 16-bit value and its cell holds a float, while W parameters with no
// scale and offset are plain integers.
bool periodCoded(const ControllerSession& session, int index);

// The controller word address of a parameter: paramBaseAddress plus twice its
// number, in 16 bits.
std::uint16_t paramAddress(const ControllerSession& session, int index);

// The cell for a parameter's raw bytes (byte order by type; scaling for I, U,
// L; period coding on type 7). Missing bytes count as 0.
ValueCell rawToValue(const ControllerSession& session, int index, std::span<const std::uint8_t> raw);
// The raw bytes for a parameter's cell. A period-coded cell below 80 is raised
// to 80 in place. Scaled values are rounded half away from zero.
RawValue valueToRaw(const ControllerSession& session, int index, ValueCell& cell);

// Reads one parameter into `cell`. An index outside the parameters sends
// nothing and gives EmptyRequest.
LinkError readParam(Link& link, ControllerSession& session, Host& host, int index, ValueCell& cell);
// Writes one parameter from `cell` (which a period-coded value may raise).
// Writing the station id parameter makes its low byte the current station.
LinkError writeParam(Link& link, ControllerSession& session, Host& host, int index, ValueCell& cell);

// What readAll read. A failed parameter ends the read; a failed table entry
// or stored-table block is passed over and the rest still read, so that the
// screens show what the controller gave, but the values are then not
// complete and no file may be written from them.
struct ValuesRead {
    bool parameters = false;  // online, and every parameter read
    bool complete = false;    // and every table entry and the stored table too
    explicit operator bool() const { return parameters; }
};

// Reads every parameter, the two-column tables and the stored table into the
// current values, and marks them unread when the read did not complete.
// Nothing (no traffic) when not online. Polling is off while it runs and on
// again afterwards.
ValuesRead readAll(Link& link, ControllerSession& session, Host& host);

// The current values become the pending ones, with their unread mark.
void takeCurrentValues(ControllerSession& session);
// Every current value 0, as offline (nothing read, nothing missing).
void clearCurrentValues(ControllerSession& session);

// Writes every pending parameter (not group headings; not index 3 on types 2,
// 5 and 9) and both two-column tables. On success while online, warns about
// changed valve-code cells (types 2, 5, 9) and makes the pending values
// current. A failure anywhere gives false and leaves the current values as
// they were. Polling is off while it runs and on again afterwards.
bool loadAll(Link& link, ControllerSession& session, Host& host);

// Whether Load All writes a parameter: every one but group headings (kind G)
// and, on types 2, 5 and 9, index 3.
bool loadAllWrites(const ControllerSession& session, int index);

// The span writeParam writes for a parameter's cell (nothing sent is changed:
// a period-coded cell is raised on a copy).
WrittenSpan parameterSpan(const ControllerSession& session, int index, ValueCell cell);
// The spans Load All writes for `values` (the pending values, as loadAll
// takes them): the parameters it writes, then both columns of every entry of
// the velocity and position tables, in the order they are written.
std::vector<WrittenSpan> loadAllSpans(const ControllerSession& session, std::span<const ValueCell> values);

// Where a value cell of the velocity ('V') or position ('P') table sits:
// its table, entry and column. Nothing for a parameter's cell, a cell past the
// tables, or a table that is not present.
struct TableCellPlace {
    char table = 'V';
    int entry = 0;
    int column = 0;
};
std::optional<TableCellPlace> tableCellPlace(const ControllerSession& session, int cell);
// The cell that two bytes of a table cell's word stand for, through its column's scaling.
ValueCell tableCellValue(const ControllerSession& session, const TableCellPlace& place,
                         std::span<const std::uint8_t> raw);

// Asks the controller to store its parameters: selector 0 or 1 on types 9 and
// 10 (0 for index 0), else the parameter's number, or for a negative index 99
// on type 7 and the first parameter's number minus 1 elsewhere.
LinkError saveInController(Link& link, ControllerSession& session, Host& host, int index);

// The entry count of the velocity ('V') or position ('P') table: the count
// its last Q line set, 0 without the table. Its rows in the windows, its
// lines in controller files and what Read and Load All move all take it.
int tableEntryCount(const ControllerSession& session, char table);
// The value cell of a table's first entry: the velocity table's follows the
// parameters, the position table's the velocity table's cells. May lie past
// the 700 cells when the counts are large.
std::int64_t tableFirstCell(const ControllerSession& session, char table);

// Reads the velocity ('V') or position ('P') table into the current values
// from `firstCell` on, two cells per entry, through each column's scaling.
// A failed entry is reported and the next one read; true when all were read.
// Cells past the 700 are never touched.
bool readTableColumns(Link& link, ControllerSession& session, Host& host, char table, int firstCell);

// Writes one word of a table column (0 or 1) at the column's own address plus
// `byteOffset`, scaled by that column. A table or column that does not exist
// sends nothing and gives EmptyRequest.
LinkError writeTableWord(Link& link, ControllerSession& session, Host& host, char table, int column,
                         int byteOffset, ValueCell cell);

// Reads the stored table of the table definition (up to its point count, at
// most 4500 values) into the session's table values, in blocks of 8 bytes,
// up to the end mark 0x8000. Stops at the first failed block, keeping the
// values read before it; false then.
bool readStoredTable(Link& link, ControllerSession& session, Host& host);

// What a table read gave: the values before the end mark (or the first failed
// block), and the error of that block (None when the read went through).
struct TableValuesRead {
    std::size_t count = 0;
    LinkError error = LinkError::None;
};

// The block read behind readStoredTable, into `values` (at most its size of
// them, at most the point count): blocks of 8 bytes from the table address,
// word by word up to the end mark. A failed block is reported and ends the
// read; none of its bytes is used.
TableValuesRead readTableValues(Link& link, ControllerSession& session, Host& host, std::span<float> values);

// The value of a special monitor word. Mode 0: a period (750000 / raw, 65535
// gives 0); mode 1: a pressure scaled by the range bit at 0x0F; mode 2: a
// percentage of the word at 0x9E. A divisor of 0, or any other mode, gives 0.
// The mode is truncated to an integer.
float convertMonitorValue(Link& link, ControllerSession& session, Host& host, std::uint16_t raw, float mode);

// A parameter's value column as the editors show it: the station id
// parameter its character ("       %c     "), every other parameter its cell
// by formatValue with its precision and kind (13 characters).
std::string paramValueText(const ControllerSession& session, int index, ValueCell cell);

// The 13-character value column for a cell: hexadecimal for B, D and W with
// a negative precision (in -precision digits after 10 + precision blanks),
// otherwise the value with `precision` decimals. Never longer than 13.
std::string formatValue(ValueCell cell, int precision, char kind);
// The same, left-aligned, for limits. The hexadecimal form is 10 characters
// for precisions -1 to -10; the decimal forms are 13. Never longer than 13.
std::string formatLimit(ValueCell cell, int precision, char kind);

// The value held within the parameter's minimum and maximum.
float clampToLimits(const ControllerSession& session, float value, int index);

}  // namespace kvx
