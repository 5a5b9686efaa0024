/*
 * Builds a modal window over a live SerialSettings: the signal handlers hand each choice to a
 * SerialSettingsEdit, which writes into the same object that the window reads back for display.
 * List picks and the device text are stored as they happen, typed numbers when their field loses
 * the focus or the dialog closes. Device, direction and allowance belong to the mapping of the
 * chosen port, so a new port reloads them. Accepting and rejecting both end in done(), which
 * stores the protocol mode and reopens the port if the edit reports a change; earlier values are
 * not restored.
 */
#include "shell/serial_settings_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kvx {

namespace {

QString qt(std::string_view text)
{
    // The size goes along because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

struct DirectionItem {
    DirectionControl control;
    const char* label;
};
// The row number doubles as the index in the direction list, which is filled from this table in
// order: picking index 1 stores KernelRs485.
constexpr DirectionItem directionItems[] = {
    {DirectionControl::Rts, "RTS"},
    {DirectionControl::KernelRs485, "Kernel RS-485"},
    {DirectionControl::None, "None (adapter switches)"},
};

// The open port's USB adapter is slow to hand on what it receives; the
// command in the note can be selected and copied.
QLabel* latencyNote(const std::string& advice)
{
    // Made without a parent; adding it to the dialog's layout makes the dialog its owner.
    auto* note = new QLabel(QString::fromStdString(advice));
    note->setObjectName(QStringLiteral("latency"));
    note->setWordWrap(true);
    note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    note->setFrameShape(QFrame::StyledPanel);
    return note;
}

}  // namespace

// Fills the widgets first and connects the signals last, so that the filling is not taken for
// input. Settings and port are held by reference and must outlive the dialog.
TSerial::TSerial(SerialSettings& settings, SerialPort& port, int accessLevel, std::function<void()> help,
                 QWidget* parent)
    : QDialog(parent), settings_(settings), port_(port), edit_(settings), help_(std::move(help))
{
    setWindowTitle(QStringLiteral("Serial Communications"));
    setModal(true);

    portList_ = new QComboBox(this);
    portList_->setObjectName(QStringLiteral("port"));
    for (auto entry : serialPortEntries)
        portList_->addItem(qt(entry));
    portList_->setCurrentIndex(static_cast<int>(portEntryOf(settings_.port)));

    device_ = new QComboBox(this);
    device_->setObjectName(QStringLiteral("device"));
    device_->setEditable(true);
    // A typed path goes into the settings but is not added to the list when Enter is pressed.
    device_->setInsertPolicy(QComboBox::NoInsert);
    device_->setMinimumContentsLength(28);
    // Keeps the width at the 28 characters set above, however long a listed path is.
    device_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    for (const auto& path : serialDeviceCandidates())
        device_->addItem(QString::fromStdString(path));

    direction_ = new QComboBox(this);
    direction_->setObjectName(QStringLiteral("direction"));
    for (const auto& item : directionItems)
        direction_->addItem(QString::fromLatin1(item.label), qt(directionName(item.control)));

    baudList_ = new QComboBox(this);
    baudList_->setObjectName(QStringLiteral("baud"));
    for (auto entry : serialBaudEntries)
        baudList_->addItem(qt(entry));
    baudList_->setCurrentIndex(static_cast<int>(baudEntryOf(settings_.baud)));

    timeout_ = new QLineEdit(QString::fromStdString(timeoutText(settings_.replyTimeoutMs)), this);
    timeout_->setObjectName(QStringLiteral("timeout"));
    // The focus loss of this field arrives in eventFilter(), which commits the text.
    timeout_->installEventFilter(this);

    allowance_ = new QLineEdit(this);
    allowance_->setObjectName(QStringLiteral("allowance"));
    allowance_->setToolTip(QStringLiteral("Milliseconds a network port adds to the timeout for the way to the "
                                          "device server and back"));
    allowance_->installEventFilter(this);
    networkNote_ = new QLabel(this);
    networkNote_->setObjectName(QStringLiteral("network"));
    networkNote_->setWordWrap(true);

    auto* protocol = new QGroupBox(QStringLiteral("Protocol"), this);
    protocol->setObjectName(QStringLiteral("protocol"));
    // Both buttons have the group box as parent, which is enough for them to exclude each other.
    soh_ = new QRadioButton(QStringLiteral("&SOH"), protocol);
    soh_->setObjectName(QStringLiteral("soh"));
    nineBit_ = new QRadioButton(QStringLiteral("&Nine bit"), protocol);
    nineBit_->setObjectName(QStringLiteral("ninebit"));
    (settings_.protocolMode == ProtocolMode::NineBit ? nineBit_ : soh_)->setChecked(true);
    auto* protocolLayout = new QHBoxLayout(protocol);
    protocolLayout->addWidget(soh_);
    protocolLayout->addWidget(nineBit_);

    // Kept in a member because showNetworkFacts() decides anew about the allowance field whenever
    // the port or device changes; the three widgets below are switched off just once.
    mayEditTimeouts_ = accessLevel >= 2;
    if (!mayEditTimeouts_) {
        soh_->setEnabled(false);
        nineBit_->setEnabled(false);
        timeout_->setEnabled(false);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    buttons->button(QDialogButtonBox::Help)->setObjectName(QStringLiteral("help"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Port"), portList_);
    form->addRow(QStringLiteral("Device"), device_);
    form->addRow(QStringLiteral("Direction"), direction_);
    form->addRow(QStringLiteral("Baudrate"), baudList_);
    form->addRow(QStringLiteral("Timeout"), timeout_);
    form->addRow(QStringLiteral("Network allowance"), allowance_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(networkNote_);
    layout->addWidget(protocol);
    if (!port_.latencyAdvice().empty())
        layout->addWidget(latencyNote(port_.latencyAdvice()));
    loadCheck_ = new QLabel(this);
    loadCheck_->setObjectName(QStringLiteral("loadCheck"));
    loadCheck_->setWordWrap(true);
    loadCheck_->hide();
    layout->addWidget(loadCheck_);
    layout->addWidget(buttons);

    // Writes to the device, direction, allowance and note widgets, so it has to come after they
    // are created.
    showPortMapping();

    // activated: only a pick by the user is a new selection.
    connect(portList_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            edit_.choosePort(static_cast<std::size_t>(index));
        // The new port has its own mapping, or none, so the widgets that show it are reloaded.
        showPortMapping();
    });
    connect(baudList_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            edit_.chooseBaud(static_cast<std::size_t>(index));
    });
    // Unlike activated, this signal also fires while the user types, so the stored path and the
    // network note follow each keystroke.
    connect(device_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        edit_.setDevicePath(text.toStdString());
        showNetworkFacts();
    });
    connect(direction_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(std::size(directionItems)))
            edit_.setDirection(directionItems[index].control);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Cancel does not undo anything: reject() ends in done() just as accept() does.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        // Calling an empty std::function would throw std::bad_function_call.
        if (help_)
            help_();
    });
}

