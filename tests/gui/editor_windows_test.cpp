// The control word, fault mask, table, Application and Valve Code windows
// offscreen over the demo projects: each enters its slot, draws, shows what
// its logic holds, takes its lists, boxes and keys, and leaves its slot.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "editors/application_dialog.h"
#include "editors/control_word_editor_window.h"
#include "editors/controller_file.h"
#include "editors/fault_mask_editor_window.h"
#include "editors/step_table_editor_window.h"
#include "editors/valve_code_dialog.h"
#include "services/commands.h"
#include "support/demo_session.h"
#include "support/gui_support.h"
#include "support/scripted_chooser.h"
#include "support/temp_dir.h"

namespace kvx::test {
namespace {

class EditorWindowsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        settle();
        shell.scriptedHost.verifyAllShown();
        EXPECT_TRUE(shell.windows.empty());
    }
    static void press(QWidget* target, int key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    // The Valve Code dialog on the demo SEK, online, its values read.
    TSEKCode* openValveCode()
    {
        shell.use(demoSek);
        shell.readValues();
        return new TSEKCode(shell, nullptr, &chooser);
    }
    // The closing question of a dialog whose changes were not loaded, answered No.
    void expectLoadChangesQuestion()
    {
        shell.scriptedHost.expect("Would you like to load the parameter changes to the controller before exiting?",
                                  "load changes", Answer::No);
    }
    DemoShell shell;
    ControllerSession& s = shell.controllerSession;
    ScriptedChooser chooser;
    TempDir dir;
};

TEST_F(EditorWindowsTest, ControlWordWindowShowsTheFieldsAndRefusesReserved)
{
    shell.use(demoTov, false);
    s.controlWordFields[2].choices[2] = "           Reserved";
    auto* frame = new TConwordFrame(shell, nullptr, &chooser);
    EXPECT_EQ(shell.windows.at(Slot::ControlWord), frame);
    frame->show();
    frame->grab();
    EXPECT_GT(frame->client().paints(), 0);
    EXPECT_EQ(frame->windowTitle().toStdString(), frame->logic().caption());
    EXPECT_TRUE(frame->noteText().isEmpty());
    QComboBox* source = frame->client().choiceList(2);
    ASSERT_EQ(source->count(), 3);
    EXPECT_EQ(source->currentIndex(), 0);

    emit source->activated(1);  // Serial
    EXPECT_EQ(s.pendingValues[std::size_t(s.controlWordParam)].bits & 0x000C, 0x0004u);
    EXPECT_TRUE(s.fileModified);
    shell.scriptedHost.expect("Reserved is an invalid selection.", "Invalid Selection");
    source->setCurrentIndex(2);
    emit source->activated(2);
    EXPECT_EQ(source->currentIndex(), 1);  // the previous choice again

    // Offline, Read and Load are greyed and do nothing.
    ASSERT_NE(frame->toolButton(editorcmd::read), nullptr);
    EXPECT_FALSE(frame->toolButton(editorcmd::read)->isEnabled());
    EXPECT_FALSE(frame->menuAction(editorcmd::generateHex)->isEnabled());
    frame->dispatch(editorcmd::loadAll);
    EXPECT_TRUE(fireShortcut(*frame, QKeySequence(Qt::CTRL | Qt::Key_S)));
    EXPECT_EQ(shell.forwarded, std::vector<int>{mainwin::cmdSaveLayout});
    frame->close();
}

// Open of a file the reader refuses leaves the editor as it was: no file is
// known, so the next Save asks for a name rather than writing this
// controller's values over the refused file.
TEST_F(EditorWindowsTest, ARefusedFileLeavesTheEditorAsItWas)
{
    shell.use(demoTov, false);
    auto* frame = new TConwordFrame(shell, nullptr, &chooser);
    frame->show();
    const std::string title = frame->windowTitle().toStdString();
    const auto refused = dir.write("other.TOV", "  42 X 1\n1\n");
    chooser.answers.push_back(refused.string());
    shell.scriptedHost.expect("Type does not match (X,A)", "ReadFile");
    frame->dispatch(editorcmd::open);
    EXPECT_FALSE(s.fileNameKnown);
    EXPECT_FALSE(frame->logic().flags().editedNotLoaded);
    EXPECT_EQ(frame->windowTitle().toStdString(), title);

    frame->dispatch(editorcmd::save);  // Save As: the dialog is cancelled
    EXPECT_EQ(chooser.asked.back().title, "Save KVX File");
    EXPECT_EQ(dir.read("other.TOV"), "  42 X 1\n1\n");
    frame->close();
}

TEST_F(EditorWindowsTest, ControlWordWindowSaysWhenTheSetupHasNoControlWord)
{
    shell.use(demoTov, false);
    s.controlWordParam = -1;
    openControlWordEditor(shell, nullptr);
    auto* frame = dynamic_cast<TConwordFrame*>(shell.windows.at(Slot::ControlWord));
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(frame->noteText().toStdString().find("defines no control word"), std::string::npos);
    EXPECT_FALSE(frame->client().choiceList(0)->isEnabled());
    openControlWordEditor(shell, nullptr);  // open already: a beep
    EXPECT_EQ(shell.scriptedHost.beeps, 1);
    frame->close();
}

TEST_F(EditorWindowsTest, FaultMaskWindowMovesThroughListsAndValues)
{
    shell.use(demoTov, false);
    auto* frame = new TMaskFrame(shell, nullptr, &chooser);
    frame->show();
    frame->grab();
    EXPECT_GT(frame->client().paints(), 0);
    FaultMaskEditor& logic = frame->logic();
    QComboBox* first = frame->client().choiceList(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->itemText(0).toStdString(), "NONMASKABLE");
    EXPECT_EQ(frame->client().choiceList(1), nullptr);  // a parameter row

    press(first, Qt::Key_Down);
    EXPECT_EQ(logic.currentRow(), 1);
    QLineEdit* edit = frame->client().editBox();
    EXPECT_TRUE(edit->isVisible());
    edit->setText("7.5");
    emit edit->textEdited("7.5");
    press(edit, Qt::Key_Down);
    EXPECT_EQ(logic.currentRow(), 2);
    EXPECT_FLOAT_EQ(s.pendingValues[std::size_t(logic.row(1).param)].asFloat(), 7.5f);
    press(edit, Qt::Key_Up);
    press(edit, Qt::Key_Up);
    EXPECT_EQ(logic.currentRow(), 0);
    press(first, Qt::Key_Up);  // wraps to the last row
    EXPECT_EQ(logic.currentRow(), logic.rowCount() - 1);

    QComboBox* following = frame->client().choiceList(3);
    emit following->activated(1);
    EXPECT_EQ(s.pendingValues[std::size_t(s.maskParams[0])].bits & 0x2u, 0x2u);
    frame->close();
}

// A group value that differs from the controller's is drawn red, and so is
// the controller's choice of a fault whose pending choice differs, until
// Read makes them equal.
TEST_F(EditorWindowsTest, FaultMaskWindowDrawsWhatDiffersFromTheControllerRed)
{
    shell.use(demoTov);
    shell.readValues();
    auto* frame = new TMaskFrame(shell, nullptr, &chooser);
    frame->show();
    TMaskClient& client = frame->client();
    const auto redPixels = [&client](const QRect& area) {
        return pixelsOf(client.viewport()->grab().toImage(), area, QColor(Qt::red));
    };
    const int value = 1;  // Feedback Low Limit
    const int fault = 3;  // Following Error
    EXPECT_EQ(redPixels(client.pendingBox(value)), 0);
    EXPECT_EQ(redPixels(client.currentBox(fault)), 0);

    press(client.choiceList(0), Qt::Key_Down);
    client.editBox()->setText("7.5");
    emit client.editBox()->textEdited("7.5");
    press(client.editBox(), Qt::Key_Down);
    emit client.choiceList(fault)->activated(1);  // ENABLED, where the controller masks it
    EXPECT_GT(redPixels(client.pendingBox(value)), 0);
    EXPECT_GT(redPixels(client.currentBox(fault)), 0);
    EXPECT_EQ(redPixels(client.pendingBox(2)), 0);  // Feedback High Limit, as the controller has it

    shell.scriptedHost.expect("Read successful.", "Read successful");
    frame->dispatch(editorcmd::read);
    EXPECT_EQ(redPixels(client.pendingBox(value)), 0);
    EXPECT_EQ(redPixels(client.currentBox(fault)), 0);
    frame->close();
}

// Below the screen's edit level the pending values take no input, and look
// it: their boxes are grey as the controller's are, not white.
TEST_F(EditorWindowsTest, FaultMaskPendingBoxesBelowTheEditLevelAreGrey)
{
    shell.use(demoTov);
    shell.readValues();
    for (const int level : {0, 2}) {
        shell.level = level;
        auto* frame = new TMaskFrame(shell, nullptr, &chooser);
        frame->show();
        TMaskClient& client = frame->client();
        const int value = 1;  // Feedback Low Limit, not the current row
        ASSERT_NE(frame->logic().currentRow(), value);
        const QImage shot = client.viewport()->grab().toImage();
        const QRect box = client.pendingBox(value);
        const QColor ground = shot.pixelColor(box.right() - 1, box.bottom() - 1);
        EXPECT_EQ(client.editBox()->isEnabled(), level == 2);
        EXPECT_EQ(ground, level == 2 ? QColor(Qt::white) : QColor(224, 224, 224)) << "level " << level;
        frame->close();
        settle();
    }
}

// A value fits its box of nine characters: nothing of it is drawn on the
// grey beyond the box (cells of the rounded character width were too narrow
// for the screen font's stand-in).
TEST_F(EditorWindowsTest, FaultMaskValuesStayInsideTheirBoxes)
{
    shell.use(demoSek);
    shell.readValues();
    auto* frame = new TMaskFrame(shell, nullptr, &chooser);
    frame->resize(900, 600);
    frame->show();
    TMaskClient& client = frame->client();
    const QImage shot = client.viewport()->grab().toImage();
    int values = 0;
    for (int row = 0; row < frame->logic().rowCount(); ++row) {
        if (frame->logic().row(row).kind != FaultMaskEditor::RowKind::Parameter || row == frame->logic().currentRow())
            continue;
        const QRect box = client.pendingBox(row);
        const QRect beyond(box.right() + 1, box.top(), 4, box.height());
        EXPECT_EQ(pixelsOf(shot, beyond, QColor(192, 192, 192)), beyond.width() * beyond.height()) << row;
        ++values;
    }
    EXPECT_GE(values, 3);
    frame->close();
}

// The box being typed in shows its number from its first digit: the blanks
// that pad a value's column are not scrolled in, pushing the digits out.
TEST_F(EditorWindowsTest, TheCurrentBoxShowsItsNumberFromTheFirstDigit)
{
    shell.use(demoSej);
    shell.readValues();
    s.tableColumns[2].precision = 0;
    s.pendingValues[std::size_t(StepTableEditor::firstCell(s, StepTable::Pressure))] = ValueCell::fromFloat(10000);
    auto* frame = new TSEJTableFrame(shell, nullptr, StepTable::Pressure, &chooser);
    frame->show();
    QLineEdit* edit = frame->client().editBox();
    EXPECT_EQ(edit->text().trimmed().toStdString(), "10000");
    EXPECT_EQ(edit->selectedText(), edit->text());
    EXPECT_TRUE(showsItsTextFromTheStart(*edit)) << edit->text().toStdString();
    frame->close();
}

TEST_F(EditorWindowsTest, TableWindowEditsItsBoxesAndPrintsItsTable)
{
    shell.use(demoSej);
    shell.readValues();
    std::vector<StepTable> printed;
    auto* frame = new TSEJTableFrame(shell, nullptr, StepTable::Velocity, &chooser,
                                     [&](ShellServices&, QWidget*, StepTable table) { printed.push_back(table); });
    EXPECT_EQ(shell.windows.at(Slot::VelocityTable), frame);
    frame->show();
    frame->grab();
    EXPECT_GT(frame->client().paints(), 0);
    EXPECT_EQ(frame->headingText().toStdString(), frame->logic().heading());
    EXPECT_EQ(frame->statusText().toStdString(), "Velocity Command    min=0.0        max=100.0  ");
    QLineEdit* edit = frame->client().editBox();
    EXPECT_EQ(edit->text().trimmed(), QString::fromStdString(frame->logic().editText()).trimmed());
    EXPECT_EQ(frame->focusWidget(), edit) << "typing starts in step 0's first box";
    EXPECT_EQ(edit->selectedText(), edit->text());

    press(edit, Qt::Key_Tab);  // to the velocity of step 1
    EXPECT_EQ(frame->logic().position(), 10);
    EXPECT_EQ(frame->statusText().toStdString(), "Velocity    min=360.0      max=420.0  ");
    edit->setText("999");
    emit edit->textEdited("999");
    press(edit, Qt::Key_Down);
    EXPECT_FLOAT_EQ(s.pendingValues[std::size_t(s.paramCount + 1)].asFloat(), 420.0f);
    EXPECT_TRUE(frame->logic().flags().editedNotLoaded);

    frame->dispatch(editorcmd::print);
    EXPECT_EQ(printed, std::vector<StepTable>{StepTable::Velocity});
    shell.scriptedHost.expect("Would you like to load the parameter changes to the controller before exiting?",
                              "load changes", Answer::No);
    frame->close();
}

TEST_F(EditorWindowsTest, ApplicationDialogGreysLabelsAndSavesItsWords)
{
    shell.use(demoSek, false);
    s.pendingValues[1] = ValueCell::fromInt(0x0130);
    auto* dialog = new TSEKapp(shell, nullptr, &chooser);
    EXPECT_EQ(shell.windows.at(Slot::Application), dialog);
    EXPECT_EQ(dialog->list(0)->currentText().toStdString(), "Force Only");
    EXPECT_FALSE(dialog->label(1)->isEnabled());  // +Side Force Limiter
    EXPECT_TRUE(dialog->label(5)->isEnabled());   // #1 Force Feedback Input
    EXPECT_FALSE(dialog->menuAction(sekcmd::defaults)->isEnabled());
    EXPECT_FALSE(dialog->toolButton(sekcmd::load)->isEnabled());

    emit dialog->list(0)->activated(3);  // CNC Drive
    EXPECT_TRUE(dialog->label(1)->isEnabled());
    EXPECT_TRUE(dialog->label(11)->isEnabled());  // Invert CNC Error
    EXPECT_FALSE(dialog->label(7)->isEnabled());  // #4 Position Command Input

    chooser.answers.push_back((dir / "cnc").string());
    dialog->dispatch(sekcmd::saveAs);
    const std::string saved = dir.read("cnc.SEK");
    EXPECT_NE(saved.find("\n  816.000     | Application Word 1\n"), std::string::npos) << saved;
    EXPECT_EQ(s.pendingValues[1].bits, 0x0130u);  // Save writes a copy
    EXPECT_NE(dialog->windowTitle().toStdString().find("cnc.SEK"), std::string::npos);
    dialog->close();
}

TEST_F(EditorWindowsTest, ValveCodeDialogListsTheLibraryAndFollowsAChosenCode)
{
    shell.use(demoSek);
    shell.readValues();
    auto* dialog = new TSEKCode(shell, nullptr, &chooser);
    EXPECT_EQ(shell.windows.at(Slot::ValveCode), dialog);
    ASSERT_EQ(dialog->codeList()->count(), 4);
    EXPECT_EQ(dialog->codeList()->currentText().toStdString(), "12 - PV40-S ");
    EXPECT_EQ(dialog->currentCode()->text().toStdString(), "   012 - PV40-S  ");
    EXPECT_EQ(dialog->loopLabel()->text().toStdString(), "Driver Loop");
    EXPECT_TRUE(dialog->pendingNumber(1)->isEnabled());

    emit dialog->codeList()->activated(2);
    EXPECT_EQ(dialog->pendingNumber(2)->text().toStdString(), "  90.0 ");
    EXPECT_EQ(dialog->bitsList(ValveBits::Mode)->currentText().toStdString(), "10");
    dialog->codeList()->setEditText("13 and more");
    emit dialog->codeList()->lineEdit()->returnPressed();
    EXPECT_EQ(s.pendingValues[3].bits, 13u);

    shell.scriptedHost.expect("Would you like to load the parameter changes to the controller before exiting?",
                              "load changes", Answer::No);
    dialog->close();
}

// Get Defaults applies the entry the list shows: after Read brought the
// controller's code back, that code's values, not those of the code picked before.
TEST_F(EditorWindowsTest, ValveCodeGetDefaultsAfterReadAppliesTheCodeShown)
{
    auto* dialog = openValveCode();
    emit dialog->codeList()->activated(2);  // 21 - HV25-F
    shell.scriptedHost.expect("Read successful.", "Read successful");
    dialog->dispatch(sekcmd::read);
    EXPECT_EQ(dialog->codeList()->currentText().toStdString(), "12 - PV40-S ");
    dialog->dispatch(sekcmd::defaults);
    EXPECT_EQ(s.pendingValues[3].bits, 12u);
    EXPECT_EQ(dialog->pendingNumber(2)->text().toStdString(), " 100.0 ");
    EXPECT_EQ(dialog->bitsList(ValveBits::Mode)->currentText().toStdString(), "01");
    EXPECT_EQ(s.pendingValues[1].bits & 0x0FFFu, 0x0130u);  // the application's bits stay
    expectLoadChangesQuestion();
    dialog->close();
}

// Load of a typed code that names a library entry takes that whole entry, as
// Enter would have: not its bits with the numbers of the code before.
TEST_F(EditorWindowsTest, ValveCodeLoadOfATypedLibraryCodeTakesItsWholeEntry)
{
    auto* dialog = openValveCode();
    dialog->codeList()->setEditText("21");
    shell.scriptedHost.expect("Please Note:  Only the values on this screen will be loaded.", "WARNING", Answer::Ok);
    shell.scriptedHost.expect("Load successful. Would you like to save to memory?", "save to memory?", Answer::No);
    dialog->dispatch(sekcmd::load);
    EXPECT_EQ(s.currentValues[3].bits, 21u);
    EXPECT_EQ(dialog->currentNumber(0)->text().toStdString(), "   0.0 ");
    EXPECT_EQ(dialog->currentNumber(2)->text().toStdString(), "  90.0 ");
    EXPECT_EQ(dialog->currentNumber(3)->text().toStdString(), "   0.5 ");
    EXPECT_EQ(s.currentValues[0].bits, 0x0019u);
    shell.scriptedHost.expect("Would you like to save your changes to memory before exiting?", "load changes",
                              Answer::No);
    dialog->close();
}

// Read shows the controller's values: a number being typed is dropped, also
// when its box gives the focus to Read's message, and the dialog is unchanged.
TEST_F(EditorWindowsTest, ValveCodeReadDropsTheNumberBeingTyped)
{
    auto* dialog = openValveCode();
    QLineEdit* overlap = dialog->pendingNumber(0);
    overlap->setText("5.0");
    dialog->codeList()->setEditText("13");
    shell.scriptedHost.onShow = [&](const Box&) {
        emit overlap->editingFinished();
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(dialog->codeList()->lineEdit(), &out);
    };
    shell.scriptedHost.expect("Read successful.", "Read successful");
    dialog->dispatch(sekcmd::read);
    shell.scriptedHost.onShow = {};
    EXPECT_EQ(overlap->text().toStdString(), "   2.5 ");
    EXPECT_EQ(dialog->codeList()->currentText().toStdString(), "12 - PV40-S ");
    EXPECT_EQ(s.pendingValues[4], s.currentValues[4]);
    EXPECT_EQ(s.pendingValues[3], s.currentValues[3]);
    EXPECT_FALSE(dialog->logic().flags().editedNotLoaded);
    dialog->close();  // unchanged: no question
}

// Below the screen's edit level the pending lists take no input and show the
// style's grey text, as the code list and the numbers do; a difference from
// the controller stays red.
TEST_F(EditorWindowsTest, ValveCodeListsBelowTheEditLevelLookUnavailable)
{
    shell.level = 0;
    auto* dialog = openValveCode();
    const QColor grey = QApplication::palette(dialog).color(QPalette::Disabled, QPalette::ButtonText);
    ASSERT_NE(grey, QColor(Qt::black));
    for (ValveBits field : allValveBits) {
        QComboBox* list = dialog->bitsList(field);
        EXPECT_FALSE(list->isEnabled());
        const QImage shot = list->grab().toImage();
        EXPECT_EQ(pixelsOf(shot, shot.rect(), QColor(Qt::black)), 0) << static_cast<int>(field);
    }
    s.currentValues[0].bits ^= 0x0004u;  // the controller's solenoid differs
    dialog->refreshTitle();
    const QImage solenoid = dialog->bitsList(ValveBits::Solenoid)->grab().toImage();
    EXPECT_GT(pixelsOf(solenoid, solenoid.rect(), QColor(Qt::red)), 0);
    dialog->close();
}

// Pending values that differ from the controller's are red; the current
// values are black on white, as in the parameter editor.
TEST_F(EditorWindowsTest, ValveCodeDrawsChangedValuesRedAndCurrentOnesBlackOnWhite)
{
    auto* dialog = openValveCode();
    dialog->show();
    const auto textColour = [](QWidget* box) { return box->palette().color(QPalette::Active, QPalette::Text); };
    EXPECT_EQ(textColour(dialog->pendingNumber(2)), QColor(Qt::black));
    emit dialog->codeList()->activated(2);  // 21 - HV25-F: overlap, scale and symmetry differ
    for (int k : {0, 2, 3})
        EXPECT_EQ(textColour(dialog->pendingNumber(k)), QColor(Qt::red)) << k;
    EXPECT_EQ(textColour(dialog->pendingNumber(1)), QColor(Qt::black));  // gamma 1.00 either way
    EXPECT_EQ(textColour(dialog->codeList()->lineEdit()), QColor(Qt::red));
    EXPECT_EQ(dialog->bitsList(ValveBits::Mode)->palette().color(QPalette::ButtonText), QColor(Qt::red));
    EXPECT_EQ(dialog->bitsList(ValveBits::Loop)->palette().color(QPalette::ButtonText), QColor(Qt::black));

    QLineEdit* current = dialog->currentNumber(2);
    EXPECT_EQ(current->palette().color(QPalette::Disabled, QPalette::Text), QColor(Qt::black));
    const QImage shot = current->grab().toImage();
    EXPECT_EQ(shot.pixelColor(shot.width() - 4, shot.height() / 2), QColor(Qt::white));
    expectLoadChangesQuestion();
    dialog->close();
}

// F3 takes what the dialog shows, though no box has lost its focus yet: a
// number still being typed and a code the library does not hold.
TEST_F(EditorWindowsTest, ValveCodeLoadTakesWhatTheScreenShows)
{
    shell.use(demoSek);
    shell.readValues();
    auto* dialog = new TSEKCode(shell, nullptr, &chooser);
    dialog->codeList()->setEditText("55");
    dialog->pendingNumber(0)->setText("5.0");

    shell.scriptedHost.expect("Please Note:  Only the values on this screen will be loaded.", "WARNING", Answer::Ok);
    shell.scriptedHost.expect("Load successful. Would you like to save to memory?", "save to memory?", Answer::No);
    dialog->dispatch(sekcmd::load);
    EXPECT_EQ(s.currentValues[3].bits, 55u);
    EXPECT_EQ(dialog->currentNumber(0)->text().toStdString(), "   5.0 ");
    shell.scriptedHost.expect("Would you like to save your changes to memory before exiting?", "load changes",
                              Answer::No);
    dialog->close();
}

TEST_F(EditorWindowsTest, ValveCodeDialogOnSzzAndSej)
{
    shell.use(demoSzz);
    shell.readValues();
    openValveCodeDialog(shell, nullptr);
    auto* szz = dynamic_cast<TSEKCode*>(shell.windows.at(Slot::ValveCode));
    ASSERT_NE(szz, nullptr);
    EXPECT_EQ(szz->loopLabel()->text().toStdString(), "Valve Loop");
    EXPECT_FALSE(szz->bitsList(ValveBits::Mode)->isEnabled());
    EXPECT_FALSE(szz->bitsList(ValveBits::Solenoid)->isEnabled());
    EXPECT_TRUE(szz->bitsList(ValveBits::Loop)->isEnabled());
    EXPECT_EQ(szz->currentBits(ValveBits::DriverLvdt)->text().toStdString(), "");
    szz->close();
    settle();

    DemoShell sej;
    sej.use(demoSej);
    auto* dialog = new TSEKCode(sej, nullptr, &chooser);
    EXPECT_FALSE(dialog->pendingNumber(1)->isEnabled());  // no gamma correction
    EXPECT_EQ(dialog->codeList()->count(), 2);
    delete dialog;
}

// A word editor follows the controller the program moves to without closing
// (a load that changed the station, a re-read after commissioning): its rows
// are the new setup's, however many the old one had.
TEST_F(EditorWindowsTest, WordEditorsFollowAControllerWithOtherRows)
{
    for (const auto& [from, to] : {std::pair{&demoTov, &demoSzz}, std::pair{&demoSzz, &demoHoy}}) {
        shell.use(*from);
        shell.readValues();
        auto* mask = new TMaskFrame(shell, nullptr, &chooser);
        TConwordFrame* word = ControlWordEditor::available(s) ? new TConwordFrame(shell, nullptr, &chooser) : nullptr;
        for (QWidget* frame : std::initializer_list<QWidget*>{mask, word})
            if (frame)
                frame->show();
        shell.use(*to);
        shell.readValues();
        mask->refreshTitle();
        if (word)
            word->refreshTitle();
        settle();
        if (shell.windows.at(Slot::FaultMask) == mask) {
            mask->grab();
            for (int row = 0; row < mask->logic().rowCount(); ++row) {
                const bool fault = mask->logic().row(row).kind == FaultMaskEditor::RowKind::Fault;
                EXPECT_EQ(mask->client().choiceList(row) != nullptr, fault) << to->file << " row " << row;
            }
            mask->close();
        }
        if (word && shell.windows.at(Slot::ControlWord) == word) {
            word->grab();
            for (int row = 0; row < word->logic().rowCount(); ++row)
                EXPECT_EQ(word->client().choiceList(row)->count(),
                          int(word->logic().choices(row).size())) << to->file << " row " << row;
            word->close();
        }
        settle();
    }
}

}  // namespace
}  // namespace kvx::test
