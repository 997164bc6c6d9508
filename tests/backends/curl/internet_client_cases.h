#pragma once
// The request routine's cases on a real Internet client, one table for every platform's client:
// internet_client_cases.cpp holds the tests, and each test program links it with the client it
// tests by defining the two functions below. Where a client legitimately puts other bytes on
// the wire, the row says so for that client.

#include <chrono>
#include <memory>
#include <optional>

#include "platform/event_loop.h"
#include "platform/internet_client.h"

namespace plakaru::testing {

enum class ClientKind {
    Curl,
    WinInet,
    // WinINet as Wine provides it, which differs from Windows' own where a row says so.
    WinInetUnderWine,
};

// The client this test program tests.
ClientKind ClientUnderTest();

// A new client of that kind on the event loop; `timeout`, when given, replaces the connect, send
// and receive time-outs that requests set.
std::unique_ptr<platform::InternetClient> MakeClientUnderTest(
    platform::EventLoop& events, std::optional<std::chrono::milliseconds> timeout);

}  // namespace plakaru::testing
