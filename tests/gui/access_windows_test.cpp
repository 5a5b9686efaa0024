// The Password dialog and the Screen Security window offscreen: the entry is
// taken when the dialog ends, Save Changes and a password change rewrite the
// setup file, and closing with changes asks first.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

#include "access/password_dialog.h"
#include "access/security_window.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "services/window_registry.h"
#include "setup/password_hash.h"
#include "setup/session.h"
#include "support/scripted_host.h"
#include "support/sim_shell.h"
#include "support/temp_dir.h"

namespace kvx::test {
namespace {

// Only what the access windows ask of the main window.
TEST(PasswordDialog, TakesTheEntryOnceWhenItEnds)
{
    TPassword dialog;
    EXPECT_EQ(dialog.windowTitle(), "User Password");
    EXPECT_EQ(dialog.entryField()->echoMode(), QLineEdit::Password);
    dialog.entryField()->setText("Secret");
    // The dialog ends by rejection here, not by an OK, so the next checks show that the typed text
    // counts as entered whichever way it closes.
    dialog.reject();  // Esc or the close box
    EXPECT_TRUE(dialog.entered());
    EXPECT_EQ(dialog.takeEntry(), "Secret");
    // Taking the entry also empties the field, so the password does not stay behind in the widget.
    EXPECT_TRUE(dialog.entryField()->text().isEmpty());
}

// Each test starts with the window already open on a TOV setup file in a temporary directory. The
// session levels and the file are set by hand and must agree, since the tests compare both after a
// save.
class SecurityWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell.level = 2;
        shell.offlineFlag = true;
        shell.hostSettings.workingDirectory = dir.path();
        ControllerSession& s = shell.controllerSession;
        s.identity.typeCode = 1;  // TOV, no table: 8 rows
        s.identity.typeLetter = 'A';
        s.identity.esNumber = 1021;
        s.identity.firmwareVersion = 123;
        s.screenLevels[6] = {2, 2};
        // The name joins the identity set above: TOV, letter A, number 1021 and version 123. The
        // S;S;6;2;2; line holds the same two levels as screenLevels[6].
        dir.write("TOVA1021v123.ini", "J;1021;x\nS;S;6;2;2;\nP;-1;8000;1\n");
        window = new TSecurityFrame(shell, nullptr);
    }
    void TearDown() override
    {
        // Tests that closed the window themselves leave the slot free, and then the pointer must
        // not be used. QWidget::close still delivers the close event, so the frame's own closing
        // code runs.
        if (shell.windows.isOpen(Slot::Security))
            window->QWidget::close();
        // Checked after the close, so that a message raised by closing counts too.
        shell.scriptedHost.verifyAllShown();
    }

    // Declared before the shell, so the directory is destroyed after the shell that works in it.
    TempDir dir;
    SimShell shell;
    TSecurityFrame* window = nullptr;
};

TEST_F(SecurityWindowTest, SaveChangesRewritesTheSetupAndRebuildsTheMenu)
{
    ASSERT_EQ(window->screens().size(), 8u);
    EXPECT_TRUE(shell.windows.isOpen(Slot::Security));
    EXPECT_TRUE(window->windowTitle().startsWith("Security For TOV"));
    // Rows follow the order of screens(), not the screen numbers, so the row of screen 6 has to be
    // looked up.
    const auto row = static_cast<std::size_t>(std::find(window->screens().begin(), window->screens().end(), 6)
                                              - window->screens().begin());
    // The box index is the level itself: 2 from screenLevels[6].
    EXPECT_EQ(window->openLevelBox(row)->currentIndex(), 2);
    window->openLevelBox(row)->setCurrentIndex(1);
    EXPECT_TRUE(window->modified());
    window->dispatch(cmdSecuritySave);
    EXPECT_FALSE(window->modified());
    EXPECT_EQ(shell.menuRebuilds, 1);
    EXPECT_EQ(shell.controllerSession.screenLevels[6].openLevel, 1);
    // The line breaks at both ends make this match a whole line: the open level went from 2 to 1
    // and the edit level stayed 2.
    EXPECT_NE(dir.read("TOVA1021v123.ini").find("\nS;S;6;1;2;\n"), std::string::npos);
}

// Screen 1 is never listed; its own line keeps it at level 2 in memory as in the file.
TEST_F(SecurityWindowTest, SaveChangesKeepsScreenOnesOwnLevel)
{
    // The fixture's window has to go before the session and file change, because a new one takes
    // its slot. Nothing was modified, so no question is expected.
    window->QWidget::close();
    ControllerSession& s = shell.controllerSession;
    dir.write("TOVA1021v123.ini", "J;1021;x\nS;S;0;0;0;\nS;S;1;2;0;\nP;-1;8000;1\n");
    s.screenLevels[1] = {2, 0};
    window = new TSecurityFrame(shell, nullptr);
    window->dispatch(cmdSecuritySave);
    EXPECT_EQ(s.screenLevels[1].openLevel, 2);
    EXPECT_NE(dir.read("TOVA1021v123.ini").find("\nS;S;1;2;0;\n"), std::string::npos);
}

