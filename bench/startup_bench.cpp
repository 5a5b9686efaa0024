// Start-up and idle cost of the program: the time from starting kvxh to its
// first painted main window, and the share of one core it takes while idle (a
// demo session with nothing to poll). Targets: first paint within 300 ms;
// idle below 2% of one core. Run offscreen; the figures are printed as ratios
// to their targets, never asserted.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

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

}  // namespace

int main(int argc, char** argv)
{
    const std::string program = argc > 1 ? argv[1] : KVXH_PATH;
    const auto demo = std::filesystem::temp_directory_path() / ("kvxh-bench-" + std::to_string(getpid()));
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return 1;
    // A first run prepares the demo directory, so the timed run starts like an everyday one.
    for (int run = 0; run < 2; ++run) {
        const auto start = Clock::now();
        const pid_t child = fork();
        if (child == 0) {
            dup2(pipeFds[1], STDOUT_FILENO);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            setenv("KVXH_REPORT_FIRST_PAINT", "1", 1);
            execl(program.c_str(), program.c_str(), "--demo", demo.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        char line[64] = {};
        const auto got = read(pipeFds[0], line, sizeof line - 1);
        const double startupMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (got <= 0) {
            std::fprintf(stderr, "kvxh did not report its first paint\n");
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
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
