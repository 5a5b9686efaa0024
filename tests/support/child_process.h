// A program the tests start and stop themselves (kvxsim, ser2net): its
// standard output comes through a pipe, line by line; it is ended by its own
// process id, never by its name.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kvx::test {

class ChildProcess {
public:
    // Starts `argv[0]` (a path) with its arguments; standard error goes to
    // `errorLog` when given, else nowhere.
    explicit ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& errorLog = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    // The next line of its output (without the line end) within `limit`.
    std::optional<std::string> readLine(std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
    // SIGTERM, then SIGKILL after two seconds; waits for it to end.
    void stop();

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string pending_;
};

}  // namespace kvx::test