void TSerial::showLoadCheck(bool on)
{
    loadCheck_->setText(on ? QStringLiteral("Load check: on (every load is read back and compared)")
                           : QStringLiteral("Load check: off (V;0 in PELORIN.INI)"));
    loadCheck_->show();
}

// Shows the device and direction control of the chosen port; there are none for "None".
void TSerial::showPortMapping()
{
    const PortMapping* mapping = settings_.mapping(settings_.port);
    // Without the blocker, setting the device text would run the currentTextChanged handler and
    // store a path nobody entered. As that handler stays silent here, showNetworkFacts() is called
    // by hand on both ways out.
    const QSignalBlocker blockDevice(device_);
    const QSignalBlocker blockDirection(direction_);
    device_->setEnabled(mapping != nullptr);
    direction_->setEnabled(mapping != nullptr);
    if (!mapping) {
        device_->setEditText(QString());
        direction_->setCurrentIndex(-1);
        showNetworkFacts();
        return;
    }
    const QString path = QString::fromStdString(mapping->devicePath);
    const int listed = device_->findText(path);
    if (listed >= 0)
        device_->setCurrentIndex(listed);
    // Also shows a path that is not among the devices found, such as that of an unplugged adapter.
    device_->setEditText(path);
    for (std::size_t i = 0; i < std::size(directionItems); ++i)
        if (directionItems[i].control == mapping->direction)
            direction_->setCurrentIndex(static_cast<int>(i));
    // Comes after the direction list was enabled above, because a network path has to switch it
    // off again.
    showNetworkFacts();
}

