// A name server the test plays: a child process in network and mount
// namespaces of its own, with only the loopback interface up, whose
// /etc/resolv.conf names 127.0.0.1 and whose /etc/nsswitch.conf asks files,
// then DNS. The server there stays silent or answers every query with an
// error, and the child runs the test's body against it. Where the kernel lets
// nobody make such namespaces the sandbox says so and the test is skipped.
#pragma once

#include <functional>
#include <string>

namespace kvx::test {

enum class NameServer {
    Silent,        // takes every query and never answers
    ServerFailure, // answers SERVFAIL: try again later
    NoSuchName,    // answers NXDOMAIN
};

struct SandboxRun {
    // Why the sandbox could not be made; empty when the body ran.
    std::string unavailable;
    // What the body returned.
    std::string result;
};

// Runs `body` in the sandbox and returns what it returned (the body runs in
// another process: it may only hand back text). The resolver waits 5 s for
// an answer and asks twice, so a lookup the silent server gets holds the C
// library for 10 s.
SandboxRun runWithNameServer(NameServer server, const std::function<std::string()>& body);

}  // namespace kvx::test
