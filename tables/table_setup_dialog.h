// The table builder's two setup dialogs: "Table Setup" (TTableset: the plot
// colours and the grid) and the line dialog (TTableSelect: the curve's colour
// and width, opened from the value axis title). Every change is shown at once.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;

namespace kvx {

class Host;
class TableBuilder;

using TableColourChooser = std::function<std::optional<std::uint32_t>(QWidget* owner, std::uint32_t bgr)>;

// The sixteen custom colours the colour chooser offers here: 0x010101, then
// k * 0x101010 for k = 1 to 15.
void useTableCustomColours();

class TTableset final : public QDialog {
public:
    static constexpr int colourList = 115;
    static constexpr int gridCheck = 108;
    static constexpr int colourButton = 319;

    // `changed` repaints the graph after each change.
    TTableset(TableBuilder& model, Host& host, TableColourChooser chooser, std::function<void()> changed,
              QWidget* parent);

    QComboBox* colourChoice() const { return list_; }
    QCheckBox* gridBox() const { return grid_; }
    // The colour button for the entry chosen in the list.
    void chooseColour();

protected:
    void done(int result) override;

private:
    TableBuilder& model_;
    Host& host_;
    TableColourChooser chooser_;
    std::function<void()> changed_;
    QComboBox* list_ = nullptr;
    QCheckBox* grid_ = nullptr;
};

class TTableSelect final : public QDialog {
public:
    static constexpr int colourButton = 319;
    static constexpr int widthList = 102;

    TTableSelect(TableBuilder& model, TableColourChooser chooser, std::function<void()> changed, QWidget* parent);

    QComboBox* widthChoice() const { return width_; }
    void chooseColour();

protected:
    void done(int result) override;

private:
    TableBuilder& model_;
    TableColourChooser chooser_;
    std::function<void()> changed_;
    QComboBox* width_ = nullptr;
};

}  // namespace kvx
