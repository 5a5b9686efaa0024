// The Serial Communications dialog: port, device, direction control, baud
// rate, reply timeout, network allowance and protocol mode of the link. Each
// choice goes into the settings at once; closing reopens the port when
// anything changed. A network port's device says which settings reach the
// device server.
#pragma once

#include <QDialog>
#include <functional>

#include "link/serial_port.h"
#include "shell/serial_settings_rules.h"

class QComboBox;
class QEvent;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace kvx {

class TSerial : public QDialog {
    Q_OBJECT

public:
    // Below access level 2 the protocol, the timeout and the network allowance
    // cannot be changed.
    // `help` runs when the Help button is pressed.
    TSerial(SerialSettings& settings, SerialPort& port, int accessLevel, std::function<void()> help,
            QWidget* parent = nullptr);

    // OK, Cancel, Escape and the close box all close alike: the protocol mode
    // is taken from the radio buttons and the port reopened when needed.
    void done(int result) override;

    // Shows whether every load is read back (the Load check; a line "V;0" in
    // PELORIN.INI switches it off). Nothing is shown until this is called.
    void showLoadCheck(bool on);

    bool changed() const { return edit_.changed(); }
    // Closing tried to reopen the port.
    bool reopened() const { return reopened_; }
    // Closing tried to reopen port '1'..'8' and could not; the port is closed
    // and SerialPort::lastError() says why. False when "None" was chosen.
    bool reopenFailed() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPortMapping();
    void showNetworkFacts();
    void commitTimeout();
    void commitAllowance();

    SerialSettings& settings_;
    SerialPort& port_;
    SerialSettingsEdit edit_;
    std::function<void()> help_;
    QComboBox* portList_ = nullptr;
    QComboBox* device_ = nullptr;
    QComboBox* direction_ = nullptr;
    QComboBox* baudList_ = nullptr;
    QLineEdit* timeout_ = nullptr;
    QLineEdit* allowance_ = nullptr;
    QLabel* networkNote_ = nullptr;
    QRadioButton* soh_ = nullptr;
    QRadioButton* nineBit_ = nullptr;
    QLabel* loadCheck_ = nullptr;
    bool closed_ = false;
    bool reopened_ = false;
    bool reopenOk_ = false;
    bool mayEditTimeouts_ = false;
};

}  // namespace kvx
