#include "tool/delivery.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ber/snmp_parser.h"
#include "message/packet.h"
#include "tool/address_text.h"
#include "tool/log_file.h"
#include "tool/settings.h"
#include "transport/udp_client.h"

using namespace kestrune;

namespace {

using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

constexpr unsigned char kGetResponse = 0xA2;

// The result of a run whose notification never reached the network.
constexpr int kNotSent = -2;

constexpr unsigned int kLargestDatagram = 65535;

// The encoding of gPacket, or nothing when it cannot be measured or encoded.
std::optional<Bytes> EncodeMessage() {
    try {
        const unsigned int length = gPacket.TotalLength();
        Bytes encoded(length);
        unsigned char* cursor = encoded.data();
        gPacket.Build(cursor);  // writes exactly `length` bytes; the cursor stays at the start
        return encoded;
    } catch (...) {
        return std::nullopt;
    }
}

// An SNMPv2c acknowledgement: a GetResponse carrying our request-id. Only the first datagram
// counts, from a stranger too.
Verdict JudgeV2c(const unsigned char* bytes, std::size_t length) {
    if (bytes == nullptr) return Verdict::kNotAcknowledged;
    SnmpParser parser(bytes, static_cast<unsigned int>(length));
    const std::unique_ptr<Packet> reply(parser.packet());
    return reply != nullptr && reply->RequestId() == gRequestId && reply->Type() == kGetResponse
               ? Verdict::kAcknowledged
               : Verdict::kNotAcknowledged;
}

// Sends one attempt's message as one datagram. The notification counts as handed to the
// network only when the whole encoding left in one datagram. A failed sendto leaves its errno
// in mErrorCode; a message that could not be encoded, or a short send, leaves it as it was.
bool SendAttempt(UdpClient& client, const AttemptMessage& message, int attempt) {
    const std::optional<Bytes> bytes = message(attempt);
    const int sent =
        bytes.has_value()
            ? client.Send(reinterpret_cast<const char*>(bytes->data()),
                          static_cast<unsigned int>(bytes->size()))
            : 0;
    if (sent <= 0 || static_cast<std::size_t>(sent) != bytes->size()) {
        if (gDoLogging) gOfile.Line("udp send failed with error ", client.mErrorCode);
        return false;
    }
    return true;
}

// Waits until `deadline` for one datagram. Nothing: none came. Otherwise whether it came
// from the destination (the client's read buffer then holds it).
std::optional<bool> NextDatagram(UdpClient& client, Clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd watch{client.Socket(), POLLIN, 0};
        // A long wait is made of waits that poll's int can count.
        const int ready = ::poll(&watch, 1, static_cast<int>(std::min<std::int64_t>(
                                                left.count(), std::int64_t{1} << 30)));
        if (ready < 0 && errno != EINTR) return std::nullopt;
        if (ready <= 0) continue;
        // The datagram is there: the client's own wait does not last.
        client.mTimeout = 1;
        return client.ReceiveFromDestination() != nullptr;
    }
}

}  // namespace

std::chrono::steady_clock::duration AttemptWait() {
    if (gTimeout == 0) return std::chrono::hours(24 * 365 * 100);
    return std::chrono::seconds(static_cast<unsigned int>(gTimeout));
}

int Exchange(UdpClient& client, const AttemptMessage& message, const Judge& judge,
             const char* what, std::optional<Clock::duration> firstWait) {
    if (!SendAttempt(client, message, 0)) return kNotSent;
    if (!judge) return 0;

    // The answer echoes every binding, so it is as large as the notification: room for the
    // largest datagram, so that no answer is cut and then taken for a wrong one.
    client.ReadBufferSize(kLargestDatagram);
    const int retries = gRetries > 0 ? gRetries : 0;
    const std::string name(what);
    for (int attempt = 0;; ++attempt) {
        const Clock::time_point deadline =
            Clock::now() + (attempt == 0 && firstWait ? *firstWait : AttemptWait());
        Verdict verdict = Verdict::kIgnored;
        while (verdict == Verdict::kIgnored || verdict == Verdict::kSendAgainNow) {
            const std::optional<bool> fromDestination = NextDatagram(client, deadline);
            if (!fromDestination) {
                verdict = Verdict::kNotAcknowledged;
                break;
            }
            verdict = *fromDestination
                          ? judge(reinterpret_cast<const unsigned char*>(client.ReadBuffer()),
                                  static_cast<std::size_t>(client.ReceivedLength()))
                          : judge(nullptr, 0);
            if (verdict == Verdict::kSendAgainNow && !SendAttempt(client, message, attempt)) {
                return 1;
            }
        }
        if (verdict == Verdict::kAcknowledged) {
            if (attempt > 0 && gDoLogging) {
                gOfile.Line((name + " acknowledged after retransmission ").c_str(), attempt,
                            (" of " + std::to_string(retries)).c_str());
            }
            return 0;
        }
        if (verdict == Verdict::kRefused) return 1;
        if (attempt == retries) break;
        if (gDoLogging) {
            gOfile.Line(("No response to " + name + ", retransmission ").c_str(), attempt + 1,
                        (" of " + std::to_string(retries) +
                         " (timeout = " + std::to_string(gTimeout) + ")")
                            .c_str());
        }
        // A retransmission that cannot be sent ends the run as not acknowledged: the first
        // attempt did reach the network.
        if (!SendAttempt(client, message, attempt + 1)) return 1;
    }
    if (gDoLogging) {
        const std::string text = "Sent " + name + " but response timed out (timeout = ";
        if (retries == 0) {
            gOfile.Line(text.c_str(), gTimeout, ")");
        } else {
            gOfile.Line(text.c_str(), gTimeout,
                        (", retransmissions = " + std::to_string(retries) + ")").c_str());
        }
    }
    return 1;
}

bool OpenClient(UdpClient& client) {
    if (!gDestinationProblem.empty()) {
        if (gDoLogging) gOfile.Text(gDestinationProblem);
        return false;
    }
    client.Port(gPort);
    if (gSourceAddress != nullptr) {
        SocketAddress source;
        const std::string problem = ReadSourceAddress(gSourceAddress, source);
        if (!problem.empty()) {
            if (gDoLogging) {
                gOfile.Text("--source \"" + std::string(gSourceAddress) + "\": " + problem);
            }
            return false;
        }
        client.Source(source);
    }
    client.Host(gIpAddress);
    if (!client.mReady) {
        if (gSourceAddress != nullptr && client.BindFailed()) {
            if (gDoLogging) {
                gOfile.Line(
                    ("udp failed to bind to source " + std::string(gSourceAddress) + " with error ")
                        .c_str(),
                    client.mErrorCode,
                    (std::string(" (") + std::strerror(client.mErrorCode) + ")").c_str());
            }
        } else if (gDoLogging) {
            gOfile.Line("udp failed to initialize with error ", client.mErrorCode);
        }
        return false;
    }
    return true;
}

int Deliver() {
    // A port the datagram cannot carry is refused rather than cut to its low 16 bits, which
    // would deliver to another port.
    if (gPort < 0 || gPort > 65535) {
        if (gDoLogging) gOfile.Line("destination port out of range: ", gPort);
        return kNotSent;
    }
    UdpClient client;
    if (!OpenClient(client)) return kNotSent;

    // The message is encoded once: an SNMPv2c retransmission repeats the same bytes, and so
    // the same request-id.
    const std::optional<Bytes> encoded = EncodeMessage();
    const AttemptMessage sameBytes = [&encoded](int) { return encoded; };
    return Exchange(client, sameBytes, gInform == 1 ? Judge(JudgeV2c) : nullptr);
}
