/*
 * Forks a child that enters fresh namespaces, covers two files in /etc with its own, raises the
 * loopback interface and binds UDP port 53 there before the body runs. A detached thread answers
 * lookups with an error code, or nobody does when the server is to stay silent. The child sends
 * its text back through a pipe; the first line tells the parent whether the body ran or a setup
 * step failed, and the remainder is the result or the reason.
 */
#include "support/name_server_sandbox.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace kvx::test {

namespace {

constexpr std::size_t dnsHeaderSize = 12;
constexpr std::uint8_t rcodeServerFailure = 2;
constexpr std::uint8_t rcodeNoSuchName = 3;

bool writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out.flush());
}

// Reads errno, so it has to be called before anything else that may overwrite it.
std::string failure(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// Namespaces of our own: as the user we are where that is allowed, else
// (as root) without a user namespace.
std::string enterNamespaces()
{
    // Both ids are read before unshare: inside a new user namespace they show as the overflow id
    // until the maps are written.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) == 0) {
        // An unprivileged process may write gid_map only after setgroups is denied, hence this
        // order. With uid 1000 the map line is "0 1000 1": id 0 inside stands for 1000 outside,
        // for one id.
        if (!writeText("/proc/self/setgroups", "deny") ||
            !writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
            !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
            return "cannot map the user into its namespace";
    } else if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) {
        return failure("no namespaces of our own");
    }
    // Nothing mounted here may reach the machine's own mounts.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failure("cannot make the mounts private");
    return {};
}

// The bind mount hides the target behind the file in this mount namespace only. The target has to
// exist already, and an error is reported under its name.
std::string bindOver(const std::string& file, const char* target)
{
    if (::mount(file.c_str(), target, nullptr, MS_BIND, nullptr) != 0)
        return failure(target);
    return {};
}

std::string loopbackUp()
{
    // The socket carries no traffic here; it is just a handle for the interface ioctls.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // The current flags are fetched first so that IFF_UP is added to them rather than replacing
    // them.
    const bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0 &&
                    (request.ifr_flags |= IFF_UP, ::ioctl(fd, SIOCSIFFLAGS, &request) == 0);
    // The message is built before close, which could change errno.
    const std::string why = up ? std::string() : failure("cannot bring up the loopback interface");
    if (fd >= 0)
        ::close(fd);
    return why;
}

// Port 53 is privileged; being root in the namespace that owns this network is what permits the
// bind. On -1 the caller reads errno for the reason.
int bindNameServer()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return -1;
    return fd;
}

// The query's header and question, made an answer with `rcode` and nothing else.
std::vector<std::uint8_t> errorAnswer(const std::uint8_t* query, std::size_t size, std::uint8_t rcode)
{
    // Walks the name label by label, each a length byte and that many characters. For "a.b" end
    // goes 12, 14, 16, stops on the zero byte there and becomes 21 with the five bytes added
    // below. A query cut short ends up beyond size and yields an empty answer.
    std::size_t end = dnsHeaderSize;
    while (end < size && query[end] != 0)
        end += 1 + query[end];
    end += 1 + 4;  // the root label, type and class
    if (end > size)
        return {};
    std::vector<std::uint8_t> answer(query, query + end);
    // The mask 0x79 keeps the opcode (0x78) and RD (0x01) and drops AA and TC, so a plain
    // recursive query's 0x01 becomes 0x81.
    answer[2] = static_cast<std::uint8_t>(0x80 | (query[2] & 0x79));  // an answer, opcode and RD kept
    answer[3] = static_cast<std::uint8_t>(0x80 | rcode);
    // Bytes 6 to 11 count answer, authority and additional records. A query may announce an
    // additional EDNS record, which was cut off above, so its count must go too; the question
    // count in bytes 4 and 5 stays.
    std::fill(answer.begin() + 6, answer.begin() + dnsHeaderSize, 0);  // no records follow
    return answer;
}

// Loops until receiving fails; otherwise the thread ends with the child process. Queries too short
// to parse get no reply.
void answerWithErrors(int fd, std::uint8_t rcode)
{
    std::uint8_t query[512];
    for (;;) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t size = ::recvfrom(fd, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (size < 0)
            return;
        const auto answer = errorAnswer(query, static_cast<std::size_t>(size), rcode);
        if (!answer.empty())
            ::sendto(fd, answer.data(), answer.size(), 0, reinterpret_cast<const sockaddr*>(&from), length);
    }
}

// In the child: the sandbox, then the body. What goes back starts with "ran\n"
// or "unavailable\n".
std::string sandboxed(const TempDir& files, NameServer server, const std::function<std::string()>& body)
{
    // Has to come first, while the forked child has a single thread: the kernel refuses a new user
    // namespace to a multithreaded process. Later steps run only while `why` is empty, so the
    // first failure is the one reported.
    std::string why = enterNamespaces();
    for (const char* file : {"resolv.conf", "nsswitch.conf"})
        if (why.empty())
            why = bindOver((files / file).string(), (std::string("/etc/") + file).c_str());
    if (why.empty())
        why = loopbackUp();
    // Bound for the silent server as well: queries then wait unread in the socket, whereas a
    // closed port would be refused at once and end the lookup early.
    const int fd = why.empty() ? bindNameServer() : -1;
    if (why.empty() && fd < 0)
        why = failure("cannot serve names on 127.0.0.1");
    if (!why.empty())
        return "unavailable\n" + why;
    if (server != NameServer::Silent)
        std::thread(answerWithErrors, fd, server == NameServer::ServerFailure ? rcodeServerFailure : rcodeNoSuchName)
            .detach();
    return "ran\n" + body();
}

std::string readAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

}  // namespace

SandboxRun runWithNameServer(NameServer server, const std::function<std::string()>& body)
{
    TempDir files;
    files.write("resolv.conf", "nameserver 127.0.0.1\noptions timeout:5 attempts:2\n");
    files.write("nsswitch.conf", "hosts: files dns\n");
    int pipeEnds[2];
    // Close-on-exec keeps a program started by the body from holding the write end open and
    // delaying the parent's end of file.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return {failure("no pipe"), {}};
    const pid_t child = ::fork();
    if (child < 0)
        return {failure("no child process"), {}};
    if (child == 0) {
        ::close(pipeEnds[0]);
        const std::string said = sandboxed(files, server, body);
        for (std::size_t done = 0; done < said.size();) {
            const ssize_t count = ::write(pipeEnds[1], said.data() + done, said.size() - done);
            if (count <= 0)
                break;
            // A pipe write may take fewer bytes than offered, so the loop goes on from where it
            // stopped.
            done += static_cast<std::size_t>(count);
        }
        ::_exit(0);  // no test framework's exit handlers in the child
    }
    ::close(pipeEnds[1]);
    // Read to end of file before waiting: a child with more text than the pipe holds would block
    // in write and never exit.
    const std::string said = readAll(pipeEnds[0]);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Only the first newline separates, so the body's text may contain more: "ran\nx\ny" gives the
    // result "x\ny". A child that died before writing leaves no newline at all.
    const auto lineEnd = said.find('\n');
    if (lineEnd == std::string::npos)
        return {"the sandbox ended without a word", {}};
    const std::string rest = said.substr(lineEnd + 1);
    if (said.substr(0, lineEnd) == "unavailable")
        return {rest, {}};
    return {{}, rest};
}

}  // namespace kvx::test
