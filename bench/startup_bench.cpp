// Start-up and idle cost of the program: the time from starting kvxh to its
// first painted main window, and the share of one core it takes while idle (a
// demo session with nothing to poll). Targets: first paint within 300 ms;
// idle below 2% of one core. Run offscreen; the figures are printed as ratios
// to their targets, never asserted.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// How long kvxh may take to report its first paint before it counts as not starting.
constexpr int startTimeoutMs = 20000;

// User plus system time of a process, in clock ticks.
long cpuTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stol(field);
        if (i == 15)
            stime = std::stol(field);
    }
    return utime + stime;
}

// Waits for the child's report of its first paint on `fd`: false when it
// closed its end (it exited or crashed) or did not report in time.
bool firstPaintReported(int fd)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(startTimeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return false;
        char line[64] = {};
        return read(fd, line, sizeof line - 1) > 0;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string program = argc > 1 ? argv[1] : KVXH_PATH;
    const auto demo = std::filesystem::temp_directory_path() / ("kvxh-bench-" + std::to_string(getpid()));
    // A first run prepares the demo directory, so the timed run starts like an everyday one.
    for (int run = 0; run < 2; ++run) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return 1;
        const auto start = Clock::now();
        const pid_t child = fork();
        if (child == 0) {
            close(pipeFds[0]);
            dup2(pipeFds[1], STDOUT_FILENO);
            close(pipeFds[1]);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            setenv("KVXH_REPORT_FIRST_PAINT", "1", 1);
            execl(program.c_str(), program.c_str(), "--demo", demo.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Only the child writes: once it is gone the read end sees the end of the pipe.
        close(pipeFds[1]);
        const bool reported = child > 0 && firstPaintReported(pipeFds[0]);
        close(pipeFds[0]);
        const double startupMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!reported) {
            std::fprintf(stderr, "kvxh (%s) did not report its first paint within %d ms\n", program.c_str(),
                         startTimeoutMs);
            if (child > 0) {
                kill(child, SIGKILL);
                waitpid(child, nullptr, 0);
            }
            std::error_code ignored;
            std::filesystem::remove_all(demo, ignored);
            return 1;
        }
        if (run == 1) {
            std::printf("start-up to first paint: %.1f ms (target 300 ms; ratio %.2f)\n", startupMs, startupMs / 300);
            // Let the start sequence finish, then measure a quiet stretch.
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const long ticksPerSecond = sysconf(_SC_CLK_TCK);
            const long before = cpuTicks(child);
            const auto idleStart = Clock::now();
            std::this_thread::sleep_for(std::chrono::seconds(5));
            const long used = cpuTicks(child) - before;
            const double seconds = std::chrono::duration<double>(Clock::now() - idleStart).count();
            const double share = 100.0 * used / ticksPerSecond / seconds;
            std::printf("idle CPU: %.2f%% of one core (target 2%%; ratio %.2f)\n", share, share / 2);
        }
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(demo, ignored);
    return 0;
}
