// The motion data page: the project's monitored variables as a page of text at
// the rows and columns the setup gives, read group by group on every main
// timer tick, with a focus list for Tab, a selection of up to six items for
// the plots, and the clock the plots use. The channel voltmeter of types 9 and
// 10 is the same page over the voltmeter groups (see channel_voltmeter.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "services/live_screen.h"
#include "services/text_page.h"
#include "setup/session.h"

namespace kvx {

class ShellServices;

class MonitorPage {
public:
    static constexpr int selectionSlots = 6;
    static constexpr int freeSlot = -2;

    struct ItemRef {
        int group = freeSlot;
        int item = freeSlot;
        bool operator==(const ItemRef&) const = default;
    };
    struct FocusEntry {
        int group = 0;
        int item = 0;
        int key = 0;  // valueColumn x 50 + row
    };

    // `voltmeterGroups`: the Z groups, read with the wide command, at most 49
    // Tab entries; otherwise the M groups, at most 99. `nowMs` starts the clock.
    MonitorPage(ShellServices& services, bool voltmeterGroups, std::int64_t nowMs);

    const TextPage& page() const { return page_; }
    // Natural size in characters: W columns, H rows.
    int naturalColumns() const { return naturalColumns_; }
    int naturalRows() const { return naturalRows_; }

    // Draws every label (with focus and selection) and forces every value to be
    // redrawn by the next update.
    void paint();
    // One main timer tick (the first after creation is skipped). Reads every
    // group and redraws the values that changed.
    void tick(std::int64_t nowMs);
    // Captures the station, collects and sorts the focus list, clears the focus.
    void rebuild();

    // Keys and pointer.
    void tab();
    // Selects or deselects the item hit at a page cell; false when none is hit.
    bool selectAt(int column, int row);
    // Space: as a click on the focused item's label.
    void toggleFocused();
    // A closing plot gives its trace list back: these slots (free ones as
    // freeSlot), the labels redrawn and every value drawn again.
    void setSelection(const std::array<ItemRef, selectionSlots>& slots);

    // The tick and close state the window shares with every live screen (polls
    // are held off while the data log dialog runs; a failed read marks the close).
    LiveScreen& live() { return live_; }
    const LiveScreen& live() const { return live_; }
    bool closePending() const { return live_.closePending(); }
    // A plot is open: the page's values freeze.
    bool plotsOpen = false;

    double elapsed() const { return elapsed_; }
    char station() const { return station_; }
    const std::vector<FocusEntry>& focusList() const { return focusList_; }
    int focusIndex() const { return focusIndex_; }
    const std::array<ItemRef, selectionSlots>& selection() const { return selection_; }
    int selectedCount() const { return selectedCount_; }
    bool voltmeter() const { return voltmeter_; }
    const std::array<MonitorGroup, maxMonitorGroups>& groups() const;
    std::string caption() const;
    // Values redrawn and group reads made since opening (bench and test aids).
    long valuesDrawn() const { return valuesDrawn_; }
    long groupReads() const { return groupReads_; }

private:
    void readGroups();
    void drawLabel(int group, int item);
    void drawValue(int group, int item, const std::string& text);
    int labelPart(const MonitorItem& item) const;
    void forceRedraw();
    int slotOf(int group, int item) const;

    ShellServices& services_;
    bool voltmeter_;
    int naturalColumns_ = 20;
    int naturalRows_ = 5;
    TextPage page_;
    std::int64_t startMs_;
    double elapsed_ = 0;
    LiveScreen live_;
    char station_ = 'A';
    std::vector<FocusEntry> focusList_;
    int focusIndex_ = 0;
    std::array<ItemRef, selectionSlots> selection_{};
    int selectedCount_ = -1;
    struct Shown {
        std::uint32_t value = 0;
        bool valid = false;   // false forces a redraw
        std::size_t length = 0;  // characters drawn last
    };
    std::array<std::array<Shown, maxMotionItems>, maxMonitorGroups> lastShown_{};
    std::array<std::uint8_t, monitorBlockSize> block_{};
    long valuesDrawn_ = 0;
    long groupReads_ = 0;
};

// The largest focus list of each page.
constexpr std::size_t maxMotionFocus = 99;
constexpr std::size_t maxVoltmeterFocus = 49;

}  // namespace kvx
