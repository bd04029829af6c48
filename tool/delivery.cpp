#include "tool/delivery.h"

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

constexpr unsigned char kGetResponse = 0xA2;

// The result of a run whose notification never reached the network.
constexpr int kNotSent = -2;

constexpr unsigned int kLargestDatagram = 65535;

// The encoding of gPacket, or nothing when it cannot be measured or encoded.
std::optional<std::vector<unsigned char>> EncodeMessage() {
    try {
        const unsigned int length = gPacket.TotalLength();
        std::vector<unsigned char> encoded(length);
        unsigned char* cursor = encoded.data();
        gPacket.Build(cursor);  // writes exactly `length` bytes; the cursor stays at the start
        return encoded;
    } catch (...) {
        return std::nullopt;
    }
}

// An SNMPv2c acknowledgement: a GetResponse carrying our request-id.
bool AcknowledgesV2c(const unsigned char* bytes, std::size_t length) {
    SnmpParser parser(bytes, static_cast<unsigned int>(length));
    const std::unique_ptr<Packet> reply(parser.packet());
    return reply != nullptr && reply->RequestId() == gRequestId && reply->Type() == kGetResponse;
}

// Sends one attempt's message as one datagram. The notification counts as handed to the
// network only when the whole encoding left in one datagram. A failed sendto leaves its errno
// in mErrorCode; a message that could not be encoded, or a short send, leaves it as it was.
bool SendAttempt(UdpClient& client, const AttemptMessage& message, int attempt) {
    const std::optional<std::vector<unsigned char>> bytes = message(attempt);
    const int sent = bytes.has_value() ? client.Send(reinterpret_cast<const char*>(bytes->data()),
                                                     static_cast<unsigned int>(bytes->size()))
                                       : 0;
    if (sent <= 0 || static_cast<std::size_t>(sent) != bytes->size()) {
        if (gDoLogging) gOfile.Line("udp send failed with error ", client.mErrorCode);
        return false;
    }
    return true;
}

}  // namespace

int Exchange(UdpClient& client, const AttemptMessage& message, const Acknowledges& acknowledges) {
    if (!SendAttempt(client, message, 0)) return kNotSent;
    if (!acknowledges) return 0;

    // A negative timeout setting becomes a very long wait, as the client counts whole seconds
    // without sign.
    client.mTimeout = static_cast<unsigned int>(gTimeout);
    // The answer echoes every binding, so it is as large as the notification: room for the
    // largest datagram, so that no answer is cut and then taken for a wrong one.
    client.ReadBufferSize(kLargestDatagram);
    const int retries = gRetries > 0 ? gRetries : 0;
    for (int attempt = 0;; ++attempt) {
        const char* reply = client.ReceiveFromDestination();
        if (reply != nullptr && acknowledges(reinterpret_cast<const unsigned char*>(reply),
                                             static_cast<std::size_t>(client.ReceivedLength()))) {
            if (attempt > 0 && gDoLogging) {
                gOfile.Line("INFORM acknowledged after retransmission ", attempt,
                            (" of " + std::to_string(retries)).c_str());
            }
            return 0;
        }
        if (attempt == retries) break;
        if (gDoLogging) {
            gOfile.Line(
                "No response to INFORM, retransmission ", attempt + 1,
                (" of " + std::to_string(retries) + " (timeout = " + std::to_string(gTimeout) + ")")
                    .c_str());
        }
        // A retransmission that cannot be sent ends the run as not acknowledged: the first
        // attempt did reach the network.
        if (!SendAttempt(client, message, attempt + 1)) return 1;
    }
    if (gDoLogging) {
        if (retries == 0) {
            gOfile.Line("Sent INFORM but response timed out (timeout = ", gTimeout, ")");
        } else {
            gOfile.Line("Sent INFORM but response timed out (timeout = ", gTimeout,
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
    const std::optional<std::vector<unsigned char>> encoded = EncodeMessage();
    const AttemptMessage sameBytes = [&encoded](int) { return encoded; };
    return Exchange(client, sameBytes, gInform == 1 ? Acknowledges(AcknowledgesV2c) : nullptr);
}
