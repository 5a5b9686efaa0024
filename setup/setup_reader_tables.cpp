// The table columns (Q), the drawn table (T), the LVDT settings (V), and
// after the last line the references of the tables to parameters and the
// value cells the tables may take.
#include "setup/setup_parser.h"

#include <algorithm>

namespace kvx::setupread {

// Stores one column of the velocity or position table. Source and entry count are kept as read,
// because parameters may still follow; `resolveReferences` and `capTableEntries` settle them after
// the last line.
void SetupParser::columnLine(std::string_view fields)
{
    ColumnWork& w = columnWork_;
    const int read = FieldScanner(fields)
                         .decimal(w.number).literal(';')
                         .text(w.kind).literal(';')
                         .decimal(w.source).literal(';')
                         .decimal(w.entries).literal(';')
                         .text(w.name).literal(';')
                         .text(w.units).literal(';')
                         .decimal(w.precision).literal(';')
                         .real(w.offset).literal(';')
                         .real(w.scale).literal(';')
                         .real(w.maximum).literal(';')
                         .real(w.minimum)
                         .converted();
    if (read == 0) {
        noteHere("no parameter number; line ignored");
        return;
    }
    const char kind = firstLetter(w.kind.view());
    if (kind != 'V' && kind != 'P') {
        noteHere("table kind is neither V nor P; line ignored");
        return;
    }
    const bool velocity = kind == 'V';
    // A reference to the chosen table's counter, so the increment below advances that table only.
    int& columns = velocity ? velocityColumns_ : positionColumns_;
    if (columns >= 2) {
        noteHere(velocity ? "the velocity" : "the position", " table has two columns already; line ignored");
        return;
    }
    noteShort(read, 11, "Q", w.seen);
    w.seen = true;
    // Velocity columns take places 0 and 1, position columns 2 and 3; the second P column
    // therefore lands at 2 + 1 = 3.
    const std::size_t column = (velocity ? 0 : 2) + static_cast<std::size_t>(columns++);
    TableColumnDef& c = s_.tableColumns[column];
    c.number = w.number;
    c.kind = kind;
    c.sourceParam = w.source;
    c.entryCount = w.entries;
    storeText(c.name, trimmed(w.name.view()), "column name");
    storeText(c.units, trimmed(w.units.view()), "units");
    c.precision = w.precision;
    c.offset = w.offset;
    c.scale = w.scale;
    c.maximum = w.maximum;
    c.minimum = w.minimum;
    // Remembered because the later checks run when `line_` has moved on, and their notes must
    // still point at this line.
    columnLines_[column] = line_;
    // The table's entry count comes from its latest column line, so the second column overrides
    // the first.
    if (velocity) {
        s_.velocityEntries = w.entries;
        s_.velocityTablePresent = true;
        velocityCountLine_ = line_;
    } else {
        s_.positionEntries = w.entries;
        s_.positionTablePresent = true;
        positionCountLine_ = line_;
    }
}

// There is a single drawn table, so a later T line replaces the earlier one, and its missing
// fields come from that line.
void SetupParser::tableLine(std::string_view fields)
{
    TableWork& w = tableWork_;
    const int read = FieldScanner(fields)
                         .text(w.letter).literal(';')
                         .text(w.placeholder).literal(';')
                         .text(w.text).literal(';')
                         .hex(w.address).literal(';')
                         .decimal(w.points).literal(';')
                         .decimal(w.decimals).literal(';')
                         .real(w.offset).literal(';')
                         .real(w.scale).literal(';')
                         .real(w.valueMin).literal(';')
                         .real(w.valueMax).literal(';')
                         .decimal(w.scansPerPoint).literal(';')
                         .decimal(w.timeSpan).literal(';')
                         .lineText(w.name)
                         .converted();
    if (read == 0) {
        noteHere("no table type; line ignored");
        return;
    }
    noteShort(read, 13, "T", w.seen);
    w.seen = true;
    TableDef& t = s_.table;
    t.typeLetter = firstLetter(w.letter.view());
    storeText(t.name, trimmed(w.name.view()), "table name");
    storeText(t.text, trimmed(w.text.view()), "table text");
    t.address = static_cast<std::uint16_t>(w.address);
    // Bounds the count by the room for table values; a negative count becomes 0.
    t.pointCount = clampedInt(w.points, 0, static_cast<std::int64_t>(maxTableValues));
    if (t.pointCount != w.points)
        noteHere("point count ", w.points, " set to ", t.pointCount, " (room for ", maxTableValues, " values)");
    t.decimals = w.decimals;
    t.offset = w.offset;
    t.scale = w.scale;
    t.valueMin = w.valueMin;
    t.valueMax = w.valueMax;
    // Still a parameter number here; `resolveReferences` turns it into an index.
    t.scansPerPointParam = w.scansPerPoint;
    t.timeSpan = w.timeSpan;
    s_.tablePresent = true;
    tableLine_ = line_;
}

// The line holds the `second` group before the `first`. With only four fields read, `second` is
// new and `first` keeps what it had.
void SetupParser::lvdtLine(std::string_view fields)
{
    LvdtSettings& w = lvdt_;
    const int read = FieldScanner(fields)
                         .unsignedShort(w.second.value).literal(';')
                         .decimal(w.second.numbers[0]).literal(';')
                         .decimal(w.second.numbers[1]).literal(';')
                         .decimal(w.second.numbers[2]).literal(';')
                         .unsignedShort(w.first.value).literal(';')
                         .decimal(w.first.numbers[0]).literal(';')
                         .decimal(w.first.numbers[1]).literal(';')
                         .decimal(w.first.numbers[2])
                         .converted();
    if (read == 0) {
        noteHere("no LVDT value; line ignored");
        return;
    }
    // Unlike the other line kinds, this one notes a short line directly, without passing whether
    // an earlier line was seen.
    if (read < 8)
        noteHere("only ", read, " of 8 fields read; the others keep their previous values");
    s_.lvdt = w;
}

// Searches both parameter sets in file order, so the earliest line wins when a number occurs
// twice. Returns -1 if there is none.
std::int32_t SetupParser::findParam(std::int32_t number) const
{
    for (std::int32_t i = 0; i < s_.paramCount; ++i)
        if (s_.params[static_cast<std::size_t>(i)].number == number)
            return i;
    return -1;
}

// A parameter number becomes that parameter's index; a number that names
// no parameter stays as read (consumers check it against the parameters).
void SetupParser::resolve(std::int32_t& reference, int lineNumber, std::string_view what)
{
    // A negative value is left alone without a note.
    if (reference < 0)
        return;
    const std::int32_t index = findParam(reference);
    // If number 120 belongs to the eighth stored parameter, the reference becomes 7.
    if (index >= 0)
        reference = index;
    else
        noteAt(lineNumber, what, " parameter ", reference, " names no parameter; kept as the number");
}

// Must run after the last line, since a table line may stand before the parameters it names. It
// must also run only once: a second pass would take the indices for parameter numbers.
void SetupParser::resolveReferences()
{
    if (s_.tablePresent)
        resolve(s_.table.scansPerPointParam, tableLine_, "scans-per-point");
    for (int i = 0; i < velocityColumns_; ++i)
        resolve(s_.tableColumns[static_cast<std::size_t>(i)].sourceParam, columnLines_[static_cast<std::size_t>(i)],
                "source");
    // The position columns start at place 2 of the shared column array.
    for (int i = 0; i < positionColumns_; ++i)
        resolve(s_.tableColumns[static_cast<std::size_t>(2 + i)].sourceParam,
                columnLines_[static_cast<std::size_t>(2 + i)], "source");
}

// Parameters, then two cells per velocity entry, then two per position
// entry, all within the value cells.
void SetupParser::capTableEntries()
{
    if (velocityColumns_ == 1)
        noteAt(columnLines_[0], "the velocity table has one column only");
    if (positionColumns_ == 1)
        noteAt(columnLines_[2], "the position table has one column only");
    // Uses the final parameter count, so this too must wait for the last line. `room` is passed on
    // by reference: with 100 cells left, 30 velocity entries take 60, and a position count of 25
    // is cut to 20 by the remaining 40.
    std::int64_t room = static_cast<std::int64_t>(maxParams) - s_.paramCount;
    if (s_.velocityTablePresent)
        capEntries(s_.velocityEntries, 0, velocityColumns_, velocityCountLine_, "velocity", room);
    if (s_.positionTablePresent)
        capEntries(s_.positionEntries, 2, positionColumns_, positionCountLine_, "position", room);
}

// Limits one table's entry count and takes its cells out of `room`. The velocity table is handled
// first and so has first claim on the cells.
void SetupParser::capEntries(std::int32_t& entries, std::size_t firstColumn, int columns, int lineNumber,
                             std::string_view what, std::int64_t& room)
{
    // An entry needs two cells, so an odd cell stays unused: room for 41 cells allows 20 entries.
    // A negative count becomes 0.
    const std::int32_t capped = clampedInt(entries, 0, room / 2);
    if (capped != entries)
        noteAt(lineNumber, what, " table entry count ", entries, " set to ", capped, " (", maxParams,
               " value cells for parameters and tables)");
    entries = capped;
    for (int i = 0; i < columns; ++i) {
        auto& column = s_.tableColumns[firstColumn + static_cast<std::size_t>(i)];
        // A column may hold fewer entries than its table but never more.
        column.entryCount = std::clamp(column.entryCount, 0, capped);
    }
    // Two cells per entry are charged even when the table has one column. As `capped` is at most
    // half the room, the rest cannot turn negative.
    room -= 2 * static_cast<std::int64_t>(capped);
}

}  // namespace kvx::setupread
