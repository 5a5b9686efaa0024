/*
 * Shows the lines of DeviceList in a modal dialog and hands the chosen row to its pick(). The OK
 * button and a double click both end in accept(), so they act alike.
 */
#include "discovery/device_list_dialog.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "services/shell_services.h"

namespace kvx {

void TKVXListBox::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Left:
    case Qt::Key_Right:
        // window() is the top-level widget around the list; if that is no dialog, the key is
        // swallowed without effect.
        if (auto* dialog = qobject_cast<QDialog*>(window()))
            dialog->reject();
        return;
    default: QListWidget::keyPressEvent(event);
    }
}

TListKVX::TListKVX(ShellServices& services, QWidget* parent) : QDialog(parent), logic_(services)
{
    setWindowTitle(QStringLiteral("Device List"));
    list_ = new TKVXListBox(this);
    list_->setObjectName(QStringLiteral("102"));
    for (const auto& line : logic_.lines())
        list_->addItem(QString::fromStdString(line));
    list_->setCurrentRow(logic_.initialSelection());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, &TListKVX::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &TListKVX::reject);
    QObject::connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
}

void TListKVX::accept()
{
    // The dialog closes whether or not the pick was taken; a refused pick leaves the session's
    // identity and values as they were. Without a current row the index is -1, which pick()
    // refuses.
    logic_.pick(list_->currentRow());
    QDialog::accept();
}

void runDeviceList(ShellServices& services, QWidget* parent)
{
    TListKVX dialog(services, parent);
    dialog.exec();
    services.rebuildMenu();
}

}  // namespace kvx
