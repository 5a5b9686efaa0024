// The active list: scans all 36 station ids, then the other baud rates, then
// the other framing, lists every controller that answers and connects to one.
// The main timer drives the scan, one station id per tick. The window beside
// this logic draws its page and passes keys, buttons and clicks in.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/protocol_mode.h"
#include "link/session_identity.h"
#include "services/text_page.h"

namespace kvx {

class ShellServices;

class ActiveList {
public:
    static constexpr std::string_view idOrder = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static constexpr int idCount = 36;
    static constexpr int rowsPerColumn = 18;
    static constexpr std::size_t descriptionWidth = 32;
    // The page: row 0 the headings, rows 1..18 the two columns of ids.
    static constexpr int pageColumns = 73;
    static constexpr int pageRows = 19;

    struct Found {
        int index = 0;            // scan index, 0..35
        std::string description;  // 32 characters
    };

    // `atStart`: opened at start because auto search is set; a lone station
    // found is then connected by itself.
    ActiveList(ShellServices& services, bool atStart);

    // Search (button S): starts a search from the current rate and framing,
    // or asks a running scan to stop.
    void search();
    // One id of the running scan.
    void tick();

    bool scanning() const { return scanning_; }
    // False while scanning: the scan is asked to stop at the next tick, and
    // then the close goes ahead (closeRequested).
    bool mayClose();
    // Set once a connection attempt finished: the window closes then.
    bool closeRequested() const { return closeRequested_; }
    bool autoConnect() const { return autoConnect_; }
    void clearAutoConnect() { autoConnect_ = false; }

    // Connect (button C, OK, Enter, double click): with a selection, checks
    // the connection, reads all values and copies them into the pending values.
    void connectSelected();
    // A key 0..9 or A..Z: connects at once when that station was found.
    // False when the key names no found station.
    bool quickConnect(char key);
    // Up and Down: move through the found list, wrapping.
    void selectNext();
    void selectPrevious();
    // A left click on a page cell: selects the found station there.
    void clickAt(int column, int row);
    // A double click: connects to the found station there (a beep while scanning).
    void doubleClickAt(int column, int row);
    // A right click: identifies the station there again and shows what it says.
    void statsAt(int column, int row);

    // The scan index of a page cell, when it lies on an id's row.
    static std::optional<int> indexAt(int column, int row);

    const std::vector<Found>& found() const { return found_; }
    int selection() const { return selection_; }
    const DeviceIdentity& result(int index) const { return results_[static_cast<std::size_t>(index)]; }
    // Scans started since the window opened (a test and bench aid).
    int scansStarted() const { return scansStarted_; }
    const TextPage& page() const { return page_; }

private:
    void startScan();
    void endScan();
    void connectTo(char station, bool readValues);
    bool identify(char station, DeviceIdentity& record);
    void drawHeadings();
    void drawEntry(std::size_t position);
    void drawEntries();
    int positionOf(int index) const;

    ShellServices& services_;
    TextPage page_{pageColumns, pageRows};
    std::array<DeviceIdentity, idCount> results_{};
    std::vector<Found> found_;
    int selection_ = -1;

    bool scanning_ = false;
    bool stopRequested_ = false;
    bool busy_ = false;
    int scanIndex_ = 0;
    int phase_ = 0;
    int protocolSwitches_ = 0;
    std::array<std::uint32_t, 4> baudOrder_{};
    std::array<ProtocolMode, 2> protocolOrder_{};
    int scansStarted_ = 0;

    bool autoConnect_ = false;
    bool closeAfterScan_ = false;
    bool closeRequested_ = false;
};

// The order in which a search tries the baud rates, starting from `current`.
std::array<std::uint32_t, 4> activeListBaudOrder(std::uint32_t current);

}  // namespace kvx
