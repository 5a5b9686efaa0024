// The parameter editor window offscreen over the SEK setup: it enters its
// slot, draws its rows, shows the current row's limits, moves on keys, and
// saves and opens controller files through a scripted file chooser.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <deque>
#include <filesystem>

#include "editors/controller_file_dialogs.h"
#include "editors/param_editor_window.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "services/window_registry.h"
#include "setup/session.h"
#include "setup/setup_reader.h"
#include "sim/demo_bus.h"
#include "sim/sim_bus.h"
#include "sim/sim_serial_device.h"
#include "support/scripted_chooser.h"
#include "support/scripted_host.h"
#include "support/sim_shell.h"
#include "support/temp_dir.h"

namespace kvx::test {
namespace {

class FakeShell final : public SimShell {
public:
    FakeShell() { level = 1; }
};

class ParamEditorWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::populateDemoBus(shell.bus);
        shell.hostSettings.serial.ports[0].devicePath = "sim";
        shell.hostSettings.serial.replyTimeoutMs = 5;
        ASSERT_TRUE(shell.serialPort.openPort(19200, '1'));
        ASSERT_TRUE(readSetupFile(session, (2 << 8) | 'B', std::filesystem::path(KVX_DEMO_DIR) / "SEKB2044v205.ini",
                                  SetupForm::Plain, shell.scriptedHost));
        session.identity = {'B', 'B', 2, 2044, 205, true};
    }
    void TearDown() override { shell.scriptedHost.verifyAllShown(); }

    FakeShell shell;
    ControllerSession& session = shell.controllerSession;
    ScriptedChooser chooser;
    TempDir dir;
};

TEST_F(ParamEditorWindowTest, OpensDrawsAndShowsTheCurrentRowsLimits)
{
    auto* frame = new TParamFrame(shell, nullptr, 1, &chooser);
    EXPECT_EQ(shell.windows.at(Slot::Parameter1), frame);
    frame->show();
    frame->grab();
    EXPECT_GT(frame->client().paints(), 0);
    ParamEditor& logic = frame->logic();
    EXPECT_EQ(frame->statusText().toStdString(), logic.statusText(logic.currentRow()));
    EXPECT_EQ(frame->windowTitle().toStdString(), logic.caption());

    QLineEdit* edit = frame->client().editBox();
    const int before = logic.currentRow();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(edit, &down);
    EXPECT_NE(logic.currentRow(), before);
    EXPECT_EQ(frame->statusText().toStdString(), logic.statusText(logic.currentRow()));
    EXPECT_EQ(edit->text().toStdString(), logic.editText());

    // Offline the read button is greyed and the command does nothing.
    session.identity.online = false;
    frame->refreshTitle();
    ASSERT_NE(frame->toolButton(paramcmd::read), nullptr);
    EXPECT_FALSE(frame->toolButton(paramcmd::read)->isEnabled());
    frame->dispatch(paramcmd::read);  // no "NOT ONLINE" box: a greyed command is silent

    frame->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(shell.windows.isOpen(Slot::Parameter1));
}

