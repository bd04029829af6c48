#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "listen/notification_output.h"
#include "listen/v3_receiver.h"

namespace kestrune {

struct ReceiverSettings {
    // Communities accepted; empty accepts every community.
    std::vector<std::string> communities;
    OutputFormat format = OutputFormat::kText;
    // Report every refused datagram, with its reason and source, on the error stream.
    bool verbose = false;
    // SNMPv3: users, the receiver's engine ID and its clocks.
    UsmReceiverSettings usm;
};

// What the receiver does with one datagram, whatever it holds: shows an acceptable
// notification, refuses anything else, and says what to send back. It keeps no state that
// grows with what it receives.
class Receiver {
  public:
    explicit Receiver(ReceiverSettings settings);

    // Handles one datagram from `from`. An accepted notification is written to `out`; with
    // `verbose` a refusal is reported on `err`. `reply` receives the datagram to send back to
    // the source (the Response of an acknowledged InformRequest), or is left empty. Returns
    // true when a notification was shown.
    bool Handle(std::span<const std::uint8_t> datagram, const PeerAddress& from, std::FILE* out,
                std::FILE* err, std::vector<std::uint8_t>& reply);

  private:
    bool HandleV3(std::span<const std::uint8_t> datagram, const PeerAddress& from, std::FILE* out,
                  std::FILE* err, std::vector<std::uint8_t>& reply);
    bool CommunityAccepted(std::span<const std::uint8_t> community) const;
    void Refuse(std::FILE* err, const PeerAddress& from, const std::string& reason) const;

    ReceiverSettings mSettings;
    UsmReceiver mUsm;
    UsmHandled mUsmHandled;
};

}  // namespace kestrune
