#include "editors/valve_code_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>

#include "services/shell_services.h"
#include "setup/session.h"

namespace kvx {

namespace {

// A value the controller holds: a box that takes no input, black on white as
// the parameter editor's current values.
QLineEdit* currentBox(QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setEnabled(false);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    box->setPalette(palette);
    return box;
}

// A pending value's text: red where it differs from the controller's, else
// black, or the style's grey while the control takes no input (below the
// screen's edit level), so that it looks as unavailable as it is.
void markRed(QWidget* pending, bool red)
{
    QPalette palette = pending->palette();
    const QPalette standard = QApplication::palette(pending);
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Active, role, red ? QColor(Qt::red) : QColor(Qt::black));
        palette.setColor(QPalette::Inactive, role, red ? QColor(Qt::red) : QColor(Qt::black));
        palette.setColor(QPalette::Disabled, role, red ? QColor(Qt::red) : standard.color(QPalette::Disabled, role));
    }
    pending->setPalette(palette);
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

    for (int k = 0; k < 4; ++k) {
        auto* pending = new QLineEdit(form);
        pending->setMaxLength(15);
        const bool shown = k != 1 || editor_.gammaShown();
        pending->setEnabled(editable && shown);
        const int which = k;
        connect(pending, &QLineEdit::editingFinished, this, [this, which] {
            if (droppingTyped_)
                return;
            editor_.setNumber(which, pendingNumbers_[static_cast<std::size_t>(which)]->text().toStdString());
            afterChange();
        });
        pendingNumbers_[static_cast<std::size_t>(k)] = pending;
        currentNumbers_[static_cast<std::size_t>(k)] = currentBox(form);
        grid.addWidget(new QLabel(latinText(ValveCodeEditor::numberLabel(k)), form), 2 + k, 0);
        grid.addWidget(pending, 2 + k, 1);
        grid.addWidget(currentNumbers_[static_cast<std::size_t>(k)], 2 + k, 2);
    }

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
        auto* label = new QLabel(latinText(editor_.bitsLabel(field)), form);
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
    markRed(codeList_, editor_.codeRed());
    markRed(codeList_->lineEdit(), editor_.codeRed());
    currentCode_->setText(latinText(editor_.currentCodeText()));
    for (std::size_t k = 0; k < 4; ++k) {
        pendingNumbers_[k]->setText(latinText(editor_.pendingNumber(static_cast<int>(k))));
        markRed(pendingNumbers_[k], editor_.numberRed(static_cast<int>(k)));
        currentNumbers_[k]->setText(latinText(editor_.currentNumber(static_cast<int>(k))));
    }
    for (ValveBits field : allValveBits) {
        const auto k = static_cast<std::size_t>(field);
        const QSignalBlocker quiet(bitLists_[k]);
        const bool shown = field == ValveBits::Loop || editor_.modeBitsShown();
        bitLists_[k]->setCurrentIndex(shown ? editor_.pendingBits(field) : -1);
        markRed(bitLists_[k], editor_.bitsRed(field));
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

// What the boxes show, not yet handed over: the numbers first, then the
// code, so that a typed code the library holds takes its whole entry, as
// Enter does; a code it does not hold keeps the numbers on the screen.
void TSEKCode::takeScreen()
{
    for (std::size_t k = 0; k < pendingNumbers_.size(); ++k)
        if (pendingNumbers_[k]->isEnabled())
            editor_.setNumber(static_cast<int>(k), pendingNumbers_[k]->text().toStdString());
    editor_.typeCode(codeList_->currentText().toStdString());
    afterChange();
}

// Enter in the code list, or leaving it: the typed code selects its entry;
// a text that names none stays as typed and the focus goes to Overlap.
void TSEKCode::codeTyped()
{
    if (droppingTyped_)
        return;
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

// Read shows the controller's values: what is being typed is dropped, also
// when its box gives the focus to Read's messages. Get Defaults puts the
// focus on the overlap; the rest is the dialogs' menu.
void TSEKCode::dispatch(int command)
{
    const QScopedValueRollback dropping(droppingTyped_, droppingTyped_ || command == sekcmd::read);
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
