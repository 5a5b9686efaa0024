// kvxsim with a fault on its command line, and kvxtool reporting it over the
// pseudo-terminal, as a user rehearsing a bad line would see it.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/kvxtool_cli.h"

// Rehearses line faults with two real parts: kvxsim as a child process, and kvxtool's runKvxtool
// called inside the test. KvxsimProcess starts the simulator with its fault options and reads the
// pseudo-terminal path from its output; the tests pass that path on as --port and compare status,
// output and error text. Every case or block starts a simulator of its own, so neither a fault nor
// changed controller memory reaches the next one. Working files carry the process id in their
// names, which keeps parallel runs apart, and are removed at the end of the test.
extern char** environ;

namespace kvx::test {
namespace {

// kvxsim started with its arguments; the device path is its first line. The
// process is ended by its id when the object goes.
class KvxsimProcess {
public:
    // Waits until the child has printed its first line or closed its output. A failure does not
    // throw but leaves path_ empty, which is why the tests assert on path() before they use the
    // object.
    explicit KvxsimProcess(const std::vector<std::string>& args)
    {
        int pipeFds[2];
        // With no pipe there is no child: pid_ stays -1 and output_ null, and the destructor then
        // has nothing to do.
        if (::pipe(pipeFds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // These actions run in the child, in the order added: its standard output becomes the
        // pipe's write end, and the read end, which only the parent uses, is closed.
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        // The program path comes first as argv[0]. The list must be complete before pointers into
        // its strings are taken, because growing the vector could move them.
        std::vector<std::string> argv = {KVXSIM_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> pointers;
        for (auto& arg : argv)
            pointers.push_back(arg.data());
        // posix_spawn finds the end of the argument list by this null pointer.
        pointers.push_back(nullptr);
        // On failure the content of pid_ is not specified, so it is set back to -1 for the checks
        // that follow.
        if (posix_spawn(&pid_, KVXSIM_PATH, &actions, nullptr, pointers.data(), environ) != 0)
            pid_ = -1;
        // The parent's copy of the write end must be closed before the read below. While it is
        // open, a child that ends without printing would leave fgets waiting for ever, as the pipe
        // would never reach its end.
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        output_ = ::fdopen(pipeFds[0], "r");
        // The line end is cut off: for "/dev/pts/5\n" the last other character is at index 9, so
        // ten characters are kept. If there are only line ends, npos + 1 wraps to 0 and the path
        // is empty.
        char line[256] = {};
        if (pid_ > 0 && output_ && std::fgets(line, sizeof line, output_))
            path_ = std::string(line).substr(0, std::string(line).find_last_not_of("\r\n") + 1);
    }
    // The check on pid_ matters: kill with -1 would signal every process the user may signal.
    // waitpid then reaps the child, so that none is left as a zombie.
    ~KvxsimProcess()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (output_)
            std::fclose(output_);
    }
    // A copy would end the same process and close the same stream a second time.
    KvxsimProcess(const KvxsimProcess&) = delete;
    KvxsimProcess& operator=(const KvxsimProcess&) = delete;

    const std::string& path() const { return path_; }

private:
    pid_t pid_ = -1;
    FILE* output_ = nullptr;
    std::string path_;
};

TEST(KvxsimFaultsTest, KvxtoolReportsEachFaultInTheErrorBoxWords)
{
    struct Case {
        std::vector<std::string> faults;
        std::vector<std::string> command;
        std::string error;
    };
    // Silence, a cut reply, a wrong baud rate and a wrong mode all look the same from the host's
    // side: no complete reply arrives, hence TIMEOUT. Only a reply with a bad check and a refused
    // write get words of their own.
    const std::vector<Case> cases = {
        {{"--bad-check", "B"}, {"identify", "B"}, "KVX B: LRC CHECKSUM ERROR\n"},
        {{"--silent", "AB"}, {"identify", "B"}, "KVX B: TIMEOUT\n"},
        {{"--truncate", "*"}, {"read", "A", "8100", "2"}, "KVX A: TIMEOUT\n"},
        {{"--nak", "B"}, {"write", "B", "8100", "7E"}, "KVX B: ACK NOT RECEIVED\n"},
        {{"--single-soh", "A"}, {"read", "A", "8100", "16"}, "KVX A: TIMEOUT\n"},
        {{"--listen-baud", "B=9600"}, {"identify", "B"}, "KVX B: TIMEOUT\n"},
        {{"--listen-mode", "B=9bit"}, {"identify", "B"}, "KVX B: TIMEOUT\n"},
    };
    for (const auto& c : cases) {
        KvxsimProcess kvxsim(c.faults);
        ASSERT_FALSE(kvxsim.path().empty()) << c.faults[0];
        // The short timeout matters here, as most of the cases have to run into it.
        std::vector<std::string> args = {"--port", kvxsim.path(), "--timeout", "60"};
        args.insert(args.end(), c.command.begin(), c.command.end());
        std::ostringstream out, err;
        EXPECT_EQ(runKvxtool(args, out, err), 1) << c.faults[0] << ": " << out.str();
        EXPECT_EQ(err.str(), c.error) << c.faults[0];
    }
}

// Writes that do not take, as kvxtool's Load check and diff see them over the
// pseudo-terminal.
TEST(KvxsimFaultsTest, KvxtoolNamesTheWritesThatDidNotTake)
{
    const auto file = std::filesystem::temp_directory_path() / ("kvxsim-check-" + std::to_string(::getpid()) + ".SEK");
    struct Case {
        std::vector<std::string> faults;
        int loadStatus;
        std::string loadErrors;  // a part of them
        std::string diffAfterPowerCycle;
    };
    // The diff shows the controller's value on the left and the file's on the right. The limit
    // 2800 is a raw word: it reads 280.0 with one decimal place, but 28.0 for Output Scale, which
    // has one more. With --forget-unstored the load itself succeeds, as the read-back still sees
    // 300.0; the loss appears only after the power cycle.
    const Case cases[] = {
        {{"--keep-old", "B"}, 1, "Pressure Setpoint: loaded 300.0, read back 125.0\n", "Pressure Setpoint: 125.0 | 300.0\n"},
        {{"--clamp", "B=2800"}, 1, "Pressure Setpoint: loaded 300.0, read back 280.0\n",
         "Output Scale: 28.0 | 100.0\nPressure Setpoint: 280.0 | 300.0\nTotal Volume: 280.0 | 5021.5\n"
         "Pressure Limit: 280.0 | 380.0\n"},
        {{"--forget-unstored", "B"}, 0, "", "Pressure Setpoint: 125.0 | 300.0\n"},
    };
    for (const Case& c : cases) {
        KvxsimProcess kvxsim(c.faults);
        ASSERT_FALSE(kvxsim.path().empty()) << c.faults[0];
        const auto tool = [&](std::vector<std::string> command, std::string* output = nullptr,
                              std::string* errors = nullptr) {
            std::vector<std::string> args = {"--port", kvxsim.path(), "--timeout", "60", "--dir", KVX_DEMO_DIR};
            args.insert(args.end(), command.begin(), command.end());
            std::ostringstream out, err;
            const int status = runKvxtool(args, out, err);
            if (output)
                *output = out.str();
            if (errors)
                *errors = err.str();
            return status;
        };
        // The file starts as the controller's own settings, so the edit below is the one
        // difference between them.
        ASSERT_EQ(tool({"save", "B", file.string()}), 0) << c.faults[0];
        {
            std::ifstream in(file);
            std::stringstream text;
            text << in.rdbuf();
            std::string content = text.str();
            const std::string from = "  125.000     | Pressure Setpoint";
            // The new text has the same width, which keeps the columns in place. If the saved line
            // ever looks different, find gives npos and replace throws, so the test cannot go on
            // with an unchanged file.
            content.replace(content.find(from), from.size(), "  300.000     | Pressure Setpoint");
            // The unnamed stream is destroyed at the end of this statement, which writes the file
            // out before load reads it.
            std::ofstream(file) << content;
        }
        std::string out, err;
        EXPECT_EQ(tool({"load", "B", file.string()}, &out, &err), c.loadStatus) << c.faults[0] << ": " << err;
        EXPECT_NE(err.find(c.loadErrors), std::string::npos) << c.faults[0] << ": " << err;
        EXPECT_EQ(tool({"code", "B", "0"}), 0) << c.faults[0];  // switched off and on
        EXPECT_EQ(tool({"diff", "B", file.string()}, &out), 1) << c.faults[0];
        EXPECT_EQ(out, c.diffAfterPowerCycle) << c.faults[0];
    }
    std::filesystem::remove(file);
}

TEST(KvxsimFaultsTest, StrayBytesCostTheNextRequestARetryOnly)
{
    KvxsimProcess kvxsim({"--stray", "B=55,AA"});
    ASSERT_FALSE(kvxsim.path().empty());
    std::ostringstream out, err;
    EXPECT_EQ(runKvxtool({"--port", kvxsim.path(), "--timeout", "60", "read", "B", "0", "200"}, out, err), 0)
        << err.str();
    EXPECT_EQ(out.str().substr(0, 7), "000000:");
}

TEST(KvxsimFaultsTest, PulledAdapterEndsTheRequestsThatFollow)
{
    KvxsimProcess kvxsim({"--unplug-after", "1"});
    ASSERT_FALSE(kvxsim.path().empty());
    std::ostringstream out, err;
    // 128 bytes take two requests: the first is answered, then the line is gone.
    EXPECT_EQ(runKvxtool({"--port", kvxsim.path(), "--timeout", "60", "read", "B", "0", "128"}, out, err), 1);
    // The answered half is not printed: output appears only once the whole read has succeeded.
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "KVX B: SERIAL PORT DISCONNECTED\n");
}

// ping's first read finds the generation; then the adapter is gone and no
// read can go out: each is lost all the same.
TEST(KvxsimFaultsTest, PingOfAPulledAdapterLosesEveryRead)
{
    KvxsimProcess kvxsim({"--unplug-after", "1"});
    ASSERT_FALSE(kvxsim.path().empty());
    std::ostringstream out, err;
    // The lost reads are part of ping's report on the output stream, one line for each of the two,
    // and the status is 1.
    EXPECT_EQ(runKvxtool({"--port", kvxsim.path(), "--timeout", "60", "ping", "B", "-c", "2", "-i", "0"}, out, err),
              1);
    EXPECT_EQ(out.str(), "PING B: 2 identification reads (newer generation)\n"
                         "B: seq=1 KVX B: SERIAL PORT DISCONNECTED\nB: seq=2 KVX B: SERIAL PORT DISCONNECTED\n"
                         "--- B ping statistics ---\n2 sent, 0 answered, 100% lost\n");
}

// kvxsim serves the controller that takes a program: kvxtool uploads over the
// pseudo-terminal, and a receiver that stops answering ends the upload.
TEST(KvxsimFaultsTest, ProgramUploadOverThePseudoTerminal)
{
    const auto file = std::filesystem::temp_directory_path() / ("kvxsim-upload-" + std::to_string(::getpid()) + ".ram");
    {
        std::ofstream program(file);
        // Four records of equal length, so each one accounts for 25% of the progress.
        for (int i = 0; i < 4; ++i)
            program << "S2" << std::string(44, static_cast<char>('A' + i)) << "\n";
    }
    {
        KvxsimProcess kvxsim({"--flash", "xon"});
        ASSERT_FALSE(kvxsim.path().empty());
        std::ostringstream out, err;
        EXPECT_EQ(runKvxtool({"--port", kvxsim.path(), "--timeout", "60", "upload", file.string()}, out, err), 0)
            << err.str();
        EXPECT_EQ(out.str(), "25%\n50%\n75%\n100%\n");
    }
    {
        KvxsimProcess kvxsim({"--flash", "silent:3"});
        ASSERT_FALSE(kvxsim.path().empty());
        std::ostringstream out, err;
        EXPECT_EQ(runKvxtool({"--port", kvxsim.path(), "--timeout", "60", "upload", file.string()}, out, err), 1);
        // The receiver goes silent at the third record: two of four have been answered, so
        // progress ends at 50%.
        EXPECT_EQ(out.str(), "25%\n50%\n");
        EXPECT_EQ(err.str(), "File Transmit Error: Error 2 Sending File To Controller. \n");
    }
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace kvx::test
