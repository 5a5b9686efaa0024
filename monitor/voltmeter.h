// The panel voltmeter of the 16-bit controller types: fixed panels of analog
// inputs and outputs, digital inputs and outputs and (type 1) parallel ports,
// read on every main timer tick and written to a page model in character
// cells. Only rows whose value changed are written again.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "link/link_error.h"
#include "services/live_screen.h"
#include "services/text_page.h"

namespace kvx {

class ShellServices;

// The pure green of "  ON" (the page's named green is a darker one).
inline constexpr PageColour voltmeterOnColour = static_cast<PageColour>(0x00FF00);

enum class VoltmeterPanel { AnalogInputs, AnalogOutputs, DigitalInputs, DigitalOutputs, ParallelInputs };

struct VoltmeterPanelLayout {
    VoltmeterPanel panel = VoltmeterPanel::AnalogInputs;
    const char* header = "";
    int column = 0;    // the panel's column; its header sits at column + 3
    int row = 0;       // the header's row; channel i is on row + 1 + i
    int channels = 0;  // rows below the header
};

struct VoltmeterLayout {
    int columns = 72;  // the window's natural size in characters
    int rows = 16;
    std::vector<VoltmeterPanelLayout> panels;

    const VoltmeterPanelLayout* find(VoltmeterPanel panel) const;
};

// The panels, their places and row counts for a controller type code.
VoltmeterLayout voltmeterLayout(std::uint8_t typeCode);

// Everything one tick reads from the controller.
struct VoltmeterReadings {
    std::array<std::uint8_t, 48> a{};     // block A at 0x0024 (21 bytes; 48 on type 7)
    std::array<std::uint8_t, 14> b{};     // block B at 0x0051 (3 bytes; 14 at 0x0046 on type 7)
    std::uint8_t outputs = 0;             // the byte at 0x003A (not types 1 and 7)
    std::int16_t divisor = 0;             // type 7: the word at 0x009E
    std::uint8_t rangeByte = 0;           // type 7: the byte at 0x000F
    std::array<std::uint8_t, 3> ports{};  // type 1: the parallel ports at 0xA000
};

// What one channel row shows.
struct VoltmeterValue {
    VoltmeterPanel panel = VoltmeterPanel::AnalogInputs;
    int channel = 0;
    int offset = 1;           // the value's column relative to the panel's column
    std::string text;
    PageColour colour = PageColour::Blue;
    std::int64_t raw = 0;     // what decides whether the row changed
    bool everyTick = false;   // drawn on every tick whatever the raw value
};

// The value rows of every panel of the type, from one tick's readings.
std::vector<VoltmeterValue> voltmeterValues(std::uint8_t typeCode, const VoltmeterReadings& readings);

// The panel voltmeter's logic. The window drives it from the main timer and
// paints its page; cell (column, row) of the page is drawn at
// x = column x charWidth + 4, y = row x charHeight + 4.
class Voltmeter {
public:
    static constexpr int pageColumns = 72;
    static constexpr int pageRows = 19;
    static constexpr int valueWidth = 8;  // value cells from panel column + 1, cleared as a whole

    explicit Voltmeter(ShellServices& shell);

    const TextPage& page() const { return page_; }
    const VoltmeterLayout& layout() const { return layout_; }
    char station() const { return station_; }
    LinkError lastError() const { return lastError_; }
    // "Voltmeter for ..." for the captured station.
    std::string caption() const;

    // Captures the session's station and type, lays the panels out afresh
    // (headers and labels) and forgets every value drawn, so that the next
    // poll draws them all.
    void relayout();

    enum class TickResult {
        Close,     // the close is due: the window leaves the registry and closes
        Idle,      // not polling, not online, or closing
        Relayout,  // the station changed: the page was laid out again
        Polled,    // the values were read and the changed rows drawn
        Failed,    // a read failed: its link error was shown; the next tick closes
    };
    TickResult tick();

    // A close request: refused while live (the next tick closes). True when
    // the window may close at once.
    bool requestClose();
    // The tick and close state the window shares with every live screen.
    LiveScreen& live() { return live_; }
    const LiveScreen& live() const { return live_; }

    // Row writes of value rows since the voltmeter was made.
    long rowDraws() const { return rowDraws_; }
    // Rows of the page written since the last call, one bit per row.
    std::uint32_t takeDirtyRows();

private:
    LiveScreen live_;

    LinkError readAll(VoltmeterReadings& readings);
    void drawValue(const VoltmeterValue& value);
    int rowOf(VoltmeterPanel panel, int channel) const;
    void write(int column, int row, const std::string& text, PageColour colour);

    ShellServices& shell_;
    TextPage page_{pageColumns, pageRows};
    VoltmeterLayout layout_;
    char station_ = 'A';
    std::uint8_t typeCode_ = 0;
    LinkError lastError_ = LinkError::None;
    // The raw value last drawn per panel and channel, and whether one was drawn.
    static constexpr std::size_t slotCount = 5 * 8;
    std::array<std::int64_t, slotCount> lastRaw_{};
    std::array<bool, slotCount> known_{};
    long rowDraws_ = 0;
    std::uint32_t dirtyRows_ = 0;
};

}  // namespace kvx
