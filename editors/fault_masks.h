// Fault masks: how each fault is handled (masked, enabled, alert, shutdown ...)
// as bits of the fault-mask parameters, by controller type. The fault mask
// editor, the printout and kvxtool decode and change the masks through this.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "setup/session.h"

namespace kvx {

enum class MaskCoding {
    NonMaskable,    // "NONMASKABLE": no bit is ever changed
    MaskedEnabled,  // bit f of the first mask word: "MASKED" clear, "ENABLED" set
    SlowFast,       // types 3, 4 and 8, fault 2: "MASKED", "SLOW" (bits 2 and 15), "FAST" (bit 2 only)
    TypeTen,        // bit f of the three 32-bit masks: "OFF", "ALERT", "ALERT W/ ACK", "SHUTDOWN"
    NotDecoded,     // a fault past bit 15 on a 16-bit mask, or a setup without a mask parameter
};

// How fault `bit` is coded for the session's type and setup.
MaskCoding maskCoding(const ControllerSession& session, int bit);

// The choice texts of a coding, in choice order (none for NotDecoded).
std::span<const std::string_view> maskChoiceTexts(MaskCoding coding);

// The choice the mask cells of `values` hold for fault `bit`: 0 for a
// non-maskable fault, -1 when not decoded. On type 10 SHUTDOWN wins over
// ALERT W/ ACK when both are set.
int maskChoice(const ControllerSession& session, std::span<const ValueCell> values, int bit);

// Its text; empty when not decoded.
std::string_view maskChoiceText(const ControllerSession& session, std::span<const ValueCell> values, int bit);

// Writes `choice` of fault `bit` into the mask cells of `values`; only that
// fault's bits (and bit 15 for SLOW and FAST) change. A non-maskable or
// undecoded fault, or a choice outside the coding, changes nothing. Returns
// the cells that changed.
std::vector<int> setMaskChoice(const ControllerSession& session, std::span<ValueCell> values, int bit, int choice);

// The fault rows of the setup: one per F line, in the order of the file, each
// with its bit, its name and its parameter group.
struct FaultRow {
    int line = 0;                // which F line (0-based)
    int bit = 0;                 // the fault's index in the masks
    std::string_view name;       // may be empty
    std::vector<int> group;      // parameter indices, valid ones only
};
std::vector<FaultRow> faultRows(const ControllerSession& session);

// True when the file lists its faults out of ascending order.
bool faultsOutOfOrder(const std::vector<FaultRow>& rows);

}  // namespace kvx
