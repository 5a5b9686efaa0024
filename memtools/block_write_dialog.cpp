#include "memtools/block_write_dialog.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "discovery/connect_window.h"
#include "services/shell_services.h"
#include "ui/screen_font.h"

namespace kvx {

namespace {

constexpr int hintPixelHeight = 14;
const QColor lightGrey(192, 192, 192);

QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}

}  // namespace

TBlkwr::TBlkwr(ShellServices& shell, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      shell_(shell), logic_(shell), window_(shell, *this, *this, Slot::BlockWrite)
{
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, lightGrey);
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);
    setFixedSize(330, 200);

    auto* addressLabel = new QLabel("Address (hex)", this);
    addressLabel->setGeometry(10, 10, 100, 20);
    address_ = new QLineEdit(this);
    address_->setGeometry(110, 10, 100, 22);
    address_->setMaxLength(8);
    auto* contentsLabel = new QLabel("Contents", this);
    contentsLabel->setGeometry(10, 40, 100, 20);
    contents_ = new QLineEdit(this);
    contents_->setGeometry(110, 40, 210, 22);
    contents_->setMaxLength(32);
    connect(address_, &QLineEdit::editingFinished, this,
            [this] { address_->setText(qt(logic_.takeAddress(addressEditText()))); });
    connect(contents_, &QLineEdit::editingFinished, this,
            [this] { contents_->setText(qt(logic_.takeValue(contents_->text().toStdString()))); });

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
    hint_ = new QLabel(this);
    QFont hintFont = plotFont(this);
    hintFont.setPixelSize(hintPixelHeight);
    hint_->setFont(hintFont);
    hint_->setGeometry(122, 166, width() - 128, 20);

    checkCurrentChoices();
    address_->setText(qt(logic_.addressText()));
    showValue();

    if (parent) {
        const QPoint corner = parent->frameGeometry().topLeft();
        move(corner.x() + 60, corner.y() + 95);
    }
    window_.addLayoutShortcuts();
    window_.enter();
    refreshTitle();
}

QPushButton* TBlkwr::addButton(int id, const char* text, const char* hintText, QRect place)
{
    auto* button = new QPushButton(QString::fromLatin1(text), this);
    button->setGeometry(place);
    button->setObjectName(QString::number(id));
    button->setProperty("hint", QString::fromLatin1(hintText));
    button->installEventFilter(this);
    connect(button, &QPushButton::clicked, this, [this, id] { command(id); });
    return button;
}

QRadioButton* TBlkwr::addRadio(QWidget* group, int id, const char* text, QRect place)
{
    auto* radio = new QRadioButton(QString::fromLatin1(text), group);
    radio->setGeometry(place);
    radio->setObjectName(QString::number(id));
    connect(radio, &QRadioButton::clicked, this, [this, id] { command(id); });
    return radio;
}

QAbstractButton* TBlkwr::control(int id) const
{
    return findChild<QAbstractButton*>(QString::number(id));
}

QString TBlkwr::hint() const
{
    return hint_->text();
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
    address_->setText(qt(logic_.addressText()));
    contents_->setText(qt(logic_.valueText()));
}

void TBlkwr::close()
{
    window_.forceClose();
}

void TBlkwr::refreshTitle()
{
    const QString caption = qt(logic_.caption());
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

ScreenRect TBlkwr::geometry() const
{
    return window_.geometry();
}

void TBlkwr::setGeometry(const ScreenRect& rect)
{
    window_.setGeometry(rect);
}

void TBlkwr::command(int id)
{
    switch (id) {
    case cmdByte: logic_.setSize(1, addressEditText()); break;
    case cmdWord: logic_.setSize(2, addressEditText()); break;
    case cmdDWord: logic_.setSize(4, addressEditText()); break;
    case cmdHex: logic_.setFormat(BlockValueFormat::Hex, addressEditText()); break;
    case cmdDec: logic_.setFormat(BlockValueFormat::Dec, addressEditText()); break;
    case cmdBin: logic_.setFormat(BlockValueFormat::Bin, addressEditText()); break;
    case cmdReadValue: logic_.readValue(addressEditText()); break;
    case cmdLoadValue: logic_.loadValue(addressEditText(), contents_->text().toStdString()); break;
    case cmdConnect:
        if (!shell_.registry().isOpen(Slot::Connect))
            openConnectWindow(shell_, this);
        refreshTitle();
        return;
    default: return;
    }
    checkCurrentChoices();
    showValue();
}

bool TBlkwr::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* button = qobject_cast<QPushButton*>(watched)) {
        if (event->type() == QEvent::Enter)
            hint_->setText(button->property("hint").toString());
        else if (event->type() == QEvent::Leave)
            hint_->clear();
    }
    return QWidget::eventFilter(watched, event);
}

void TBlkwr::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        QWidget::close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TBlkwr::closeEvent(QCloseEvent* event)
{
    window_.closeGoesAhead();
    event->accept();
}

void openBlockWrite(ShellServices& shell, QWidget* parent)
{
    if (shell.registry().isOpen(Slot::BlockWrite))
        return;
    auto* window = new TBlkwr(shell, parent);
    window->show();
    window->activateWindow();
}

}  // namespace kvx