// The headings stay on the toolbar above their columns, and the edit column is
// not cut, at the usual screen font and at a large one.
TEST_F(SecurityWindowTest, HeadingsAndTheEditColumnFit)
{
    for (const int size : {9, 16}) {
        SCOPED_TRACE(size);
        window->QWidget::close();
        shell.hostSettings.screenFont.size = size;
        window = new TSecurityFrame(shell, nullptr);
        window->show();
        for (QLabel* heading : {window->readOnlyHeading(), window->readWriteHeading()}) {
            // A toolbar that is too narrow hides what does not fit, which this would show as a
            // hidden heading.
            EXPECT_TRUE(heading->isVisibleTo(window)) << heading->text().toStdString();
            EXPECT_LE(heading->mapTo(window, QPoint(heading->width(), 0)).x(), window->width());
        }
        // Heading and box have different parents, so both left edges are mapped to the window
        // before comparing; two pixels of difference are allowed.
        EXPECT_NEAR(window->readOnlyHeading()->mapTo(window, QPoint(0, 0)).x(),
                    window->openLevelBox(0)->mapTo(window, QPoint(0, 0)).x(), 2);
        EXPECT_NEAR(window->readWriteHeading()->mapTo(window, QPoint(0, 0)).x(),
                    window->editLevelBox(0)->mapTo(window, QPoint(0, 0)).x(), 2);
        auto* scroll = qobject_cast<QScrollArea*>(window->centralWidget());
        ASSERT_NE(scroll, nullptr);
        // A maximum of 0 means the rows need no sideways scrolling.
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
        QComboBox* edit = window->editLevelBox(0);
        EXPECT_LE(edit->mapTo(scroll->viewport(), QPoint(edit->width(), 0)).x(), scroll->viewport()->width());
    }
}

TEST_F(SecurityWindowTest, ClosingWithChangesAsksFirst)
{
    window->editLevelBox(0)->setCurrentIndex(1);
    // The question comes up inside close(), so its answer must be queued first. With No, the file
    // keeps its exact text.
    shell.scriptedHost.expect("Would you like to save your security changes before exiting?", "load changes", Answer::No);
    window->QWidget::close();
    EXPECT_FALSE(shell.windows.isOpen(Slot::Security));
    EXPECT_EQ(dir.read("TOVA1021v123.ini"), "J;1021;x\nS;S;6;2;2;\nP;-1;8000;1\n");
}

TEST_F(SecurityWindowTest, OpeningTwiceBeeps)
{
    // SetUp's window already holds the slot, so this call is the second opening.
    openSecurityWindow(shell, nullptr);
    EXPECT_EQ(shell.scriptedHost.beeps, 1);
}

TEST_F(SecurityWindowTest, PasswordChangeChecksThenStoresTheHash)
{
    // The callback stands for saving the setup file, and its result decides which message follows.
    TPasswordChange dialog(shell.controllerSession, shell.scriptedHost, [] { return true; });
    dialog.newPasswordEdit(1)->setText("NewPass");
    // Only the case differs, and that is enough for a mismatch.
    dialog.confirmationEdit(1)->setText("newpass");
    shell.scriptedHost.expect("Your new Level 1 password and confirmation password do not match.  The password has not "
                       "been changed.",
                       "Invaid Password");
    dialog.changePassword(1);
    // Levels count from 1 but the array from 0, so level 1 is element 0; a refused change leaves
    // it empty.
    EXPECT_TRUE(shell.controllerSession.levelPasswords[0].empty());

    dialog.confirmationEdit(1)->setText("NewPass");
    shell.scriptedHost.expect("Your new Level 1 password has been accepted.", "New Level 1 Password");
    dialog.changePassword(1);
    // The stored hash ignores case, unlike the confirmation: NewPass was set and newpass matches.
    EXPECT_TRUE(passwordMatches("newpass", shell.controllerSession.levelPasswords[0]));
}

TEST_F(SecurityWindowTest, FailedSaveOfAPasswordIsReported)
{
    // The two entries agree, so the only thing that can go wrong is the save, which reports
    // failure.
    TPasswordChange dialog(shell.controllerSession, shell.scriptedHost, [] { return false; });
    dialog.newPasswordEdit(2)->setText("abc");
    dialog.confirmationEdit(2)->setText("abc");
    shell.scriptedHost.expect(setupNotSavedText, "New Level 2 Password");
    dialog.changePassword(2);
}

}  // namespace
}  // namespace kvx::test
