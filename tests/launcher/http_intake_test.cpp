/*
 * Drives the stage that gathers HTTP requests from open connections before a worker gets them.
 * Real loopback sockets play the clients, and the intake advances when the test calls step, so
 * sending and stepping alternate on one thread. A complete request reaches the callback, which
 * stores its bytes and its socket for the checks. Connections that fail, stay silent too long or
 * exceed the bound are instead closed, which the tests observe from the client's side. A test must
 * call start before it connects or steps.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "launcher/http_intake.h"

namespace {

using namespace std::chrono_literals;

class Intake : public ::testing::Test {
protected:
    void start(HttpIntakeLimits limits) {
        // Port 0 lets the system pick a free one, so tests can run side by side.
        Socket listener = socket_listen_loopback(0).value();
        // Read before the listener is moved into the intake below; afterwards this variable no
        // longer holds the socket.
        port_ = socket_local_port(listener).value();
        Result<HttpIntake> made = HttpIntake::make(
            std::move(listener), [this](Socket socket, std::string bytes) {
                handed_.push_back(std::move(bytes));
                // Keeps the socket, so a connection that was handed over does not end with the
                // callback.
                kept_.push_back(std::move(socket));
            },
            limits);
        ASSERT_TRUE(made) << made.error().message;
        intake_.emplace(std::move(made).value());
    }
    Socket connect() {
        SocketAddress address;
        address.bytes = {127, 0, 0, 1};
        address.port = port_;
        return socket_connect(address, 2000ms).value();
    }
    static void send(Socket& socket, std::string_view text) {
        ASSERT_TRUE(socket_send_all(socket, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
    }
    // Whether the intake has closed the client's connection, looked at without waiting.
    static bool closed_by_server(Socket& client) {
        // Without this the receive below would block on a connection that is open but quiet.
        EXPECT_TRUE(socket_set_nonblocking(client, true));
        uint8_t byte;
        Result<std::optional<size_t>> got = socket_receive_ready(client, std::span(&byte, 1));
        // An error or a read of 0 bytes means closed; no value means nothing has arrived and the
        // connection is still open. A byte that did arrive is consumed, so this suits only clients
        // that expect no answer.
        return !got || (got->has_value() && **got == 0);
    }
    // Steps until the condition holds (at most 10 s); false if it never did.
    bool step_until(const std::function<bool()>& condition) {
        // The steady clock is not moved by changes of the system time.
        const auto give_up = std::chrono::steady_clock::now() + 10s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > give_up) return false;
            // Without this call nothing would progress. The short wait lets conditions that depend
            // on time be looked at again soon.
            intake_->step(20ms);
        }
        return true;
    }

    uint16_t port_ = 0;
    std::optional<HttpIntake> intake_;
    std::vector<std::string> handed_;
    std::vector<Socket> kept_;
};

TEST_F(Intake, ARequestSentByteByByteIsHandedOverWholeOnce) {
    start({});
    Socket client = connect();
    const std::string request = "POST /api/login HTTP/1.1\r\nContent-Length: 4\r\n\r\nabcd";
    for (char c : request) {
        send(client, std::string_view(&c, 1));
        intake_->step(1ms);
        // The final 'd' occurs nowhere else in the request, so the check covers every byte before
        // it, including the moment when the head is complete but the body is not.
        if (c != request.back()) {
            ASSERT_TRUE(handed_.empty());
        }
    }
    ASSERT_TRUE(step_until([&] { return !handed_.empty(); }));
    // Comparing the whole list shows both that the bytes are intact and that there was one
    // handover.
    EXPECT_EQ(handed_, std::vector<std::string>{request});
    EXPECT_EQ(intake_->waiting(), 0u);
}

// What never becomes a request is closed without a worker ever seeing it: silence past
// the head time, a head that cannot be read, a close half-way.
TEST_F(Intake, SilentUnreadableAndCutConnectionsAreClosedWithoutHandOver) {
    HttpIntakeLimits limits;
    limits.head_time = 200ms;
    start(limits);
    Socket silent = connect();
    Socket unreadable = connect();
    send(unreadable, "GET / HTTP/1.1\r\nno colon here\r\n\r\n");
    Socket cut = connect();
    send(cut, "GET / HTTP/1.1\r\nHost: x\r\n");
    // Closes only the sending direction, so the intake sees the end of the data while the client's
    // socket stays usable.
    ASSERT_TRUE(socket_shutdown(cut, ShutdownDirection::Write));
    // Taken before the first step, so the time measured below cannot come out shorter than the
    // wait the intake itself kept.
    const auto opened = std::chrono::steady_clock::now();
    // One may still be waiting here: the silent connection, whose head time need not be over.
    ASSERT_TRUE(step_until([&] { return closed_by_server(unreadable) && intake_->waiting() <= 1; }));
    ASSERT_TRUE(step_until([&] { return closed_by_server(silent); }));
    EXPECT_GE(std::chrono::steady_clock::now() - opened, limits.head_time);
    EXPECT_TRUE(handed_.empty());
    EXPECT_EQ(intake_->waiting(), 0u);
}

// Beyond the bound of waiting connections the oldest are closed first, and a real
// request that comes after them is still served.
TEST_F(Intake, TooManyWaitingCloseTheOldestAndARequestStillGetsThrough) {
    HttpIntakeLimits limits;
    limits.most_waiting = 4;
    start(limits);
    std::vector<Socket> idle;
    for (int i = 0; i < 6; ++i) idle.push_back(connect());
    // Six connections against a bound of four leave two too many, so the first two opened must go.
    ASSERT_TRUE(step_until([&] { return closed_by_server(idle[0]) && closed_by_server(idle[1]); }));
    EXPECT_EQ(intake_->waiting(), 4u);
    for (int i = 2; i < 6; ++i) EXPECT_FALSE(closed_by_server(idle[i])) << i;
    // A fifth connection beside the four idle ones goes over the bound again. As the newest it
    // must not be the one closed.
    Socket client = connect();
    send(client, "GET /api/state HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(step_until([&] { return !handed_.empty(); }));
    EXPECT_EQ(handed_[0], "GET /api/state HTTP/1.1\r\n\r\n");
}

}  // namespace