// A network port: its allowance, and which settings reach the device server;
// the direction control belongs to the server then.
void TSerial::showNetworkFacts()
{
    const PortMapping* mapping = settings_.mapping(settings_.port);
    const bool network = mapping && isNetworkPath(mapping->devicePath);
    direction_->setEnabled(mapping && !network);
    // Takes both a network path and the access level: at level 1 the allowance of a network port
    // is shown but cannot be edited.
    allowance_->setEnabled(network && mayEditTimeouts_);
    // setText() also clears the field's modified mark, so done() does not take this value for
    // typed input.
    allowance_->setText(mapping ? QString::number(mapping->networkAllowanceMs) : QString());
    const std::string note = mapping ? networkPortNote(mapping->devicePath) : std::string();
    networkNote_->setText(QString::fromStdString(note));
    networkNote_->setVisible(!note.empty());
}

// Shows the stored value again after the edit has judged the text: "5" turns into "20", and text
// without a number goes back to the previous timeout. Setting the text clears the modified mark,
// so done() does not commit it a second time.
void TSerial::commitTimeout()
{
    edit_.enterTimeout(timeout_->text().toStdString());
    timeout_->setText(QString::fromStdString(timeoutText(settings_.replyTimeoutMs)));
}

void TSerial::commitAllowance()
{
    // The edit ignores the text when the chosen port has no mapping; the field is then left as it
    // is.
    edit_.enterNetworkAllowance(allowance_->text().toStdString());
    if (const PortMapping* mapping = settings_.mapping(settings_.port))
        allowance_->setText(QString::number(mapping->networkAllowanceMs));
}

bool TSerial::eventFilter(QObject* watched, QEvent* event)
{
    // Once closed_ is set, a focus loss caused by the closing window must not alter settings the
    // port was already opened with.
    if (event->type() == QEvent::FocusOut && !closed_) {
        if (watched == timeout_)
            commitTimeout();
        else if (watched == allowance_)
            commitAllowance();
    }
    // The event is passed on, since the field still has to handle its own focus loss.
    return QDialog::eventFilter(watched, event);
}

// Ignores the result code and finishes with Accepted, so callers learn the outcome from changed(),
// reopened() and reopenFailed(). The closed_ flag keeps a second call from reopening the port
// again.
void TSerial::done(int)
{
    if (!closed_) {
        // Enter in the timeout field closes without the field losing the focus first.
        if (timeout_->isEnabled() && timeout_->isModified())
            commitTimeout();
        // Same for the allowance; the modified test skips a field whose text was only set by the
        // program.
        if (allowance_->isEnabled() && allowance_->isModified())
            commitAllowance();
        closed_ = true;
        // Stores the protocol mode before the port is opened, and is true for any earlier change
        // as well as for a new mode.
        if (edit_.close(soh_->isChecked() ? ProtocolMode::Soh : ProtocolMode::NineBit)) {
            reopened_ = true;
            // Override cursors form a stack, so this one needs the matching restore after the
            // call.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            reopenOk_ = port_.openPort(settings_.baud, settings_.port);
            QApplication::restoreOverrideCursor();
        }
    }
    QDialog::done(QDialog::Accepted);
}

bool TSerial::reopenFailed() const
{
    // reopenOk_ starts as false, so without reopened_ a close that changed nothing would count as
    // a failure. With port '3' a failed attempt gives true, with '0' the same attempt gives false.
    return reopened_ && !reopenOk_ && settings_.port != '0';
}

}  // namespace kvx
