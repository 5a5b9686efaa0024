/*
 * Shows a value of controller memory in a window with address and contents edits, size and format
 * choices and three buttons. Button presses and radio clicks meet in command(), which hands the
 * edits' current texts to the logic and then redraws radios and edits from the logic's state. The
 * logic is therefore the one source of what is shown, whether a request succeeded or not. The
 * edits also pass their text through the logic when editing ends, and show what it returns.
 */
#include "memtools/block_write_dialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "discovery/connect_window.h"
#include "services/shell_services.h"

namespace kvx {

namespace {

// Room for a double word in binary, 32 digits.
constexpr int valueTextLimit = 32;

QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}

}  // namespace

TBlkwr::TBlkwr(ShellServices& shell, QWidget* parent)
    : MemoryToolWindow(shell, parent, Slot::BlockWrite), shell_(shell), logic_(shell)
{
    setFixedSize(330, 200);
    (new QLabel("Address (hex)", this))->setGeometry(10, 10, 100, 20);
    address_ = new QLineEdit(this);
    address_->setGeometry(110, 10, 100, 22);
    address_->setMaxLength(8);
    (new QLabel("Contents", this))->setGeometry(10, 40, 100, 20);
    contents_ = new QLineEdit(this);
    contents_->setGeometry(110, 40, 210, 22);
    contents_->setMaxLength(valueTextLimit);
    connect(address_, &QLineEdit::editingFinished, this,
            [this] { address_->setText(qt(logic_.takeAddress(addressEditText()))); });
    // The text comes back in the current size and format, so characters that the parser skips
    // disappear from the edit.
    connect(contents_, &QLineEdit::editingFinished, this,
            [this] { contents_->setText(qt(logic_.takeValue(contents_->text().toStdString()))); });

    // Radio buttons exclude each other only among children of the same parent, so each group box
    // holds its own independent choice.
    auto* size = new QGroupBox("Size", this);
    size->setGeometry(10, 72, 150, 80);
    addRadio(size, cmdByte, "Byte", {10, 18, 130, 18});
    addRadio(size, cmdWord, "Word", {10, 38, 130, 18});
    addRadio(size, cmdDWord, "DWord", {10, 58, 130, 18});
    auto* format = new QGroupBox("Format", this);
    format->setGeometry(170, 72, 150, 80);
    addRadio(format, cmdHex, "Hex", {10, 18, 130, 18});
    addRadio(format, cmdDec, "Dec", {10, 38, 130, 18});
    addRadio(format, cmdBin, "Bin", {10, 58, 130, 18});

    addButton(cmdConnect, "&C", " Connect ", {10, 162, 32, 28});
    addButton(cmdReadValue, "&U", "Read Value", {46, 162, 32, 28});
    addButton(cmdLoadValue, "&D", "Load Value", {82, 162, 32, 28});
    placeHints({122, 166, width() - 128, 20});

    // Needs the six radios to exist, since it looks them up by name.
    checkCurrentChoices();
    showValue();
    enter(parent, {60, 95});
}

TBlkwr::~TBlkwr()
{
    // The edits lose their focus while the window's base goes: their
    // editingFinished must not reach this half-destroyed window.
    address_->disconnect(this);
    contents_->disconnect(this);
}

QRadioButton* TBlkwr::addRadio(QWidget* group, int id, const char* text, QRect place)
{
    auto* radio = new QRadioButton(QString::fromLatin1(text), group);
    radio->setGeometry(place);
    // The id in digits is the name by which control() finds the button again.
    radio->setObjectName(QString::number(id));
    // clicked is not emitted by setChecked(), so checking a radio from code starts no read.
    connect(radio, &QRadioButton::clicked, this, [this, id] { command(id); });
    return radio;
}

QAbstractButton* TBlkwr::control(int id) const
{
    // The search goes through all descendants, which is how it reaches the radios inside the group
    // boxes.
    return findChild<QAbstractButton*>(QString::number(id));
}

void TBlkwr::checkCurrentChoices()
{
    const int size = logic_.size() == 4 ? cmdDWord : logic_.size() == 2 ? cmdWord : cmdByte;
    const int format = logic_.format() == BlockValueFormat::Dec   ? cmdDec
                       : logic_.format() == BlockValueFormat::Bin ? cmdBin
                                                                  : cmdHex;
    control(size)->setChecked(true);
    control(format)->setChecked(true);
}

std::string TBlkwr::addressEditText() const
{
    return address_->text().toStdString();
}

void TBlkwr::showValue()
{
    // setText() does not emit editingFinished, so showing a value does not take it in again.
    address_->setText(qt(logic_.addressText()));
    contents_->setText(qt(logic_.valueText()));
}

void TBlkwr::command(int id)
{
    switch (id) {
    // The address is passed as it stands in the edit, so one just typed counts even if its editing
    // has not ended.
    case cmdByte: logic_.setSize(1, addressEditText()); break;
    case cmdWord: logic_.setSize(2, addressEditText()); break;
    case cmdDWord: logic_.setSize(4, addressEditText()); break;
    case cmdHex: logic_.setFormat(BlockValueFormat::Hex, addressEditText()); break;
    case cmdDec: logic_.setFormat(BlockValueFormat::Dec, addressEditText()); break;
    case cmdBin: logic_.setFormat(BlockValueFormat::Bin, addressEditText()); break;
    case cmdReadValue: logic_.readValue(addressEditText()); break;
    // The result is not needed here: the logic shows failures itself, and the edits are redrawn
    // either way.
    case cmdLoadValue: logic_.loadValue(addressEditText(), contents_->text().toStdString()); break;
    case cmdConnect:
        if (!shell_.registry().isOpen(Slot::Connect))
            openConnectWindow(shell_, this);
        refreshTitle();
        // Returns before the redraw, so text typed but not yet taken stays in the edits.
        return;
    default: return;
    }
    checkCurrentChoices();
    showValue();
}

void openBlockWrite(ShellServices& shell, QWidget* parent)
{
    // When the window is already open the call does nothing, not even bring it to the front.
    if (shell.registry().isOpen(Slot::BlockWrite))
        return;
    auto* window = new TBlkwr(shell, parent);
    window->show();
    window->activateWindow();
}

}  // namespace kvx
