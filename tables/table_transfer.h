// The drawn table between the host and controller memory: how its values
// become raw words and back, and the Read and Load sequences the table builder
// and kvxtool share. A table lives at its definition's address, two bytes per
// entry, little-endian two's complement; the word 0x8000 ends it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "link/link_error.h"
#include "setup/session.h"
#include "setup/written_span.h"

namespace kvx {

class Host;
class Link;

// Only tables of 16-bit signed entries (type letter I) have a conversion.
bool tableConvertible(const TableDef& table);
// N: the definition's point count within 0..4500.
int tablePointCount(const TableDef& table);

// raw / scale + offset (a scale of 0 taken as 1).
float tableValueFromRaw(const TableDef& table, std::int16_t raw);
// (value - offset) * scale, scale 0 taken as 1, rounded half away from zero,
// of which the low 16 bits are the word. A value whose raw word is 0x8000
// ends the table there.
std::uint16_t tableRawWord(const TableDef& table, float value);

// The scans-per-point parameter's index, or -1 when the table has none (or
// its reference names no parameter).
int scansPerPointIndex(const ControllerSession& session);
// The scans per point held in the parameter's pending cell; 1 without one.
int scansPerPoint(const ControllerSession& session);
// Sets the pending cell, clamped to the parameter's limits; gives the value
// kept. Without the parameter nothing changes and 1 comes back.
int setScansPerPoint(ControllerSession& session, int value);

// Read is readTableValues (setup/values.h): the values up to the end mark, in
// blocks of 8 bytes, a failed block reported and none of its bytes used.

// What a Load did: the scans-per-point parameter's write and store (None when
// there is none), and the table's blocks. Every failure has been reported.
struct TableLoad {
    LinkError scansPerPoint = LinkError::None;
    LinkError table = LinkError::None;
    bool ok() const { return scansPerPoint == LinkError::None && table == LinkError::None; }
};

// Load: the scans-per-point parameter (its pending cell written, made current
// and stored in the controller), then the values in blocks of 8 bytes, end
// marks up to the table's capacity, and the byte 0x5F at 0x0049. A failure of
// the parameter is reported and the table is still written; the table's
// writes stop at the first failed block. On success the values become the
// session's stored table. At most N values are written.
TableLoad loadTable(Link& link, ControllerSession& session, Host& host, std::span<const float> values);

struct ReadBackResult;

// What Load writes, for the Load check: the scans-per-point parameter (when
// the table has one), then every entry of the table, the end marks
// included. The byte at 0x0049 is a signal to the controller, not a value,
// and is not read back.
std::vector<WrittenSpan> tableLoadSpans(const ControllerSession& session, std::span<const float> values);

// The stored table values take what the controller holds after a Load of
// `values` (a table that holds an end mark early ends there).
void takeTableReadBack(ControllerSession& session, std::span<const float> values, const ReadBackResult& result);

// The Load check lines of a table Load: "Table entry 12: loaded 10.5, read
// back 0.0" ("end mark" for 0x8000, the values with the table's decimals),
// after the lines of the scans-per-point parameter.
std::vector<std::string> tableCheckLines(const ControllerSession& session, const ReadBackResult& result);

}  // namespace kvx
