// TProgramUpload: the modal "Programming To Flash" dialog. It asks for the
// program file, then shows the gauge while ProgramUpload sends the file one
// piece per turn of the event loop, offers Cancel between pieces and closes
// itself when the upload ends. The line belongs to the upload from the file
// choice to the end: no poll and no other screen's traffic comes between its
// pieces.
#pragma once

#include <QDialog>

#include "memtools/program_upload.h"

class QProgressBar;
class QPushButton;

namespace kvx {

class ShellServices;

class TProgramUpload final : public QDialog {
public:
    // Runs the upload as soon as the dialog is shown; closes itself at the end.
    TProgramUpload(ProgramUpload& upload, QWidget* parent);

    QProgressBar& gauge() { return *gauge_; }
    QPushButton& cancelButton() { return *cancel_; }

    // The close box and Escape cancel the upload like the Cancel button.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void step();

    ProgramUpload& upload_;
    QProgressBar* gauge_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool started_ = false;
};

// Main window command 10015: the file choice ("Program Select"), then the
// upload in the dialog.
void runProgramUpload(ShellServices& shell, QWidget* parent);

}  // namespace kvx
