#include "editors/valve_code_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "services/shell_services.h"
#include "setup/session.h"

namespace kvx {

namespace {

QLineEdit* currentBox(QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setEnabled(false);
    return box;
}

}  // namespace

TSEKCode::TSEKCode(ShellServices& shell, QWidget* parent, FileChooser* chooser, PrintOpener print)
    : SekDialogWith(shell, parent, Slot::ValveCode, chooser, std::move(print))
{
    QWidget* form = this->form();
    QGridLayout& grid = this->grid();
    grid.addWidget(new QLabel(QStringLiteral("Pending"), form), 0, 1);
    grid.addWidget(new QLabel(QStringLiteral("Current"), form), 0, 2);
    const bool editable = editor_.editsEnabled();

    codeList_ = new QComboBox(form);
    codeList_->setEditable(true);
    codeList_->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& line : editor_.codeLines())
        codeList_->addItem(latinText(line));
    codeList_->setEnabled(editable);
    codeList_->setMinimumContentsLength(18);
    codeList_->lineEdit()->installEventFilter(this);
    connect(codeList_, &QComboBox::activated, this, [this](int line) {
        editor_.selectLine(line);
        afterChange();
    });
    connect(codeList_->lineEdit(), &QLineEdit::returnPressed, this, [this] { codeTyped(); });
    currentCode_ = currentBox(form);
    grid.addWidget(new QLabel(QStringLiteral("Valve Code"), form), 1, 0);
    grid.addWidget(codeList_, 1, 1);
    grid.addWidget(currentCode_, 1, 2);

    const char* numberLabels[] = {"Overlap", "Gamma Correction", "Output Scale", "Symmetry"};
    for (int k = 0; k < 4; ++k) {
        auto* pending = new QLineEdit(form);
        pending->setMaxLength(15);
        const bool shown = k != 1 || editor_.gammaShown();
        pending->setEnabled(editable && shown);
        const int which = k;
        connect(pending, &QLineEdit::editingFinished, this, [this, which] {
            editor_.setNumber(which, pendingNumbers_[static_cast<std::size_t>(which)]->text().toStdString());
            afterChange();
        });
        pendingNumbers_[static_cast<std::size_t>(k)] = pending;
        currentNumbers_[static_cast<std::size_t>(k)] = currentBox(form);
        grid.addWidget(new QLabel(QString::fromLatin1(numberLabels[k]), form), 2 + k, 0);
        grid.addWidget(pending, 2 + k, 1);
        grid.addWidget(currentNumbers_[static_cast<std::size_t>(k)], 2 + k, 2);
    }

    const char* bitLabels[] = {"Mode P1-22/20", "Solenoid", "Driver LVDT", nullptr};
    for (ValveBits field : allValveBits) {
        const auto k = static_cast<std::size_t>(field);
        auto* list = new QComboBox(form);
        for (const std::string& choice : ValveCodeEditor::bitChoices(field))
            list->addItem(latinText(choice));
        const bool shown = field == ValveBits::Loop || editor_.modeBitsShown();
        list->setEnabled(editable && shown);
        connect(list, &QComboBox::activated, this, [this, field](int choice) {
            editor_.chooseBits(field, choice);
            afterChange();
        });
        bitLists_[k] = list;
        currentBits_[k] = currentBox(form);
        auto* label = new QLabel(bitLabels[k] ? QString::fromLatin1(bitLabels[k]) : latinText(editor_.loopLabel()), form);
        if (field == ValveBits::Loop)
            loopLabel_ = label;
        const int row = 6 + static_cast<int>(k);
        grid.addWidget(label, row, 0);
        grid.addWidget(list, row, 1);
        grid.addWidget(currentBits_[k], row, 2);
    }
    open();
    codeList_->setFocus();
}

void TSEKCode::showContents()
{
    {
        const QSignalBlocker quiet(codeList_);
        codeList_->setCurrentIndex(editor_.pendingLine());
        codeList_->setEditText(latinText(editor_.codeText()));
    }
    currentCode_->setText(latinText(editor_.currentCodeText()));
    for (std::size_t k = 0; k < 4; ++k) {
        pendingNumbers_[k]->setText(latinText(editor_.pendingNumber(static_cast<int>(k))));
        currentNumbers_[k]->setText(latinText(editor_.currentNumber(static_cast<int>(k))));
    }
    for (ValveBits field : allValveBits) {
        const auto k = static_cast<std::size_t>(field);
        const QSignalBlocker quiet(bitLists_[k]);
        const bool shown = field == ValveBits::Loop || editor_.modeBitsShown();
        bitLists_[k]->setCurrentIndex(shown ? editor_.pendingBits(field) : -1);
        currentBits_[k]->setText(latinText(editor_.currentBitsText(field)));
    }
}

// The code list loses its focus as the dialog goes: by then there is nothing to take.
TSEKCode::~TSEKCode()
{
    codeList_->lineEdit()->removeEventFilter(this);
    // The boxes lose their focus while the window's base goes: their signals
    // must not reach this half-destroyed window.
    for (QLineEdit* pending : pendingNumbers_)
        pending->disconnect(this);
    codeList_->disconnect(this);
    codeList_->lineEdit()->disconnect(this);
}

// Enter in the code list, or leaving it: the typed code selects its entry;
// a text that names none stays as typed and the focus goes to Overlap.
void TSEKCode::takeScreen()
{
    editor_.typeCode(codeList_->currentText().toStdString());
    for (std::size_t k = 0; k < pendingNumbers_.size(); ++k)
        if (pendingNumbers_[k]->isEnabled())
            editor_.setNumber(static_cast<int>(k), pendingNumbers_[k]->text().toStdString());
    afterChange();
}

void TSEKCode::codeTyped()
{
    if (!editor_.typeCode(codeList_->currentText().toStdString()))
        pendingNumbers_[0]->setFocus();
    afterChange();
}

bool TSEKCode::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == codeList_->lineEdit() && event->type() == QEvent::FocusOut)
        codeTyped();
    return EditorFrame::eventFilter(watched, event);
}

// Get Defaults puts the focus on the overlap; the rest is the dialogs' menu.
void TSEKCode::dispatch(int command)
{
    SekDialog::dispatch(command);
    if (command == sekcmd::defaults && editor_.enabled(command))
        pendingNumbers_[0]->setFocus();
}

void openValveCodeDialog(ShellServices& shell, QWidget* parent)
{
    if (shell.session().paramCount > 0)
        showEditorWindow(shell, Slot::ValveCode, false, [&] { return new TSEKCode(shell, parent); });
}

}  // namespace kvx
