/*
 * Turns one timer tick's raw bytes from the controller into coloured text on a page of character
 * cells. tick() settles the close state and the station first, then readAll() fills a fresh
 * VoltmeterReadings, voltmeterValues() converts it without touching any state, and drawValue()
 * writes the rows. The panel table from voltmeterLayout() fixes where values and labels go, and
 * its channel counts have to agree with the values produced per type. relayout() ties the page to
 * one station and type, so it has to run before any value is drawn.
 */
#include "monitor/voltmeter.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <utility>

#include "link/commands.h"
#include "link/link.h"
#include "link/memory_map.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/connection.h"
#include "setup/session.h"

namespace kvx {

namespace {


constexpr PageColour background = PageColour::LightGrey;

// The low byte comes first and the caller guarantees that at + 1 is inside the span. Bytes 0x38
// 0xFF form 0xFF38, which reads as -200.
std::int16_t int16At(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8)));
}

std::uint16_t u16At(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::string format(const char* pattern, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

bool bit(std::uint8_t byte, int index)
{
    return (byte >> index) & 1;
}

// A number at panel column + 1, blue.
VoltmeterValue number(VoltmeterPanel panel, int channel, std::string text, std::int64_t raw)
{
    return {panel, channel, 1, std::move(text), PageColour::Blue, raw, false};
}

// "  ON" green or " OFF" red at panel column + 4.
VoltmeterValue onOff(VoltmeterPanel panel, int channel, bool on)
{
    // Both texts are four characters wide, so at offset 4 they fill cells 3 to 6 of the eight-cell
    // value field.
    return {panel, channel, 4, on ? "  ON" : " OFF", on ? voltmeterOnColour : PageColour::Red, on ? 1 : 0, false};
}

// 750000 / count, the count taken as at least 10; "   0" while the input is off.
VoltmeterValue frequency(int channel, bool enabled, std::uint16_t count)
{
    if (!enabled)
        return {VoltmeterPanel::DigitalInputs, channel, 1, "   0", PageColour::Blue, -1, true};
    // The floor of 10 rules out a division by zero and caps the result at 75000.0, seven
    // characters that still fit the value field. A count of 1000 gives 750.0.
    const double hertz = 750000.0 / std::max<int>(10, count);
    return {VoltmeterPanel::DigitalInputs, channel, 1, format("%6.1f", hertz), PageColour::Blue, count, true};
}

// The port byte most significant bit first; `setIsOne` says which state prints "1".
std::string bitPattern(std::uint8_t byte, bool setIsOne)
{
    // 0x05 gives "00000101" when set bits print as 1 and "11111010" when they do not. The eight
    // digits fill the value field exactly.
    std::string text;
    for (int i = 7; i >= 0; --i)
        text.push_back(bit(byte, i) == setIsOne ? '1' : '0');
    return text;
}

std::string label(std::string_view name, std::size_t width)
{
    // Long names are cut and short ones padded, so a label takes width + 3 cells whatever the
    // name.
    std::string text(name.substr(0, std::min(name.size(), width)));
    text.resize(width, ' ');
    return "-- " + text;
}

// The channel names shown by a panel, first index and count.
std::span<const FixedText<27>> panelNames(const ChannelNames& names, VoltmeterPanel panel, std::uint8_t typeCode,
                                          int count)
{
    // first() and subspan() do not check their bounds, so the name arrays must hold at least as
    // many entries as the layout gives channels. The offset of 3 with two outputs picks names 3
    // and 4.
    const auto size = static_cast<std::size_t>(count);
    switch (panel) {
    case VoltmeterPanel::AnalogInputs: return std::span(names.analogInputs).first(size);
    case VoltmeterPanel::AnalogOutputs:
        // Two-output types other than 7 show the last two names.
        return std::span(names.analogOutputs).subspan(typeCode == typeCodeTov || typeCode == typeCodeYat ? 0 : 3, size);
    case VoltmeterPanel::DigitalInputs: return std::span(names.digitalInputs).first(size);
    case VoltmeterPanel::DigitalOutputs: return std::span(names.digitalOutputs).first(size);
    case VoltmeterPanel::ParallelInputs: return std::span(names.parallelInputs).first(size);
    }
    return {};
}

}  // namespace

const VoltmeterPanelLayout* VoltmeterLayout::find(VoltmeterPanel panel) const
{
    // The pointer refers into panels and is good only while that vector is unchanged. Null means
    // the type has no such panel, as with parallel inputs on types other than typeCodeTov.
    for (const auto& entry : panels)
        if (entry.panel == panel)
            return &entry;
    return nullptr;
}

VoltmeterLayout voltmeterLayout(std::uint8_t typeCode)
{
    using P = VoltmeterPanel;
    // Channel i of a panel lands on row + 1 + i, so a panel's last row must stay above the next
    // header in its column and below pageRows. With typeCodeTov the five analog outputs under row
    // 11 take rows 12 to 16. Apart from the analog inputs, the counts here are repeated by hand in
    // voltmeterValues(), so change both together.
    VoltmeterLayout layout;
    if (typeCode == typeCodeTov) {
        layout.rows = 19;
        layout.panels = {{P::AnalogInputs, "ANALOG INPUTS", 1, 1, 8},
                         {P::AnalogOutputs, "ANALOG OUTPUTS", 1, 11, 5},
                         {P::DigitalInputs, "DIGITAL INPUTS", 37, 1, 4},
                         {P::DigitalOutputs, "DIGITAL OUTPUTS", 37, 7, 4},
                         {P::ParallelInputs, "PARALLEL INPUTS", 37, 13, 3}};
    } else if (typeCode == typeCodeYat) {
        layout.panels = {{P::AnalogInputs, "ANALOG INPUTS", 1, 1, 4},
                         {P::AnalogOutputs, "ANALOG OUTPUTS", 1, 11, 2},
                         {P::DigitalInputs, "DIGITAL INPUTS", 37, 1, 5},
                         {P::DigitalOutputs, "DIGITAL OUTPUTS", 37, 9, 2}};
    } else {
        layout.panels = {{P::AnalogInputs, "ANALOG INPUTS", 1, 1, typeCode == typeCodeHoy ? 7 : 8},
                         {P::AnalogOutputs, "ANALOG OUTPUTS", 1, 11, 2},
                         {P::DigitalInputs, "DIGITAL INPUTS", 37, 1, 6},
                         {P::DigitalOutputs, "DIGITAL OUTPUTS", 37, 9, 4}};
    }
    return layout;
}

std::vector<VoltmeterValue> voltmeterValues(std::uint8_t typeCode, const VoltmeterReadings& r)
{
    using P = VoltmeterPanel;
    const std::span<const std::uint8_t> a(r.a);
    const std::span<const std::uint8_t> b(r.b);
    const VoltmeterLayout layout = voltmeterLayout(typeCode);
    std::vector<VoltmeterValue> values;

    // The result of find() is used without a null check, which holds because every branch of
    // voltmeterLayout() includes the analog inputs.
    const int analogInputs = layout.find(P::AnalogInputs)->channels;
    for (int i = 0; i < analogInputs; ++i) {
        const std::int16_t raw = int16At(a, 2 * static_cast<std::size_t>(i));
        // A raw value of 32736 prints as 100.0 and 16368 as 50.0; the sign is kept.
        values.push_back(number(P::AnalogInputs, i, format("%6.1f", raw / 327.36), raw));
    }

    if (typeCode == typeCodeYat) {
        const std::int16_t out1 = int16At(a, 46);
        values.push_back(number(P::AnalogOutputs, 0, format("%6.1f", out1 / 327.36), out1));
        // A divisor word below 3000 (a zero or negative one too) counts as 3000.
        const int divisor = std::max<int>(3000, r.divisor);
        const std::int16_t out2 = int16At(a, 14);
        // The factor 100.0 makes this a floating-point division. With out2 = 1500 and a divisor
        // word of 1000, the divisor becomes 3000 and the row shows 50.0.
        values.push_back(number(P::AnalogOutputs, 1, format("%6.1f", out2 * 100.0 / divisor), out2));
        values.push_back(onOff(P::DigitalInputs, 0, bit(b[11], 0)));
        values.push_back(onOff(P::DigitalInputs, 1, bit(b[11], 1)));
        // The order is crossed: channel 2 takes its count from bytes 2 and 3 and its enable from
        // bit 4, while channel 3 uses bytes 0 and 1 and bit 0.
        values.push_back(frequency(2, bit(b[10], 4), u16At(b, 2)));
        values.push_back(frequency(3, bit(b[10], 0), u16At(b, 0)));
        const bool no = bit(r.rangeByte, 1);
        values.push_back({P::DigitalInputs, 4, 4, no ? "  NO" : " YES", PageColour::Blue, no ? 1 : 0, true});
        values.push_back(onOff(P::DigitalOutputs, 0, bit(b[11], 7)));
        values.push_back(onOff(P::DigitalOutputs, 1, bit(b[11], 6)));
        // Only the analog inputs keep the changed-value test on this type; all its other rows are
        // redrawn at each poll.
        for (auto& value : values)
            if (value.panel != P::AnalogInputs)
                value.everyTick = true;
        return values;
    }

    // The word starts at the odd offset 1 because byte 0 holds the digital bits. It is taken after
    // the typeCodeYat branch has returned, since that type keeps counts in these bytes.
    const std::int16_t tail = int16At(b, 1);
    if (typeCode == typeCodeTov) {
        // Each byte is mapped linearly onto its own range: 0 to 255 becomes 1 to 11 here, then 50
        // to 150, -5.0 to 5.0 and -50 to 50 for the next three outputs.
        values.push_back(number(P::AnalogOutputs, 0, format("%4.0f", a[17] / 25.5 + 1), a[17]));
        values.push_back(number(P::AnalogOutputs, 1, format("%4.0f", a[18] / 2.55 + 50), a[18]));
        values.push_back(number(P::AnalogOutputs, 2, format("%6.1f", a[19] / 25.5 - 5), a[19]));
        values.push_back(number(P::AnalogOutputs, 3, format("%4.0f", a[20] / 2.55 - 50), a[20]));
        values.push_back(number(P::AnalogOutputs, 4, format("%6.1f", tail / 327.67), tail));
        for (int i = 0; i < 4; ++i)
            values.push_back(onOff(P::DigitalInputs, i, bit(b[0], i)));
        // The low four bits of this byte are the inputs, the high four the outputs.
        for (int i = 0; i < 4; ++i)
            values.push_back(onOff(P::DigitalOutputs, i, bit(b[0], 4 + i)));
        // Ports 0 and 1 are active low.
        for (int p = 0; p < 3; ++p)
            values.push_back(number(P::ParallelInputs, p, bitPattern(r.ports[static_cast<std::size_t>(p)], p == 2),
                                    r.ports[static_cast<std::size_t>(p)]));
        return values;
    }

    // Byte 17 is scaled to -50 to 50 here, unlike on typeCodeTov, where the same byte runs from 1
    // to 11.
    values.push_back(number(P::AnalogOutputs, 0, format("%4.0f", a[17] / 2.55 - 50), a[17]));
    values.push_back(number(P::AnalogOutputs, 1, format("%6.1f", tail / 327.67), tail));
    for (int i = 0; i < 6; ++i)
        values.push_back(onOff(P::DigitalInputs, i, bit(b[0], i)));
    // The first two outputs share the byte with the six inputs; the other two come from bits 1 and
    // 4 of the separately read outputs byte.
    values.push_back(onOff(P::DigitalOutputs, 0, bit(b[0], 6)));
    values.push_back(onOff(P::DigitalOutputs, 1, bit(b[0], 7)));
    values.push_back(onOff(P::DigitalOutputs, 2, bit(r.outputs, 1)));
    values.push_back(onOff(P::DigitalOutputs, 3, bit(r.outputs, 4)));
    return values;
}

Voltmeter::Voltmeter(ShellServices& shell) : shell_(shell)
{
    // The layout must exist before the first tick, because the window sizes itself from it.
    relayout();
}

std::string Voltmeter::caption() const
{
    return windowCaption(shell_.session(), shell_.settings().names, "Voltmeter for", station_);
}

void Voltmeter::write(int column, int row, const std::string& text, PageColour colour)
{
    page_.write(column, row, text, colour, background);
    // The check keeps the shift inside the 32-bit mask; row 3 sets bit 3, value 8.
    if (row >= 0 && row < pageRows)
        dirtyRows_ |= 1u << row;
}

void Voltmeter::relayout()
{
    const ControllerSession& session = shell_.session();
    // Station and type are copied so that the reads, labels and scaling of a poll all belong to
    // the same controller, and so that tick() can notice a change.
    station_ = session.identity.stationId;
    typeCode_ = session.identity.typeCode;
    layout_ = voltmeterLayout(typeCode_);
    known_.fill(false);
    // Every row is blanked first, because another type may have fewer panels or channels and would
    // leave old text standing.
    const std::string blank(pageColumns, ' ');
    for (int row = 0; row < pageRows; ++row)
        write(0, row, blank, PageColour::Black);
    for (const auto& panel : layout_.panels) {
        write(panel.column + 3, panel.row, panel.header, PageColour::Black);
        const bool parallel = panel.panel == VoltmeterPanel::ParallelInputs;
        const auto names = panelNames(session.channels, panel.panel, typeCode_, panel.channels);
        // Labels start at column + 9, directly after the value field in column + 1 to column + 8,
        // so redrawing a value never touches its label.
        for (std::size_t i = 0; i < names.size(); ++i)
            write(panel.column + 9, panel.row + 1 + static_cast<int>(i), label(names[i].view(), parallel ? 18 : 20),
                  PageColour::Black);
    }
}

int Voltmeter::rowOf(VoltmeterPanel panel, int channel) const
{
    const VoltmeterPanelLayout* place = layout_.find(panel);
    return place ? place->row + 1 + channel : -1;
}

void Voltmeter::drawValue(const VoltmeterValue& value)
{
    const VoltmeterPanelLayout* place = layout_.find(value.panel);
    const int row = rowOf(value.panel, value.channel);
    // The channel limit of 8 keeps each panel's slots apart: panel 3, channel 2 uses slot 26, and
    // the highest possible slot is 39.
    if (!place || row < 0 || row >= pageRows || value.channel < 0 || value.channel >= 8)
        return;
    const auto slot = static_cast<std::size_t>(static_cast<int>(value.panel) * 8 + value.channel);
    auto& known = known_[slot];
    auto& last = lastRaw_[slot];
    // The raw value is compared, not the text, so a small raw change that prints the same still
    // counts as a draw.
    if (known && last == value.raw && !value.everyTick)
        return;
    known = true;
    last = value.raw;
    // The whole value field is written, so a shorter text leaves nothing of a longer one behind.
    std::string field(valueWidth, ' ');
    // Offset 1 is cell 0 of the field. At offset 4 five cells remain, and longer text is cut there
    // so the field stays eight cells wide.
    const auto at = static_cast<std::size_t>(value.offset - 1);
    field.replace(at, std::min(value.text.size(), field.size() - at), value.text.substr(0, field.size() - at));
    write(place->column + 1, row, field, value.colour);
    ++rowDraws_;
}

LinkError Voltmeter::readAll(VoltmeterReadings& r)
{
    Link& link = shell_.link();
    const bool yat = typeCode_ == typeCodeYat;
    const std::span<std::uint8_t> a(r.a);
    const std::span<std::uint8_t> b(r.b);
    // The lengths cover the highest offsets voltmeterValues() uses: byte 20 in general, byte 47 on
    // typeCodeYat. The first failing read ends the sequence and leaves r partly filled, so the
    // caller must not draw from it.
    if (auto error = readBlock16(link, station_, memory::signalBlock, a.first(yat ? 48 : 21)); error != LinkError::None)
        return error;
    if (auto error = readBlock16(link, station_, yat ? memory::digitalBlockYat : memory::digitalBlock, b.first(yat ? 14 : 3));
        error != LinkError::None)
        return error;
    if (yat) {
        std::array<std::uint8_t, 2> word{};
        if (auto error = readBlock16(link, station_, memory::percentBase, word); error != LinkError::None)
            return error;
        r.divisor = int16At(word, 0);
        // Digital input 5 and digital output 2 each read the pressure range byte.
        for (int i = 0; i < 2; ++i)
            if (auto error = readBlock16(link, station_, memory::pressureRange, std::span(&r.rangeByte, 1)); error != LinkError::None)
                return error;
        return LinkError::None;
    }
    if (typeCode_ == typeCodeTov)
        return readBlock16(link, station_, memory::parallelPorts, r.ports);
    return readBlock16(link, station_, memory::digitalOutputs, std::span(&r.outputs, 1));
}

Voltmeter::TickResult Voltmeter::tick()
{
    const ControllerSession& session = shell_.session();
    // The close state is handled before anything else, so a tick on which the close is due neither
    // reads nor lays out.
    switch (live_.beginTick(session.identity.online)) {
    case LiveScreen::Tick::Close: return TickResult::Close;
    case LiveScreen::Tick::Skipped:
    case LiveScreen::Tick::Idle: return TickResult::Idle;
    case LiveScreen::Tick::Poll: break;
    }
    // This must precede the reads, which address station_. The tick only redraws the labels;
    // values follow with the next poll.
    if (session.identity.stationId != station_) {
        relayout();
        return TickResult::Relayout;
    }
    VoltmeterReadings readings;
    if (const LinkError error = readAll(readings); error != LinkError::None) {
        lastError_ = error;
        // The close is marked before the error is shown, so it already stands if another tick
        // arrives in the meantime. The page keeps the values of the last complete poll.
        live_.closeOnNextTick();
        showLinkError(shell_.host(), station_, error);
        return TickResult::Failed;
    }
    for (const auto& value : voltmeterValues(typeCode_, readings))
        drawValue(value);
    return TickResult::Polled;
}

bool Voltmeter::requestClose()
{
    return live_.requestClose();
}

std::uint32_t Voltmeter::takeDirtyRows()
{
    // Reading clears the mask, so each written row is reported once; a second caller would take
    // rows away from the first.
    return std::exchange(dirtyRows_, 0u);
}

}  // namespace kvx