TEST_F(ParamEditorWindowTest, SavesAsAndOpensControllerFilesThroughTheChooser)
{
    session.identity.online = false;
    auto* frame = new TParamFrame(shell, nullptr, 1, &chooser);
    const int gain = 10;  // "Proportional Gain"
    ASSERT_EQ(session.params[gain].name, std::string_view("Proportional Gain"));
    session.pendingValues[gain] = ValueCell::fromFloat(12.5f);

    const std::string base = (dir.path() / "first").string();
    chooser.answers.push_back(base);
    frame->dispatch(paramcmd::saveAs);
    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_EQ(chooser.asked[0].title, "Save KVX File");
    EXPECT_EQ(chooser.asked[0].filter, "SEK Files|*.SEK|");
    EXPECT_EQ(chooser.asked[0].initial.substr(0, 1), "B");
    EXPECT_TRUE(std::filesystem::exists(base + ".SEK"));
    EXPECT_TRUE(session.fileNameKnown);
    EXPECT_NE(frame->windowTitle().toStdString().find("first.SEK"), std::string::npos);

    session.pendingValues[gain] = ValueCell::fromFloat(1.0f);
    chooser.answers.push_back(base + ".SEK");
    frame->dispatch(paramcmd::open);
    ASSERT_EQ(chooser.asked.size(), 2u);
    EXPECT_EQ(chooser.asked[1].title, "Call KVX File");
    EXPECT_EQ(chooser.asked[1].initial, base + ".SEK");
    EXPECT_FLOAT_EQ(session.pendingValues[gain].asFloat(), 12.5f);
    EXPECT_TRUE(frame->logic().editedNotLoaded());
    EXPECT_TRUE(session.pollingEnabled);

    // Delete asks before it deletes, and deletes only the chosen file.
    const auto other = dir.write("other.SEK", "x");
    chooser.answers.push_back(base + ".SEK");
    shell.scriptedHost.expect("Are You Sure?", "DELETE " + base + ".SEK", Answer::Cancel);
    frame->dispatch(paramcmd::remove);
    EXPECT_TRUE(std::filesystem::exists(base + ".SEK"));
    chooser.answers.push_back(base + ".SEK");
    shell.scriptedHost.expect("Are You Sure?", "DELETE " + base + ".SEK", Answer::Ok);
    frame->dispatch(paramcmd::remove);
    EXPECT_FALSE(std::filesystem::exists(base + ".SEK"));
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_EQ(chooser.asked.back().title, "Delete KVX File");

    // Save to a place that cannot be written says so and keeps the modified flag.
    session.fileName = (dir.path() / "missing" / "x.SEK").string();
    session.fileModified = true;
    shell.scriptedHost.expect("Cannot write file " + session.fileName + ": No such file or directory", "WriteFile");
    frame->dispatch(paramcmd::save);
    EXPECT_TRUE(session.fileModified);
    delete frame;
}

// A name typed without a dot is saved as name.SEK, which the dialog did not
// ask about: an existing one is replaced only when the user says Yes.
TEST_F(ParamEditorWindowTest, SaveAsAsksBeforeReplacingTheFileWithTheAddedExtension)
{
    session.identity.online = false;
    auto* frame = new TParamFrame(shell, nullptr, 1, &chooser);
    const std::string base = (dir.path() / "pump").string();
    const std::string question = base + ".SEK already exists.\nDo you want to replace it?";
    dir.write("pump.SEK", "keep me\n");

    chooser.answers.push_back(base);
    shell.scriptedHost.expect(question, "Save KVX File", Answer::No);
    frame->dispatch(paramcmd::saveAs);
    EXPECT_EQ(dir.read("pump.SEK"), "keep me\n");
    EXPECT_FALSE(session.fileNameKnown);

    chooser.answers.push_back(base);
    shell.scriptedHost.expect(question, "Save KVX File", Answer::Yes);
    frame->dispatch(paramcmd::saveAs);
    EXPECT_EQ(dir.read("pump.SEK").substr(0, 9), "2044 B 1\n");
    EXPECT_TRUE(session.fileNameKnown);

    // A name typed with its extension was the dialog's own question.
    chooser.answers.push_back(base + ".SEK");
    frame->dispatch(paramcmd::saveAs);
    shell.scriptedHost.verifyAllShown();
    delete frame;
}

TEST_F(ParamEditorWindowTest, OpensOncePerSetAndNotForAnEmptySet)
{
    openParameterEditor(shell, nullptr, 1);
    Screen* first = shell.windows.at(Slot::Parameter1);
    ASSERT_NE(first, nullptr);
    openParameterEditor(shell, nullptr, 1);
    EXPECT_EQ(shell.windows.at(Slot::Parameter1), first);
    openParameterEditor(shell, nullptr, 2);
    EXPECT_TRUE(shell.windows.isOpen(Slot::Parameter2));
    shell.windows.at(Slot::Parameter2)->close();
    session.secondSetCount = 0;
    openParameterEditor(shell, nullptr, 2);
    EXPECT_FALSE(shell.windows.isOpen(Slot::Parameter2));
    first->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shell.windows.empty());
}

}  // namespace
}  // namespace kvx::test
