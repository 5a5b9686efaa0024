// The monitor groups: motion data (M) and voltmeter (Z) groups, their item
// lines and the voltmeter ranges (Z;R).
#include "setup/setup_parser.h"

#include <climits>

namespace kvx::setupread {

namespace {

// Taken from the field's own type, so the format check follows any change of the slot size.
constexpr std::size_t formatSlot = decltype(MonitorItem::format)::capacity;

}  // namespace

// Routes a line by its sub-kind: R is a range for voltmeter lines only, B opens a group, and
// another letter adds an item to the group opened last. The order of lines in the file therefore
// decides which group owns an item.
void SetupParser::monitorLine(char kind, char subKind, std::string_view fields)
{
    const bool motion = kind == 'M';
    if (!motion && subKind == 'R') {
        rangeLine(fields);
        return;
    }
    // Both group arrays are reached through pointers that must be set before the first monitor
    // line is read.
    auto& groups = motion ? *s_.motionGroups : *s_.voltmeterGroups;
    std::int32_t& count = motion ? s_.motionGroupCount : s_.voltmeterGroupCount;
    if (subKind == 'B') {
        groupHeader(groups, count, motion ? motionHeader_ : voltmeterHeader_, kind, fields);
        return;
    }
    if (!isAsciiLetter(subKind)) {
        noteHere("no item letter; line ignored");
        return;
    }
    if (count == 0) {
        noteHere("item before the first ", std::string_view(&kind, 1), " group; line ignored");
        return;
    }
    monitorItem(groups[static_cast<std::size_t>(count - 1)], motion ? maxMotionItems : maxVoltmeterItems, subKind,
                fields);
}

// Opens a new group, which then receives the item lines that follow. The full-table check comes
// before scanning, so a header refused there leaves the work record as it was.
void SetupParser::groupHeader(std::array<MonitorGroup, maxMonitorGroups>& groups, std::int32_t& count,
                              GroupHeaderWork& w, char kind, std::string_view fields)
{
    if (count >= static_cast<std::int32_t>(maxMonitorGroups)) {
        noteHere(maxMonitorGroups, " ", std::string_view(&kind, 1), " groups already; line ignored");
        return;
    }
    int read = FieldScanner(fields)
                   .hex(w.address).literal(';')
                   .decimal(w.blockLength).literal(';')
                   .character(w.station)
                   .converted();
    if (read == 0) {
        noteHere("no block address; line ignored");
        return;
    }
    // The station is optional, so only a missing block length is noted as short.
    if (read < 2)
        noteShort(read, 2, std::string(1, kind).append(";B"), w.seen);
    w.seen = true;
    // The character field accepts whatever comes next, including the line end. "1F00;16;" followed
    // by a newline counts three conversions, although no station was given.
    if (read == 3 && (w.station == '\n' || w.station == '\r'))
        read = 2;  // the line ended after the block length
    MonitorGroup& group = groups[static_cast<std::size_t>(count++)];
    group.itemCount = 0;
    group.address = static_cast<std::int32_t>(w.address);
    // The length is forced into 0 to the block size before it is stored; `checkWithinBlock` later
    // measures items against this value, not the one in the file.
    group.blockLength = clampedInt(w.blockLength, 0, static_cast<std::int64_t>(monitorBlockSize));
    if (group.blockLength != w.blockLength)
        noteHere("block length ", w.blockLength, " set to ", group.blockLength, " (blocks of at most ",
                 monitorBlockSize, " bytes)");
    group.station = w.station;
    // Only a character really read from this line counts as the group's own station. One inherited
    // from an earlier header is stored but not marked as own.
    group.ownStation = read == 3;
    if (group.ownStation && !isStationId(w.station)) {
        noteHere("'", std::string_view(&w.station, 1), "' is no station id; the current station is read");
        group.ownStation = false;
    }
}

// The fields every item line starts with: offset; data type; column; row; label.
FieldScanner SetupParser::itemHead(std::string_view fields, MonitorItem& item, ItemTexts& texts)
{
    FieldScanner scanner(fields);
    // These are five conversions, and the callers' counts build on them: the sixth is the first
    // field specific to the item type.
    scanner.decimal(item.offset).literal(';')
        .text(texts.dataType).literal(';')
        .decimal(item.column).literal(';')
        .decimal(item.row).literal(';')
        .text(texts.label).literal(';');
    return scanner;
}

// Builds the item in a local and appends it as the last step. Each item starts from the defaults
// of its type, so a short line does not inherit from the item before it.
void SetupParser::monitorItem(MonitorGroup& group, std::size_t capacity, char letter, std::string_view fields)
{
    if (group.itemCount >= static_cast<std::int32_t>(capacity)) {
        noteHere("the group has ", capacity, " items already; line ignored");
        return;
    }
    MonitorItem item;
    item.itemType = letter;
    ItemTexts texts;
    switch (letter) {
    case 'F': {
        const int read = itemHead(fields, item, texts)
                             .text(texts.format).literal(';')
                             .real(item.k).literal(';')
                             .real(item.zero).literal(';')
                             .real(item.add).literal(';')
                             .real(item.max).literal(';')
                             .real(item.min)
                             .converted();
        // Nine is the five head fields plus format, factor, zero and addend. The range limits are
        // fields 10 and 11 and may be missing, as `setDefaultRange` fills them.
        noteShort(read, 9, "", false);
        storeFormat(item, texts.format.view(), read >= 6, FormatKind::Float, "%.2f");
        break;
    }
    case 'H':
    case 'I': {
        const int read = itemHead(fields, item, texts)
                             .lineText(texts.format).literal(';')
                             .real(item.max).literal(';')
                             .real(item.min)
                             .converted();
        // Six covers the head and the format; here too the two range limits are optional.
        noteShort(read, 6, "", false);
        storeFormat(item, texts.format.view(), read >= 6, FormatKind::Integer, "%d");
        break;
    }
    case 'L':
    case 'l': {
        const int read = itemHead(fields, item, texts)
                             .hex(item.mask).literal(';')
                             .hex(item.compare).literal(';')
                             .text(texts.textEqual).literal(';')
                             .lineText(texts.textNotEqual).literal(';')
                             .real(item.max).literal(';')
                             .real(item.min)
                             .converted();
        // The head, mask, compare value and both texts make nine; the limits after them are
        // optional.
        noteShort(read, 9, "", false);
        storeText(item.textEqual, trimmed(texts.textEqual.view()), "text");
        storeText(item.textNotEqual, trimmed(texts.textNotEqual.view()), "text");
        break;
    }
    default: break;  // a label-only item: nothing is read
    }
    // Without a letter the item keeps its default data type.
    if (const char dataType = firstLetter(texts.dataType.view()))
        item.dataType = dataType;
    storeText(item.label, withoutLineEnd(texts.label.view()), "label");
    // The order matters: the default range must be set before it is copied to `rangeMax` and
    // `rangeMin`, and the label must be stored before `valueColumn` measures it.
    setDefaultRange(item);
    item.rangeMax = item.max;
    item.rangeMin = item.min;
    item.valueColumn = valueColumn(item);
    // Only these item types read an offset, so only they are checked. The check adds a note at
    // most; the item is stored either way.
    if (letter == 'F' || letter == 'H' || letter == 'I' || letter == 'L' || letter == 'l')
        checkWithinBlock(item, group);
    group.items[static_cast<std::size_t>(group.itemCount++)] = item;
}

// The format comes from the file and must match the type of the value printed with it. A "%d" in
// an F item is replaced by "%.2f", because an integer conversion would misread a floating
// argument.
void SetupParser::storeFormat(MonitorItem& item, std::string_view format, bool wasRead, FormatKind shownAs, const char* fallback)
{
    if (auto checked = checkedPrintfFormat(format, shownAs, formatSlot)) {
        item.format = *checked;
        return;
    }
    // A format missing from a short line is replaced without a second note, since the caller has
    // already noted the short line.
    if (wasRead)
        noteHere("format \"", format, "\" is not one ", shownAs == FormatKind::Float ? "floating" : "integer",
                 " conversion that fits ", formatSlot, " characters; \"", fallback, "\" used");
    item.format = fallback;
}

void SetupParser::setDefaultRange(MonitorItem& item)
{
    // A range counts as given only if the maximum lies above the minimum. Equal or reversed limits
    // are replaced, not swapped: an F item with maximum 10 and minimum 50 gets 100 and -100.
    if (item.max > item.min)
        return;
    switch (item.itemType) {
    case 'F': item.max = 100, item.min = -100; break;
    case 'H': item.max = 60000, item.min = 0; break;
    case 'I': item.max = 60000, item.min = -60000; break;
    case 'L':
    case 'l': item.max = 1, item.min = 0; break;
    default: break;
    }
}

// The column of the value: after the label's first ':' (or the whole label), plus one.
std::int32_t SetupParser::valueColumn(const MonitorItem& item)
{
    const std::string_view label = item.label.view();
    const std::size_t colon = label.find(':');
    // With the item at column 5, "Pos: mm" counts 4 characters up to and including the colon and
    // gives 10; "Speed" has no colon, counts 5 and gives 11.
    const std::size_t labelPart = colon == std::string_view::npos ? label.size() : colon + 1;
    // The sum is formed in 64 bits, so a huge column from the file cannot overflow before it is
    // clamped.
    return clampedInt(std::int64_t{item.column} + static_cast<std::int64_t>(labelPart) + 1, INT32_MIN, INT32_MAX);
}

void SetupParser::checkWithinBlock(const MonitorItem& item, const MonitorGroup& group)
{
    // The size of a value depends on the controller type as well as on the data type. In a block
    // of 16 bytes, a 4-byte value fits at offset 12 but not at 14.
    const auto size = static_cast<std::int64_t>(kindSize(item.dataType, s_.identity.typeCode));
    if (item.offset >= 0 && item.offset + size <= group.blockLength)
        return;
    noteHere("item at offset ", item.offset, " (", size, " bytes) lies outside its group's block of ",
             group.blockLength, " bytes; it shows nothing");
}

void SetupParser::rangeLine(std::string_view fields)
{
    if (s_.voltmeterRangeCount >= static_cast<std::int32_t>(maxVoltmeterRanges)) {
        noteHere(maxVoltmeterRanges, " voltmeter ranges already; line ignored");
        return;
    }
    RangeWork& w = rangeWork_;
    const int read = FieldScanner(fields)
                         .decimal(w.values[0]).literal(';')
                         .decimal(w.values[1]).literal(';')
                         .decimal(w.values[2]).literal(';')
                         .decimal(w.values[3])
                         .converted();
    if (read == 0) {
        noteHere("no range value; line ignored");
        return;
    }
    noteShort(read, 4, "Z;R", w.seen);
    w.seen = true;
    s_.voltmeterRanges[static_cast<std::size_t>(s_.voltmeterRangeCount++)].values = w.values;
}

}  // namespace kvx::setupread
