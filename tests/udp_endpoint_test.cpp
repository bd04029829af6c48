// The datagram endpoint on loopback: its initial state, sending bytes and whole messages,
// the read buffer (cutting, zero fill, keeping contents after a timeout) and the bounded wait.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <future>
#include <thread>

#include "message/packet.h"
#include "transport/udp.h"
#include "udp_test_peer.h"

using namespace kestrune;

namespace {

using namespace std::chrono_literals;
using udp_test::Bytes;
using udp_test::Peer;
using Clock = std::chrono::steady_clock;

// Reads SO_BROADCAST back from the socket, giving -1 when getsockopt fails; the checks expect 1,
// so a failed read shows up as a mismatch instead of passing.
int BroadcastOption(int socket) {
    int value = -1;
    socklen_t length = sizeof value;
    if (::getsockopt(socket, SOL_SOCKET, SO_BROADCAST, &value, &length) != 0) return -1;
    return value;
}

TEST(UdpEndpoint, StartsWithOpenSocketDefaultsAndBroadcastAllowed) {
    Udp plain;
    EXPECT_GE(plain.Socket(), 0);
    EXPECT_EQ(plain.Port(), 0);
    // The timeout counts seconds (the bounded-wait test sets 1 and measures about one second), so
    // an untouched endpoint waits five seconds for a datagram.
    EXPECT_EQ(plain.mTimeout, 5u);
    EXPECT_EQ(plain.mErrorCode, 0);
    EXPECT_FALSE(plain.mReady);
    // 4096 bytes is also where a longer datagram gets cut, as the read-buffer tests show.
    EXPECT_EQ(plain.ReadBufferSize(), 4096u);
    EXPECT_EQ(plain.ReceivedLength(), 0);
    EXPECT_EQ(plain.Destination().sin_family, AF_INET);
    EXPECT_EQ(plain.Destination().sin_port, 0);
    // Broadcast permission is read back from the socket; nothing is sent anywhere.
    EXPECT_EQ(BroadcastOption(plain.Socket()), 1);

    Udp given(1234, 9);
    EXPECT_EQ(given.Port(), 1234);
    EXPECT_EQ(given.Destination().sin_port, htons(1234));
    EXPECT_EQ(given.mTimeout, 9u);
    EXPECT_EQ(BroadcastOption(given.Socket()), 1);

    // Only the low 16 bits reach the address; the port keeps the number as given.
    given.Port(70000);
    EXPECT_EQ(given.Port(), 70000);
    // Worked: 70000 - 65536 = 4464, so the destination holds htons(4464) while Port() still
    // answers 70000.
    EXPECT_EQ(given.Destination().sin_port, htons(70000 & 0xFFFF));
}

TEST(UdpEndpoint, SendsBytesAsOneDatagramAndRecordsFailures) {
    Peer manager;
    ASSERT_TRUE(manager.Bound());
    Udp endpoint;
    sockaddr_in to = manager.Address();
    // sizeof counts every character of the literal plus its terminating NUL, so the exact
    // comparison after the send shows that Send does not stop at the embedded zero byte.
    const char bytes[] = "\x30\x03\x02\x01\x00 and more";
    // Send answers with the number of bytes handed to sendto, here the whole array.
    EXPECT_EQ(endpoint.Send(bytes, sizeof bytes, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<int>(sizeof bytes));
    const auto got = manager.Receive(2s);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->bytes, Bytes(bytes, bytes + sizeof bytes));
    EXPECT_EQ(endpoint.mErrorCode, 0);

    // sendto refuses both of these on its own; nothing leaves the host.
    struct Row {
        const char* name;
        sockaddr_in to;
        int size;
    };
    const Row rows[] = {
        {"address size 0", manager.Address(), 0},
        {"port 0", udp_test::Loopback(0), static_cast<int>(sizeof(sockaddr_in))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sockaddr_in target = row.to;
        // Reset for each row, so each EINVAL must come from that row's own call and not from an
        // earlier one.
        endpoint.mErrorCode = 0;
        EXPECT_EQ(
            endpoint.Send(bytes, sizeof bytes, reinterpret_cast<sockaddr*>(&target), row.size), 0);
        EXPECT_EQ(endpoint.mErrorCode, EINVAL);
    }
    // Neither refused row may have delivered anything; the 100 ms wait keeps this check short.
    EXPECT_FALSE(manager.Receive(100ms).has_value());
}

TEST(UdpEndpoint, SendsTheWholeEncodedMessage) {
    Peer manager;
    ASSERT_TRUE(manager.Bound());
    Udp endpoint;
    sockaddr_in to = manager.Address();

    Packet inform(0xA6, 1);
    inform.Community("private");
    inform.RequestId(0x12345678);
    inform.AddV2TrapVarbinds(307, "1.3.6.1.4.1.32473", 6, 1);
    const Bytes expected = udp_test::Encode(inform);
    // The encoding's size equals TotalLength, so the count Send returns proves that the whole
    // message was passed on and not just a prefix.
    ASSERT_EQ(expected.size(), inform.TotalLength());

    EXPECT_EQ(endpoint.Send(&inform, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<int>(inform.TotalLength()));
    const auto got = manager.Receive(2s);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->bytes, expected);

    // A null message is answered with 0 and sends nothing, as the empty receive after it confirms.
    EXPECT_EQ(
        endpoint.Send(static_cast<Packet*>(nullptr), reinterpret_cast<sockaddr*>(&to), sizeof to),
        0);
    EXPECT_FALSE(manager.Receive(100ms).has_value());
}

// An endpoint bound to an ephemeral loopback port that a Peer can send to.
class UdpReadBuffer : public ::testing::Test {
  protected:
    // Binding to port 0 lets the kernel choose a free port, and getsockname reads it back into
    // address, which every test sends to. The timeout is cut to 2 s so that a datagram that never
    // arrives fails the test quickly.
    void SetUp() override {
        ASSERT_TRUE(sender.Bound());
        sockaddr_in local = udp_test::Loopback(0);
        ASSERT_EQ(
            ::bind(endpoint.Socket(), reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
        socklen_t length = sizeof address;
        ASSERT_EQ(::getsockname(endpoint.Socket(), reinterpret_cast<sockaddr*>(&address), &length),
                  0);
        endpoint.mTimeout = 2;
    }

    // Byte i is seed + i taken modulo 256, so neighbouring bytes differ and a cut at the wrong
    // offset changes the contents; for seed 1 the byte at index 255 wraps to 0.
    static Bytes Pattern(std::size_t size, unsigned char seed) {
        Bytes bytes(size);
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(seed + i);
        return bytes;
    }

    // Copies the whole buffer, not only the received length, so the bytes past the datagram are
    // checked as well.
    Bytes BufferContents() const {
        const auto* start = reinterpret_cast<const unsigned char*>(endpoint.ReadBuffer());
        return Bytes(start, start + endpoint.ReadBufferSize());
    }

    Udp endpoint;
    Peer sender;
    sockaddr_in address{};
};

TEST_F(UdpReadBuffer, CutsLongDatagramsToTheBufferSize) {
    // 5000 bytes exceed the default 4096, so the first receive keeps only the first 4096 of them.
    const Bytes big = Pattern(5000, 1);
    ASSERT_TRUE(sender.SendTo(address, big));
    sockaddr_in from{};
    int fromSize = sizeof from;
    const char* got = endpoint.Receive(reinterpret_cast<sockaddr*>(&from), &fromSize);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got, endpoint.ReadBuffer());
    EXPECT_EQ(endpoint.ReceivedLength(), 4096);
    EXPECT_EQ(BufferContents(), Bytes(big.begin(), big.begin() + 4096));
    EXPECT_EQ(fromSize, static_cast<int>(sizeof from));
    EXPECT_TRUE(udp_test::SameEndpoint(from, sender.Address()));

    // With 8192 bytes the same 5000-byte datagram fits whole, and the remaining 3192 bytes of the
    // buffer read as zero.
    endpoint.ReadBufferSize(8192);
    EXPECT_EQ(endpoint.ReadBufferSize(), 8192u);
    ASSERT_TRUE(sender.SendTo(address, big));
    // Null sender arguments are accepted when the caller does not need the source address.
    ASSERT_NE(endpoint.Receive(nullptr, nullptr), nullptr);
    EXPECT_EQ(endpoint.ReceivedLength(), 5000);
    Bytes expected(8192, 0);
    std::copy(big.begin(), big.end(), expected.begin());
    EXPECT_EQ(BufferContents(), expected);
}

TEST_F(UdpReadBuffer, ZeroFillsAfterTheDatagramAndKeepsItWhenNothingArrives) {
    // A 3000-byte run of 0xFF fills the buffer first, so the later 10-byte datagram proves that
    // the tail is zeroed and not merely left over from before.
    ASSERT_TRUE(sender.SendTo(address, Bytes(3000, 0xFF)));
    ASSERT_NE(endpoint.Receive(nullptr, nullptr), nullptr);
    const Bytes shortOne = Pattern(10, 0x40);
    ASSERT_TRUE(sender.SendTo(address, shortOne));
    ASSERT_NE(endpoint.Receive(nullptr, nullptr), nullptr);
    Bytes expected(4096, 0);
    std::copy(shortOne.begin(), shortOne.end(), expected.begin());
    EXPECT_EQ(BufferContents(), expected);

    // Time runs out: null, no length, but the last datagram is still in the buffer.
    endpoint.mTimeout = 1;
    EXPECT_EQ(endpoint.Receive(nullptr, nullptr), nullptr);
    EXPECT_EQ(endpoint.ReceivedLength(), 0);
    EXPECT_EQ(BufferContents(), expected);

    // An empty datagram counts as nothing received.
    ASSERT_TRUE(sender.SendTo(address, Bytes()));
    EXPECT_EQ(endpoint.Receive(nullptr, nullptr), nullptr);
    EXPECT_EQ(endpoint.ReceivedLength(), 0);
}

TEST_F(UdpReadBuffer, WaitIsBoundedByTheTimeoutAndUnlimitedAtZero) {
    endpoint.mTimeout = 1;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(endpoint.Receive(nullptr, nullptr), nullptr);
    const auto waited = Clock::now() - start;
    // The 900 ms floor leaves room for timer granularity; the 3 s ceiling shows that the
    // one-second limit was used and not the default of five.
    EXPECT_GE(waited, 900ms);
    EXPECT_LT(waited, 3s);

    // Without a limit the wait lasts until a datagram comes, here after 1.5 s; the sender
    // always sends, so the wait ends.
    endpoint.mTimeout = 0;
    // The send runs on its own thread because Receive blocks this one until data comes.
    auto late = std::async(std::launch::async, [this] {
        std::this_thread::sleep_for(1500ms);
        return sender.SendTo(address, Bytes{0x30, 0x00});
    });
    const Clock::time_point again = Clock::now();
    EXPECT_NE(endpoint.Receive(nullptr, nullptr), nullptr);
    // At least 1400 ms shows that Receive really waited for the late datagram instead of returning
    // early.
    EXPECT_GE(Clock::now() - again, 1400ms);
    // get() waits for the sender thread to finish and reports whether both of its bytes went out.
    EXPECT_TRUE(late.get());
    EXPECT_EQ(endpoint.ReceivedLength(), 2);
}

}  // namespace
