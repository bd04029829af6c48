#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "transport/udp_client.h"

// Sends gPacket to the destination of the settings and, for an InformRequest, waits for the
// matching GetResponse. Returns the run's result.
int Deliver();

// The pieces of a delivery, for every kind of notification.

// Readies `client` for the destination, port and source of the settings. Returns false, after
// the log line that says why, when nothing can be sent (the run's result is then -2).
bool OpenClient(kestrune::UdpClient& client);

// The message of one attempt (0 for the first send, 1.. for the retransmissions), or nothing
// when it cannot be encoded. A message whose security wraps each send anew (a new message id)
// encodes it again for each attempt; an SNMPv2c InformRequest is the same bytes every time.
using AttemptMessage = std::function<std::optional<std::vector<unsigned char>>(int attempt)>;

// True when a datagram that came from the destination acknowledges the notification.
using Acknowledges = std::function<bool(const unsigned char* bytes, std::size_t length)>;

// Sends attempt 0 and, when `acknowledges` is given, waits -m seconds for an acknowledgement
// after each attempt, sending again up to --retries times; every retransmission and a final
// failure are logged. Within one attempt only the first datagram counts, as it always has
// without retransmissions: an answer that is not an acknowledgement ends that attempt's wait,
// and the next attempt (if any) follows at once. Returns 0 (sent; acknowledged when awaited),
// 1 (never acknowledged) or -2 (the first attempt could not be sent).
int Exchange(kestrune::UdpClient& client, const AttemptMessage& message,
             const Acknowledges& acknowledges);
