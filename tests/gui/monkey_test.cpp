// The GUI monkey: the main window offscreen on the simulated demo line, as
// `kvxh --demo` runs it, takes a few thousand random but plausible inputs:
// the menu and toolbar commands of the open windows, keys, clicks and drags
// in their areas, answers to the boxes and closes, across every screen it
// opens. A crash, a hang or a failed check prints the seed and the input that
// broke it; the same seed replays the same inputs.
//
//   KVX_MONKEY_SEED=n      replay the run of seed n (default: a new seed)
//   KVX_MONKEY_INPUTS=n    inputs to send (default 2000)
//   KVX_MONKEY_SECONDS=n   send no more inputs after n seconds (default 60):
//                          a run that starts the active list's search on a
//                          line of absent stations waits out their time-outs
//                          between inputs, slow but no hang
//   KVX_MONKEY_VERBOSE=1   print every input as it is sent
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPrintDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "access/access_rules.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "services/configuration.h"
#include "setup/session.h"
#include "shell/main_window.h"
#include "shell/start_up.h"
#include "sim/demo_bus.h"
#include "sim/sim_serial_device.h"
#include "support/temp_dir.h"
#include "ui/command_frame.h"
#include "ui/qt_host.h"

namespace kvx::test {
namespace {

std::uint64_t environmentNumber(const char* name, std::uint64_t otherwise)
{
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : otherwise;
}

// What a crash handler prints: kept ready before every input, since a signal
// handler may only write what is already there.
char crashText[1024];

void sayWhereItBroke()
{
    const ssize_t written = ::write(STDERR_FILENO, crashText, std::strlen(crashText));
    static_cast<void>(written);
}

void onFatalSignal(int signal)
{
    sayWhereItBroke();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace
}  // namespace kvx::test

// The address sanitizer ends the program without a signal; it calls this first when linked in.
extern "C" void __asan_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace kvx::test {
namespace {

// Commands that would reach outside the test: a browser, a calculator, a
// converter program, a printer. The main window's Exit would end the run.
bool leavesTheTest(const QString& text, bool mainWindow)
{
    const QString plain = plainText(text);
    for (const char* word : {"Contents", "Using", "Help", "Calc", "SET File", "Print"})
        if (plain.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return mainWindow && plain.compare(QLatin1String("Exit"), Qt::CaseInsensitive) == 0;
}

// A Help button opens the manual in the browser, outside the test.
bool opensTheManual(const QWidget* widget)
{
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    return button && plainText(button->text()).contains(QLatin1String("Help"), Qt::CaseInsensitive);
}

// A click there would start one of those: a menu bar's command (the
// parameter editor's Calc is one) or a toolbar button's, or a Help button.
bool clickLeavesTheTest(QWidget& window, QPoint at, bool mainWindow)
{
    QWidget* child = window.childAt(at);
    if (opensTheManual(child))
        return true;
    const QAction* action = nullptr;
    if (auto* bar = qobject_cast<QMenuBar*>(child))
        action = bar->actionAt(bar->mapFrom(&window, at));
    else if (auto* button = qobject_cast<QToolButton*>(child))
        action = button->defaultAction();
    return action && !action->menu() && leavesTheTest(action->text(), mainWindow);
}

// A dialog of the platform's kind, taken down at once: files, printers,
// colours and fonts are not this program's screens.
bool platformDialog(QWidget* widget)
{
    return qobject_cast<QFileDialog*>(widget) || qobject_cast<QPrintDialog*>(widget) ||
           qobject_cast<QColorDialog*>(widget) || qobject_cast<QFontDialog*>(widget) ||
           qobject_cast<QProgressDialog*>(widget);
}

std::string describe(QWidget* widget)
{
    if (!widget)
        return "(none)";
    std::string text = widget->metaObject()->className();
    if (!widget->windowTitle().isEmpty())
        text += " '" + widget->windowTitle().toStdString() + "'";
    return text;
}

class Monkey {
public:
    Monkey(QWidget& main, std::uint64_t seed, std::uint64_t inputs, std::chrono::seconds budget, bool verbose)
        : main_(main), random_(seed), seed_(seed), inputs_(inputs), verbose_(verbose),
          deadline_(std::chrono::steady_clock::now() + budget)
    {
    }

    // Sends the inputs; returns once the last one was sent and every box closed.
    void run()
    {
        QEventLoop loop;
        QTimer closer;
        closer.setInterval(5);
        QObject::connect(&closer, &QTimer::timeout, [&loop] {
            if (takeDownABox())
                return;
            loop.quit();  // a loop inside this one goes on until its box is taken down
        });
        finished_ = [&closer] { closer.start(); };
        QTimer::singleShot(0, [this] { next(); });
        loop.exec();
    }

    // Takes down a popup or a modal box or dialog; false when none is up.
    static bool takeDownABox()
    {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            return true;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return false;
        if (auto* box = qobject_cast<QMessageBox*>(modal); box && !box->buttons().isEmpty())
            (box->escapeButton() ? box->escapeButton() : box->buttons().front())->click();
        else if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        return true;
    }

    std::uint64_t sent() const { return sent_; }
    // The inputs ended at the time budget, before their number.
    bool outOfTime() const { return outOfTime_; }
    const std::set<std::string>& screensSeen() const { return screens_; }
    // The last inputs, for a failure's message.
    std::string lastInputs(std::size_t count = 20) const
    {
        std::string text;
        for (std::size_t i = log_.size() > count ? log_.size() - count : 0; i < log_.size(); ++i)
            text += log_[i] + "\n";
        return text;
    }
    std::atomic<std::uint64_t> progress{0};

private:
    // Each input posts the next before it runs, so that one that opens a
    // modal dialog goes on inside the dialog's own event loop. The inputs
    // come a few milliseconds apart, as a quick hand's do: the main timer
    // ticks in between.
    void next()
    {
        if (stopping_)
            return;
        outOfTime_ = sent_ < inputs_ && std::chrono::steady_clock::now() >= deadline_;
        if (sent_ >= inputs_ || outOfTime_) {
            stopping_ = true;
            finished_();
            return;
        }
        QTimer::singleShot(pause, Qt::PreciseTimer, [this] { next(); });
        ++sent_;
        ++progress;
        noteScreens();
        send();
    }

    void note(const std::string& input)
    {
        log_.push_back("#" + std::to_string(sent_) + " " + input);
        std::snprintf(crashText, sizeof crashText, "\nGUI monkey: seed %llu broke at input %s\n",
                      static_cast<unsigned long long>(seed_), log_.back().c_str());
        if (verbose_)
            std::fprintf(stderr, "%s\n", log_.back().c_str());
    }

    int below(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
    bool chance(int percent) { return below(100) < percent; }

    std::vector<QWidget*> windows() const
    {
        std::vector<QWidget*> shown;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && (widget->isWindow() && !qobject_cast<QMenu*>(widget)) &&
                widget->windowType() != Qt::ToolTip && widget->windowType() != Qt::Popup)
                shown.push_back(widget);
        return shown;
    }

    void noteScreens()
    {
        for (QWidget* widget : windows())
            screens_.insert(std::string(widget->metaObject()->className()) + " " +
                            widget->windowTitle().section(QLatin1Char(' '), 0, 0).toStdString());
    }

    void send()
    {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            note("close popup " + describe(popup));
            popup->close();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (modal)
            return sendToModal(*modal);
        const std::vector<QWidget*> shown = windows();
        if (shown.empty())
            return note("nothing shown");
        QWidget* window = shown[static_cast<std::size_t>(below(static_cast<int>(shown.size())))];
        const int kind = below(100);
        if (kind < 35)
            triggerCommand(*window);
        else if (kind < 65)
            pressKey(*window);
        else if (kind < 92)
            clickIn(*window);
        else
            closeWindow(shown);
    }

    void sendToModal(QWidget& modal)
    {
        int depth = 0;
        for (QWidget* widget : windows())
            depth += widget->isModal() ? 1 : 0;
        if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
            const auto buttons = box->buttons();
            if (!buttons.isEmpty()) {
                QAbstractButton* button = buttons[below(static_cast<int>(buttons.size()))];
                note("answer " + describe(box) + " '" + box->text().left(60).toStdString() + "' with " +
                     plainText(button->text()).toStdString());
                button->click();
                return;
            }
        }
        auto* dialog = qobject_cast<QDialog*>(&modal);
        if (dialog && (platformDialog(dialog) || depth > 2 || chance(20))) {
            note("dismiss " + describe(dialog));
            dialog->reject();
            return;
        }
        const int kind = below(100);
        if (kind < 15)
            triggerCommand(modal);
        else if (kind < 60)
            pressKey(modal);
        else
            clickIn(modal);
    }

    void triggerCommand(QWidget& window)
    {
        std::vector<QAction*> actions;
        for (QAction* action : window.findChildren<QAction*>())
            if (action->isEnabled() && !action->isSeparator() && !action->menu() && !action->text().isEmpty() &&
                !leavesTheTest(action->text(), &window == &main_))
                actions.push_back(action);
        if (actions.empty())
            return pressKey(window);
        QAction* action = actions[static_cast<std::size_t>(below(static_cast<int>(actions.size())))];
        note("command " + plainText(action->text()).toStdString() + " of " + describe(&window));
        action->trigger();
    }

    void pressKey(QWidget& window)
    {
        static const std::vector<std::pair<int, const char*>> keys = {
            {Qt::Key_Left, ""},      {Qt::Key_Right, ""},    {Qt::Key_Up, ""},      {Qt::Key_Down, ""},
            {Qt::Key_PageUp, ""},    {Qt::Key_PageDown, ""}, {Qt::Key_Home, ""},    {Qt::Key_End, ""},
            {Qt::Key_Return, "\r"},  {Qt::Key_Escape, ""},   {Qt::Key_Tab, "\t"},   {Qt::Key_Backtab, ""},
            {Qt::Key_Space, " "},    {Qt::Key_Backspace, ""}, {Qt::Key_Delete, ""}, {Qt::Key_F2, ""},
            {Qt::Key_F3, ""},        {Qt::Key_F5, ""},       {Qt::Key_F7, ""},      {Qt::Key_0, "0"},
            {Qt::Key_1, "1"},        {Qt::Key_2, "2"},       {Qt::Key_5, "5"},      {Qt::Key_9, "9"},
            {Qt::Key_A, "A"},        {Qt::Key_B, "B"},       {Qt::Key_F, "F"},      {Qt::Key_Period, "."},
            {Qt::Key_Minus, "-"},    {Qt::Key_X, "x"},
        };
        const auto& [key, text] = keys[static_cast<std::size_t>(below(static_cast<int>(keys.size())))];
        QWidget* focus = QApplication::focusWidget();
        QWidget* target = focus && focus->window() == &window && !opensTheManual(focus) ? focus : &window;
        note("key " + QKeySequence(key).toString().toStdString() + " to " + describe(target) + " in " +
             describe(&window));
        const QPointer<QWidget> alive(target);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString::fromLatin1(text));
        QApplication::sendEvent(target, &press);
        if (alive) {
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString::fromLatin1(text));
            QApplication::sendEvent(alive, &release);
        }
    }

    QPoint somewhereIn(const QWidget& window)
    {
        return {below(std::max(1, window.width())), below(std::max(1, window.height()))};
    }

    void mouse(QWidget& window, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QWidget* child = window.childAt(at);
        QWidget* target = child ? child : &window;
        const QPointF local = target->mapFrom(&window, at);
        QMouseEvent event(type, local, window.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    void clickIn(QWidget& window)
    {
        const QPoint at = somewhereIn(window);
        if (clickLeavesTheTest(window, at, &window == &main_))
            return pressKey(window);
        const Qt::MouseButton button = chance(85) ? Qt::LeftButton : Qt::RightButton;
        const int kind = below(100);
        const QPointer<QWidget> alive(&window);
        if (kind < 15) {
            const QPoint to = somewhereIn(window);
            note("drag from " + std::to_string(at.x()) + "," + std::to_string(at.y()) + " to " +
                 std::to_string(to.x()) + "," + std::to_string(to.y()) + " in " + describe(&window));
            mouse(window, QEvent::MouseButtonPress, at, button, button);
            for (int step = 1; step <= 4 && alive; ++step)
                mouse(window, QEvent::MouseMove, at + (to - at) * step / 4, Qt::NoButton, button);
            if (alive)
                mouse(window, QEvent::MouseButtonRelease, to, button, Qt::NoButton);
            return;
        }
        const bool twice = kind < 30;
        note(std::string(twice ? "double-click" : "click") + (button == Qt::RightButton ? " (right)" : "") + " at " +
             std::to_string(at.x()) + "," + std::to_string(at.y()) + " on " + describe(window.childAt(at)) + " in " +
             describe(&window));
        mouse(window, QEvent::MouseButtonPress, at, button, button);
        if (alive)
            mouse(window, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
        if (twice && alive)
            mouse(window, QEvent::MouseButtonDblClick, at, button, button);
        if (twice && alive)
            mouse(window, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }

    void closeWindow(const std::vector<QWidget*>& shown)
    {
        std::vector<QWidget*> closable;
        for (QWidget* widget : shown)
            if (widget != &main_)
                closable.push_back(widget);
        if (closable.empty())
            return triggerCommand(main_);
        QWidget* window = closable[static_cast<std::size_t>(below(static_cast<int>(closable.size())))];
        note("close " + describe(window));
        window->close();
    }

    static constexpr std::chrono::milliseconds pause{3};

    QWidget& main_;
    std::mt19937_64 random_;
    std::uint64_t seed_;
    std::uint64_t inputs_;
    bool verbose_;
    std::chrono::steady_clock::time_point deadline_;
    bool outOfTime_ = false;
    std::uint64_t sent_ = 0;
    bool stopping_ = false;
    std::function<void()> finished_;
    std::vector<std::string> log_;
    std::set<std::string> screens_;
};

// While it lives, every box and popup is taken down as it comes up: the
// closing questions of the screens after the run.
class BoxCloser {
public:
    BoxCloser()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [] { Monkey::takeDownABox(); });
        timer_.start();
    }

private:
    QTimer timer_;
};

// Ends a run whose inputs stopped coming (a hang), saying where.
class Watchdog {
public:
    explicit Watchdog(const std::atomic<std::uint64_t>& progress) : thread_([this, &progress] {
        std::uint64_t seen = progress;
        auto lastMove = std::chrono::steady_clock::now();
        while (!done_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (progress != seen) {
                seen = progress;
                lastMove = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - lastMove > std::chrono::seconds(30)) {
                sayWhereItBroke();
                std::fputs("GUI monkey: no input went through for 30 seconds (a hang)\n", stderr);
                std::abort();
            }
        }
    })
    {
    }
    ~Watchdog()
    {
        done_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

TEST(GuiMonkeyTest, RandomInputsAcrossTheScreensBreakNothing)
{
    const std::uint64_t seed = environmentNumber("KVX_MONKEY_SEED", std::random_device{}());
    const std::uint64_t inputs = environmentNumber("KVX_MONKEY_INPUTS", 2000);
    std::fprintf(stderr, "GUI monkey: seed %llu, %llu inputs (replay: KVX_MONKEY_SEED=%llu)\n",
                 static_cast<unsigned long long>(seed), static_cast<unsigned long long>(inputs),
                 static_cast<unsigned long long>(seed));
    std::snprintf(crashText, sizeof crashText, "\nGUI monkey: seed %llu broke before its first input\n",
                  static_cast<unsigned long long>(seed));
    for (const int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
        ::signal(signal, onFatalSignal);
    if (__asan_set_death_callback)
        __asan_set_death_callback(sayWhereItBroke);

    // The demo working directory, every port on the simulated line so that no
    // input reaches a real device.
    TempDir dir;
    std::string error;
    ASSERT_TRUE(prepareDemoDirectory(dir.path(), KVX_DEMO_DIR, error)) << error;
    std::string ports = "J;2044;B;SEK;B;205\nS;1;19200;250;0\n";
    for (char port = '1'; port <= '8'; ++port)
        ports += std::string("P;") + port + ";sim;none\n";
    dir.write("PELORIN.INI", ports);

    sim::SimBus bus;
    sim::populateDemoBus(bus);
    bus.recording = false;
    HostSettings settings;
    settings.workingDirectory = dir.path();
    ControllerSession session;
    QtHost host;
    SerialPort port(settings.serial, sim::simOrHostFactory(bus));
    Link link(port, settings.serial, session.identity, host);
    {
        TMainwin window(settings, session, port, link, host);
        host.setOwner(&window);
        window.show();
        // Started inside the run, so that a box the start shows is answered
        // like any other. Most runs begin at the highest access level, so that
        // the screens behind the passwords are reached too; one in four at 0,
        // as the program starts.
        const int level = seed % 4 == 0 ? security::lowestLevel : security::highestLevel;
        std::fprintf(stderr, "GUI monkey: access level %d\n", level);
        QTimer::singleShot(0, &window, [&window, level] {
            window.start();
            window.setAccessLevel(level);
        });
        const std::chrono::seconds budget(environmentNumber("KVX_MONKEY_SECONDS", 60));
        Monkey monkey(window, seed, inputs, budget, environmentNumber("KVX_MONKEY_VERBOSE", 0) != 0);
        {
            const Watchdog watchdog(monkey.progress);
            monkey.run();
        }
        if (monkey.outOfTime())
            std::fprintf(stderr, "GUI monkey: the time was up after %llu inputs\n",
                         static_cast<unsigned long long>(monkey.sent()));
        else
            EXPECT_EQ(monkey.sent(), inputs) << "seed " << seed << "\n" << monkey.lastInputs();
        std::string seen;
        for (const std::string& screen : monkey.screensSeen())
            seen += " " + screen;
        std::fprintf(stderr, "GUI monkey: screens seen:%s\n", seen.c_str());
        EXPECT_GE(monkey.screensSeen().size(), 3u) << "the monkey stayed on the main window; seed " << seed;

        // Everything closes without a fault.
        std::snprintf(crashText, sizeof crashText, "\nGUI monkey: seed %llu broke while closing the screens after its "
                      "inputs\n", static_cast<unsigned long long>(seed));
        const BoxCloser answering;
        // A close may take other windows with it (a screen's plots), or run
        // a box whose loop deletes them: each is looked at only while it lives.
        std::vector<QPointer<QWidget>> open;
        for (QWidget* widget : QApplication::topLevelWidgets())
            open.emplace_back(widget);
        for (const QPointer<QWidget>& widget : open)
            if (widget && widget != &window && widget->isVisible())
                widget->close();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::snprintf(crashText, sizeof crashText, "\nGUI monkey: seed %llu broke while closing the main window\n",
                      static_cast<unsigned long long>(seed));
        window.close();
        QApplication::processEvents();
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (HasFailure())
        std::fprintf(stderr, "GUI monkey: replay with KVX_MONKEY_SEED=%llu\n", static_cast<unsigned long long>(seed));
}

}  // namespace
}  // namespace kvx::test
