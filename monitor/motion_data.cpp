/*
 * Keeps a page of text in step with the session's monitor groups. Each tick moves the clock, then
 * reads one block per group over the link, decodes its items and writes the values whose key has
 * changed. lastShown_ carries that memory between ticks; a paint or a new selection clears its
 * valid marks, so that the next read draws the values again. Focus and selection are kept apart
 * from the groups, as group and item indices, and drawLabel() turns them into colours. A change of
 * station rebuilds the focus list.
 */
#include "monitor/motion_data.h"

#include <algorithm>
#include <utility>

#include "link/commands.h"
#include "link/link.h"
#include "setup/monitor_value.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "setup/connection.h"
#include "setup/values.h"

namespace kvx {

namespace {

// Creates the groups when the session has none, so callers can walk them without a null check. The
// page's methods fetch the reference anew instead of storing it.
const std::array<MonitorGroup, maxMonitorGroups>& groupsOf(ShellServices& services, bool voltmeter)
{
    ControllerSession& session = services.session();
    auto& groups = voltmeter ? session.voltmeterGroups : session.motionGroups;
    if (!groups)
        groups = std::make_unique<std::array<MonitorGroup, maxMonitorGroups>>();
    return *groups;
}

int itemCountOf(const MonitorGroup& group)
{
    // Bounds the stored count, so loops over a group's items stay inside lastShown_, which has
    // maxMotionItems entries per group.
    return std::clamp<int>(group.itemCount, 0, static_cast<int>(maxMotionItems));
}

// W = max(20, column + label length, valueColumn + 12); H = max(5, rows).
std::pair<int, int> naturalSize(const std::array<MonitorGroup, maxMonitorGroups>& groups)
{
    int columns = 20;
    int rows = 5;
    for (const MonitorGroup& group : groups)
        for (int i = 0; i < itemCountOf(group); ++i) {
            const MonitorItem& item = group.items[static_cast<std::size_t>(i)];
            if (!item.label.empty())
                columns = std::max(columns, item.column + static_cast<int>(item.label.size()));
            columns = std::max(columns, item.valueColumn + 12);
            rows = std::max(rows, item.row);
        }
    // The caps keep one far-off item from sizing the page without bound: a value column of 30
    // gives 42 columns, one of 500 gives 400 and not 512.
    return {std::min(columns, 400), std::min(rows, 400)};
}

}  // namespace

MonitorPage::MonitorPage(ShellServices& services, bool voltmeterGroups, std::int64_t nowMs)
    : services_(services),
      voltmeter_(voltmeterGroups),
      naturalColumns_(naturalSize(groupsOf(services, voltmeterGroups)).first),
      naturalRows_(naturalSize(groupsOf(services, voltmeterGroups)).second),
      // Room for a full 19-character value right of the natural width.
      page_(naturalColumns_ + static_cast<int>(maxMonitorText) + 2, naturalRows_ + 1),
      startMs_(nowMs)
{
    // paint() draws labels only and the first tick is skipped, so values appear on the second tick
    // at the earliest.
    live_.skipTicks(1);
    rebuild();
    paint();
}

const std::array<MonitorGroup, maxMonitorGroups>& MonitorPage::groups() const
{
    return groupsOf(services_, voltmeter_);
}

std::string MonitorPage::caption() const
{
    return windowCaption(services_.session(), services_.settings().names,
                         voltmeter_ ? "VoltMeter data for" : "Motion data for", station_);
}

void MonitorPage::rebuild()
{
    station_ = services_.session().identity.stationId;
    focusList_.clear();
    const std::size_t limit = voltmeter_ ? maxVoltmeterFocus : maxMotionFocus;
    const auto& all = groups();
    for (int g = 0; g < static_cast<int>(maxMonitorGroups); ++g)
        for (int i = 0; i < itemCountOf(all[static_cast<std::size_t>(g)]); ++i) {
            const MonitorItem& item = all[static_cast<std::size_t>(g)].items[static_cast<std::size_t>(i)];
            // The limit applies while collecting, before the sort, so the entries kept are the
            // first in group and item order, not the leftmost on the page.
            if (labelledForLog(item) && focusList_.size() < limit)
                focusList_.push_back({g, i, item.valueColumn * 50 + item.row});
        }
    // Equal keys keep their order.
    std::stable_sort(focusList_.begin(), focusList_.end(),
                     [](const FocusEntry& a, const FocusEntry& b) { return a.key < b.key; });
    const int previous = focusIndex_;
    // Reset before paint(), because drawLabel() looks up focusIndex_ - 1 in the list just rebuilt,
    // which may be shorter than the old one. The repaint is needed only if a label was showing the
    // focus.
    focusIndex_ = 0;
    if (previous > 0)
        paint();
}

int MonitorPage::labelPart(const MonitorItem& item) const
{
    // The highlight stops one cell short of the value: a label at column 5 with its value at
    // column 12 gets 6 cells, even if it is 10 characters long. When that part is 0 or less, or
    // the label is no longer than it, the whole label is highlighted.
    const int length = static_cast<int>(item.label.size());
    const int part = item.valueColumn - item.column - 1;
    return part > 0 && part < length ? part : length;
}

int MonitorPage::slotOf(int group, int item) const
{
    for (int s = 0; s < selectionSlots; ++s)
        if (selection_[static_cast<std::size_t>(s)] == ItemRef{group, item})
            return s;
    return -1;
}

void MonitorPage::drawLabel(int group, int itemIndex)
{
    const MonitorItem& item = groups()[static_cast<std::size_t>(group)].items[static_cast<std::size_t>(itemIndex)];
    if (item.label.empty())
        return;
    // The whole label is written in plain colours first, which also takes off an old highlight;
    // the second write then covers only the labelPart() cells. An item both focused and selected
    // shows the focus colour.
    page_.write(item.column, item.row, item.label.view(), PageColour::Black, PageColour::LightGrey);
    const bool focused = focusIndex_ > 0 &&
                         focusList_[static_cast<std::size_t>(focusIndex_ - 1)].group == group &&
                         focusList_[static_cast<std::size_t>(focusIndex_ - 1)].item == itemIndex;
    const bool selected = slotOf(group, itemIndex) >= 0;
    if (focused || selected)
        page_.write(item.column, item.row, item.label.view().substr(0, static_cast<std::size_t>(labelPart(item))),
                    PageColour::Black, focused ? PageColour::Grey : PageColour::White);
}

void MonitorPage::paint()
{
    page_.clear();
    for (int r = 0; r < page_.rows(); ++r)
        page_.write(0, r, std::string(static_cast<std::size_t>(page_.columns()), ' '), PageColour::Black,
                    PageColour::LightGrey);
    const auto& all = groups();
    for (int g = 0; g < static_cast<int>(maxMonitorGroups); ++g)
        for (int i = 0; i < itemCountOf(all[static_cast<std::size_t>(g)]); ++i)
            drawLabel(g, i);
    forceRedraw();
    // The page is blank now, so there is no old value text to cover. forceRedraw() leaves the
    // lengths alone, because its other callers keep that text on the page.
    for (auto& group : lastShown_)
        for (Shown& shown : group)
            shown.length = 0;
}

void MonitorPage::forceRedraw()
{
    // Nothing is drawn here: with the mark cleared, the next readGroups() writes the value even if
    // its key is the same as before.
    for (auto& group : lastShown_)
        for (Shown& shown : group)
            shown.valid = false;
}

void MonitorPage::drawValue(int group, int itemIndex, const std::string& text)
{
    const MonitorItem& item = groups()[static_cast<std::size_t>(group)].items[static_cast<std::size_t>(itemIndex)];
    Shown& shown = lastShown_[static_cast<std::size_t>(group)][static_cast<std::size_t>(itemIndex)];
    std::string padded = text;
    // Blanks over what a longer previous text left.
    if (padded.size() < shown.length)
        padded.resize(shown.length, ' ');
    page_.write(item.valueColumn, item.row, padded, PageColour::Blue, PageColour::LightGrey);
    // The length is kept without the padding, since blanks need no covering later: 3 characters
    // after 7 are written as 7 cells and leave 3 here.
    shown.length = text.size();
    ++valuesDrawn_;
}

void MonitorPage::tick(std::int64_t nowMs)
{
    const LiveScreen::Tick gate = live_.beginTick(services_.session().identity.online);
    if (gate == LiveScreen::Tick::Close || gate == LiveScreen::Tick::Skipped)
        return;
    // Moved on before the plots are checked, so the clock runs on for them while the page's values
    // are frozen.
    elapsed_ = static_cast<double>(nowMs - startMs_) * 0.001;
    if (plotsOpen || gate != LiveScreen::Tick::Poll)
        return;
    // The tick that finds another station only rebuilds; its groups are read from the next tick
    // on.
    if (services_.session().identity.stationId != station_) {
        rebuild();
        return;
    }
    readGroups();
}

void MonitorPage::readGroups()
{
    ControllerSession& session = services_.session();
    const std::uint8_t typeCode = session.identity.typeCode;
    const MonitorConversion conversion = [this](std::uint16_t raw, float mode) {
        return convertMonitorValue(services_.link(), services_.session(), services_.host(), raw, mode);
    };
    const auto& all = groups();
    for (int g = 0; g < static_cast<int>(maxMonitorGroups); ++g) {
        const MonitorGroup& group = all[static_cast<std::size_t>(g)];
        const int count = itemCountOf(group);
        if (count == 0)
            continue;
        // A block length of 0 is read as 1 byte and a long one is cut to the size of block_. All
        // groups share that buffer, so a group's items must be decoded before the next group is
        // read.
        const std::size_t length =
            static_cast<std::size_t>(std::clamp<int>(group.blockLength, 1, static_cast<int>(monitorBlockSize)));
        const char from = group.ownStation ? group.station : station_;
        const std::span<std::uint8_t> destination(block_.data(), length);
        const auto address = static_cast<std::uint32_t>(group.address);
        // An address beyond 16 bits (the wide types' blocks) is read whole.
        const LinkError error = voltmeter_ || address > 0xFFFF
                                    ? readBlock(services_.link(), from, address, destination)
                                    : readBlock16(services_.link(), from, static_cast<std::uint16_t>(address),
                                                  destination);
        ++groupReads_;
        if (error != LinkError::None) {
            // A group with a station of its own may fail without closing the page; its values stay
            // as last drawn.
            if (group.ownStation)
                continue;
            // One box; the window closes on the next tick.
            live_.closeOnNextTick();
            showLinkError(services_.host(), from, error);
            return;
        }
        for (int i = 0; i < count; ++i) {
            const MonitorItem& item = group.items[static_cast<std::size_t>(i)];
            if (!showsValue(item))
                continue;
            // An item that cannot be decoded, or has nothing to show below, keeps both its text on
            // the page and its entry in lastShown_.
            const auto raw = decodeMonitorRaw(item, block_, length, typeCode);
            if (!raw)
                continue;
            const auto shown = showMonitorValue(item, *raw, typeCode, conversion);
            Shown& last = lastShown_[static_cast<std::size_t>(g)][static_cast<std::size_t>(i)];
            // The key is compared, not the text. An unchanged one is not written, which keeps the
            // page from being touched by a tick that brought nothing new.
            if (!shown || (last.valid && last.value == shown->key))
                continue;
            last.value = shown->key;
            last.valid = true;
            drawValue(g, i, shown->text);
        }
    }
}

void MonitorPage::tab()
{
    if (focusList_.empty())
        return;
    const int previous = focusIndex_;
    // The index counts from 1, with 0 for no focus: with three entries, repeated calls give 1, 2,
    // 3, 1. Only rebuild() takes it back to 0.
    focusIndex_ = focusIndex_ >= static_cast<int>(focusList_.size()) ? 1 : focusIndex_ + 1;
    // focusIndex_ has already moved on, so this draws the old label without the focus, in the
    // selection colour if it is selected.
    if (previous > 0) {
        const FocusEntry& old = focusList_[static_cast<std::size_t>(previous - 1)];
        drawLabel(old.group, old.item);
    }
    const FocusEntry& now = focusList_[static_cast<std::size_t>(focusIndex_ - 1)];
    drawLabel(now.group, now.item);
}

bool MonitorPage::selectAt(int column, int row)
{
    const auto& all = groups();
    int hitGroup = -1;
    int hitItem = -1;
    int hitColumn = -1;
    for (int g = 0; g < static_cast<int>(maxMonitorGroups); ++g)
        for (int i = 0; i < itemCountOf(all[static_cast<std::size_t>(g)]); ++i) {
            const MonitorItem& item = all[static_cast<std::size_t>(g)].items[static_cast<std::size_t>(i)];
            // Among the labels on this row that start at or left of the cell, the one starting
            // furthest right wins; where a label ends does not matter. With labels at columns 5
            // and 30, a click at 20 hits the first and one at 35 the second.
            if (item.label.empty() || item.row != row || item.column > column || item.column <= hitColumn)
                continue;
            hitGroup = g;
            hitItem = i;
            hitColumn = item.column;
        }
    if (hitGroup < 0)
        return false;
    const int slot = slotOf(hitGroup, hitItem);
    // selectedCount_ is one less than the number of selected items: -1 for none, 5 for all six. So
    // 4 + 1 < 6 still lets the sixth item in, and 5 + 1 does not.
    if (slot >= 0) {
        selection_[static_cast<std::size_t>(slot)] = {};
        --selectedCount_;
    } else if (selectedCount_ + 1 < selectionSlots) {
        for (ItemRef& ref : selection_)
            if (ref.group == freeSlot) {
                ref = {hitGroup, hitItem};
                break;
            }
        ++selectedCount_;
    } else {
        // The slots are full: the click counts as a hit but changes nothing.
        return true;
    }
    drawLabel(hitGroup, hitItem);
    // A label is written at full length and may run over value cells, so the values are marked to
    // be drawn again.
    forceRedraw();
    return true;
}

void MonitorPage::setSelection(const std::array<ItemRef, selectionSlots>& slots)
{
    // The old list is kept so that labels losing their selection are redrawn along with those
    // gaining it. selection_ has to be replaced before the drawing, as drawLabel() takes the
    // colours from it.
    const auto before = selection_;
    selection_ = slots;
    // Starts at -1 to keep the one-less count that selectAt() relies on.
    selectedCount_ = -1;
    for (const ItemRef& ref : selection_)
        if (ref.group != freeSlot)
            ++selectedCount_;
    // The slots come from the caller and may name items the groups do not have, so each is checked
    // before its label is looked up. A free slot is negative and drops out at the first test.
    for (const auto& list : {before, selection_})
        for (const ItemRef& ref : list)
            if (ref.group >= 0 && ref.group < static_cast<int>(maxMonitorGroups) && ref.item >= 0 &&
                ref.item < itemCountOf(groups()[static_cast<std::size_t>(ref.group)]))
                drawLabel(ref.group, ref.item);
    forceRedraw();
}

void MonitorPage::toggleFocused()
{
    if (focusIndex_ == 0)
        return;
    const FocusEntry& entry = focusList_[static_cast<std::size_t>(focusIndex_ - 1)];
    const MonitorItem& item = groups()[static_cast<std::size_t>(entry.group)].items[static_cast<std::size_t>(entry.item)];
    // Uses the label's first cell as the click position, so the slot limit and the redraw are
    // those of selectAt().
    selectAt(item.column, item.row);
}

}  // namespace kvx
