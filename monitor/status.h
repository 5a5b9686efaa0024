// The status screen's logic: one row per named status bit of the controller,
// each showing whether the bit is in its fault state, its warning state or OK.
// The main timer polls it once per tick; only rows whose state changed are
// redrawn on the page. A failed poll or reset closes the screen on the next
// tick, and a close request while the screen is live is deferred to a tick.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/link_error.h"
#include "services/live_screen.h"
#include "services/text_page.h"

namespace kvx {

class ShellServices;

// The warning and fault words of one status block.
struct StatusWords {
    std::uint32_t fault = 0;
    std::uint32_t warning = 0;
};

enum class StatusState : std::int8_t { Unknown = -1, Fault = 0, Warning = 1, Ok = 2 };

// Where the status block lies and how long it is, per controller type.
struct StatusBlockPlace {
    std::uint32_t address = 0;
    std::size_t length = 0;
    bool wide = false;  // 8 bytes at a wide address, big-endian words, warning first
};
StatusBlockPlace statusBlockPlace(std::uint8_t typeCode);

// The 4-byte block: fault word in bytes 0..1, warning word in bytes 2..3, both
// least significant byte first. The 8-byte block: warning word in bytes 0..3,
// fault word in bytes 4..7, both most significant byte first. A block of any
// other length gives empty words.
StatusWords decodeStatusBlock(std::span<const std::uint8_t> block);

// Fault wins over warning; a bit in neither word is OK.
StatusState statusOf(const StatusWords& words, int bit);

// The 8-character state word: "SHUTDOWN" / "   ALERT" on BIR, "    FAIL" /
// " WARNING" elsewhere, "      OK" for all; blanks for an unknown state.
std::string_view statusStateWord(StatusState state, std::uint8_t typeCode);

inline constexpr std::string_view statusResetTypeText =
    "You may not reset this type of controller from the status screen.";
inline constexpr std::string_view statusResetTypeCaption = "Can't reset controller";
inline constexpr std::string_view statusCaptionPrefix = "Status from";

class StatusMonitor {
public:
    static constexpr int stateColumn = 0;
    static constexpr int dashColumn = 8;
    static constexpr int nameColumn = 11;
    // Natural width in characters; the page holds one row for each possible bit.
    static constexpr int pageColumns = 42;
    static constexpr int pageRows = 32;

    explicit StatusMonitor(ShellServices& services);

    // The rows shown: bit numbers of the named bits, ascending, at most the
    // setup file's status-bit count of them.
    const std::vector<int>& rows() const { return rows_; }
    int rowCount() const { return static_cast<int>(rows_.size()); }
    // Nothing to show: the screen closes in its set-up.
    bool empty() const { return rows_.empty(); }

    // One service of the main timer.
    void tick();
    // The Reset command.
    void reset();

    // The tick and close state the window shares with every live screen. A
    // failed poll or reset marks the close; the next tick carries it out.
    LiveScreen& live() { return live_; }
    const LiveScreen& live() const { return live_; }
    // A close request (Exit, Escape, the close box): false while the screen is
    // live, which marks the close for the next tick.
    bool requestClose();
    bool closeDue() const { return live_.closeDue(); }
    bool closePending() const { return live_.closePending(); }
    bool active() const { return live_.active(); }
    void setPolling(bool on) { live_.setPolling(on); }
    bool polling() const { return live_.polling(); }

    // Rebuilds the rows from the setup and draws "--" and every name; every
    // state is unknown, so the next poll draws every state word.
    void redrawAll();

    char station() const { return station_; }
    LinkError lastError() const { return lastError_; }
    StatusState rowState(int row) const { return rowState_[static_cast<std::size_t>(row)]; }
    // How many state words were drawn since the screen opened (redraw only on change).
    int stateWordsDrawn() const { return stateWordsDrawn_; }
    // The caption: "Status from" and the current station.
    std::string caption() const;
    const TextPage& page() const { return page_; }

private:
    void buildRows();
    bool poll();
    void apply(const StatusWords& words);
    void fail(LinkError error);

    ShellServices& services_;
    TextPage page_{pageColumns, pageRows};
    char station_;
    std::vector<int> rows_;
    std::array<StatusState, pageRows> rowState_{};
    std::array<std::uint8_t, 8> raw_{};
    LiveScreen live_;
    LinkError lastError_ = LinkError::None;
    int stateWordsDrawn_ = 0;
};

}  // namespace kvx
