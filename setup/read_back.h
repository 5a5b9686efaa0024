// Reading back what a load wrote. Every load lists the spans of controller
// memory it wrote (setup/written_span.h; values.h gives those of Load All and
// of single parameters); readBack reads the same addresses again in block
// reads of up to 255 bytes, as few as the wire time allows, and compares the
// raw bytes with what was sent, so that display rounding never shows as a
// difference. A controller
// that acknowledged a write and kept its old value, clamped it, or lost it at a
// power cycle is caught here. The Load check box lists what differs.
//
// Reads address the session's current station (a load that wrote the station
// id parameter has already moved it); readParameters reads any station.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/link_error.h"
#include "link/session_identity.h"
#include "setup/raw_value.h"
#include "setup/written_span.h"

namespace kvx {

class Host;
class Link;
struct ControllerSession;
struct ValueCell;

// The most bytes one read request carries.
inline constexpr std::size_t readBackBlockLimit = 255;
// A read of its own costs at least this many bytes on the wire (a 7-byte
// request, the answer's start and check bytes): a gap between two spans up to
// this long is read along, a longer one starts another read.
inline constexpr std::size_t readBackGapLimit = 9;

// One read of the read-back: `count` bytes from `address` in `form`.
struct ReadBackBlock {
    std::uint32_t address = 0;
    std::size_t count = 0;
    AddressForm form = AddressForm::Short;
    bool operator==(const ReadBackBlock&) const = default;
};

// The reads that cover every span in the least wire time: spans sorted by
// address and taken into reads of at most 255 bytes, across gaps of at most
// readBackGapLimit bytes; a short read never runs past FFFF. Spans of
// neither size 1..8 nor a reachable address are left out.
std::vector<ReadBackBlock> readBackBlocks(std::span<const WrittenSpan> spans);

// A span the controller holds other bytes in than were sent.
struct HeldOther {
    WrittenSpan span;
    RawValue held;
};

struct ReadBackResult {
    // The block read that failed (beeped and shown in the link error box);
    // None when every span was read.
    LinkError error = LinkError::None;
    // The differing spans, in the order they were given, each with the bytes
    // its place should hold (a byte written twice holds its last write). A span
    // differs in a byte no later span wrote; one written over whole is not read.
    std::vector<HeldOther> differences;

    bool failed() const { return error != LinkError::None; }
    bool clean() const { return !failed() && differences.empty(); }
};

// Reads the spans back from the session's station and compares. Stops at the
// first failed read (reported; none of its bytes is used). Polls are held
// off while it runs.
ReadBackResult readBack(Link& link, ControllerSession& session, Host& host, std::span<const WrittenSpan> spans);

// The current values take what was read back of differing parameters and
// table cells, so that an editor's red marks show the difference. Spans of
// the drawn table and of raw memory are left to their callers.
void takeReadBack(ControllerSession& session, const ReadBackResult& result);

// A load's check: reads its spans back; the current values take what was
// read back and the spans count as unstored loads (read or not).
ReadBackResult checkLoad(Link& link, ControllerSession& session, Host& host, std::span<const WrittenSpan> spans);
// A store's check, once the store's delay is over: reads the unstored loads
// of the addressed controller back once more, and the current values take
// what was read back; once read, they count as stored.
ReadBackResult checkStore(Link& link, ControllerSession& session, Host& host);

// The value a parameter or table cell span stands for, from `raw` (its
// sent or its held bytes).
ValueCell spanValue(const ControllerSession& session, const WrittenSpan& span, std::span<const std::uint8_t> raw);

// Notes the spans of a load that went through into the session's unstored
// loads (a load of another controller starts them afresh); a span written
// over whole again is replaced by the later one, one written over in part
// keeps its own bytes.
void noteUnstoredLoad(ControllerSession& session, std::span<const WrittenSpan> spans);
// The unstored loads of the addressed controller (empty for another one).
std::vector<WrittenSpan> unstoredLoadsOf(const ControllerSession& session);

// Every parameter of the setup read from `station` into `values` (at least
// the parameter count of cells) in as few block reads as readBack uses,
// through rawToValue. The session's own values are not touched. A failed
// read is reported and ends it.
LinkError readParameters(Link& link, ControllerSession& session, Host& host, char station,
                         std::span<ValueCell> values);

// Identifies `station` without touching the session and tells whether it
// has the addressed controller's setup: the same type, type letter, ES number
// and firmware version. The link error is not reported here.
struct StationSetup {
    LinkError error = LinkError::None;
    bool same = false;
    DeviceIdentity record;
};
StationSetup identifyStation(Link& link, ControllerSession& session, char station);
// "SEJ-A ES 1530 v1.07": what decides a controller's setup.
std::string setupName(const DeviceIdentity& record);

// ---- What the Load check box says ----

inline constexpr std::string_view loadCheckCaption = "Load check";
inline constexpr std::string_view loadCheckHeading = "The controller holds other values than were loaded:";
// The most lines the box lists before "and N more".
inline constexpr std::size_t loadCheckLineLimit = 20;

// "NAME: loaded VALUE, read back VALUE" (the texts trimmed).
std::string loadCheckLine(std::string_view name, std::string_view loaded, std::string_view held);

// The lines of differing parameters ("Proportional Gain: loaded 12.50, read
// back 10.00", as the parameter editor shows the values) and table cells
// ("Velocity Table Step 3 Velocity: ..."). Other kinds give no line, and
// neither do the parameters in `listedElsewhere` (an editor's bit-field
// words, which it lists by field).
std::vector<std::string> valueCheckLines(const ControllerSession& session, const ReadBackResult& result,
                                         std::span<const int> listedElsewhere = {});

// The box text: the heading, then at most 20 lines, then "and N more".
std::string loadCheckText(std::span<const std::string> lines);

}  // namespace kvx
