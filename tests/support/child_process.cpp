/*
 * Spawns a program with its standard output tied to a pipe, and reads that pipe line by line
 * against a deadline. Bytes read past a line end wait in pending_ for the next call. A pid_ of -1
 * means there is no child to stop, and the destructor ends the child before it closes the pipe.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace kvx::test {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& errorLog)
{
    int pipeFds[2];
    // O_CLOEXEC closes both pipe ends in the child at exec; the copy made by dup2 on standard
    // output does not carry the flag and stays open.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    const std::string log = errorLog.empty() ? std::string("/dev/null") : errorLog.string();
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // With the parent's write end closed, the pipe reports its end once the child is gone, and
    // readLine need not wait out its limit.
    output_ = pipeFds[0];
}

ChildProcess::~ChildProcess()
{
    stop();
    if (output_ >= 0)
        ::close(output_);
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (const auto end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd entry{output_, POLLIN, 0};
        if (left <= 0 || output_ < 0 || ::poll(&entry, 1, static_cast<int>(left)) <= 0)
            return std::nullopt;
        char chunk[256];
        const ssize_t count = ::read(output_, chunk, sizeof chunk);
        // At the end of the output an unfinished last line stays in pending_ and is not returned.
        if (count <= 0)
            return std::nullopt;
        pending_.append(chunk, static_cast<std::size_t>(count));
    }
}

void ChildProcess::stop()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    for (int waited = 0; waited < 200; ++waited) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    // The child has been reaped and its id may be used again, so a second stop() must not signal
    // it.
    pid_ = -1;
}

}  // namespace kvx::test
