#pragma once
// Permission tests need a user that file modes stop, and root is not one: as root the body runs
// in a child process that has become the unprivileged user 65534, otherwise here as we are. The
// child runs no other program, so it needs to reach only the files the body opens.
#include <functional>
#include <optional>
#include <string>

namespace inkpeek::testing {

// The user the body runs as: 65534 as root, else ourselves.
unsigned UnprivilegedUid();

// Runs `body` as a user that permissions stop and returns what it returned (a report for the
// test to check; a child that crashed adds its status to it), or nothing with the reason in
// `why` when no such user could be had. The body
// must not use GoogleTest's assertions: a child's failures would not reach the test. An
// exception in the body is reported as "exception: " and its message.
std::optional<std::string> AsUnprivileged(const std::function<std::string()>& body,
                                          std::string& why);

}  // namespace inkpeek::testing
