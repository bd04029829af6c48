#include "tool/delivery.h"

#include <memory>

#include "message/packet.h"
#include "tool/log_file.h"
#include "tool/settings.h"
#include "transport/udp_client.h"

using namespace kestrune;

namespace {

constexpr unsigned char kGetResponse = 0xA2;

// The result of a run whose notification never reached the network.
constexpr int kNotSent = -2;

}  // namespace

int Deliver() {
    UdpClient client(gPort, gIpAddress);
    if (!client.mReady) {
        if (gDoLogging) gOfile.Line("udp failed to initialize with error ", client.mErrorCode);
        return kNotSent;
    }

    // The notification counts as handed to the network only when the whole encoding left in
    // one datagram. A failed sendto leaves its errno in mErrorCode; a message that could not
    // be encoded, or a short send, leaves 0 there.
    const unsigned int length = gPacket.TotalLength();
    const int sent = client.Send(&gPacket);
    if (sent <= 0 || static_cast<unsigned int>(sent) != length) {
        if (gDoLogging) gOfile.Line("udp send failed with error ", client.mErrorCode);
        return kNotSent;
    }

    if (gInform != 1) return 0;

    // Only the first datagram counts: it must come from the destination and be a GetResponse
    // carrying our request-id. A negative timeout setting becomes a very long wait, as the
    // client counts whole seconds without sign.
    client.mTimeout = static_cast<unsigned int>(gTimeout);
    const std::unique_ptr<Packet> reply(client.Receive(0));
    if (reply != nullptr && reply->RequestId() == gRequestId && reply->Type() == kGetResponse) {
        return 0;
    }
    if (gDoLogging) gOfile.Line("Sent INFORM but response timed out (timeout = ", gTimeout, ")");
    return 1;
}
