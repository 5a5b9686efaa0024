// What a load wrote to a controller: one span of controller memory per value,
// with the bytes that were sent and the item they stand for. The read-back
// (setup/read_back.h) reads the spans again and compares them.
#pragma once

#include <cstdint>
#include <vector>

#include "setup/raw_value.h"

namespace kvx {

// How a span is read back: with the 16-bit read the parameters use
// (readBlock16), or with the wide read (readBlock) for a wide address.
enum class AddressForm : std::uint8_t { Short, Wide };

// What a span stands for, and what its `index` then counts.
enum class SpanKind : std::uint8_t {
    Parameter,   // a parameter's index
    TableCell,   // a value cell of the velocity or position table
    TableEntry,  // an entry of the drawn table (its end marks included)
    Memory,      // raw memory (Block Write); the index is unused
};

struct WrittenSpan {
    SpanKind kind = SpanKind::Parameter;
    int index = 0;
    std::uint32_t address = 0;
    AddressForm form = AddressForm::Short;
    RawValue sent;
};

// The spans loaded into one controller since it last stored its values: the
// store reads them back once more after its delay.
struct UnstoredLoads {
    char station = '\0';
    std::uint16_t identityWord = 0;
    std::vector<WrittenSpan> spans;
    // Raised by every read-back of these spans, so that a command can tell
    // whether a store inside it has checked them since.
    unsigned readBacks = 0;
};

}  // namespace kvx
