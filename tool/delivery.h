#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "transport/udp_client.h"

// Sends gPacket to the destination of the settings and, for an InformRequest, waits for the
// matching GetResponse. Returns the run's result.
int Deliver();

// The pieces of a delivery, for every kind of notification: SNMPv1/v2c use them through
// Deliver(), SNMPv3 through tool/v3_delivery.cpp, so that every version reaches the manager
// by the same client and the same exchange with its retransmissions.

// Readies `client` for the destination, port and source of the settings. Returns false, after
// the log line that says why, when nothing can be sent (the run's result is then -2).
bool OpenClient(kestrune::UdpClient& client);

// The message of one attempt (0 for the first send, 1.. for the retransmissions), or nothing
// when it cannot be encoded. A message whose security wraps each send anew (SNMPv3: a new
// msgID) encodes it again for each attempt; an SNMPv2c InformRequest is the same bytes every
// time.
using AttemptMessage = std::function<std::optional<std::vector<unsigned char>>(int attempt)>;

// What a datagram means for the exchange.
enum class Verdict {
    kAcknowledged,     // the exchange succeeded
    kNotAcknowledged,  // ends this attempt's wait: SNMPv1/v2c count only the first datagram
    kIgnored,          // proves nothing, the wait goes on (SNMPv3: it did not authenticate)
    kSendAgainNow,     // the manager asks for the message anew at once; not a retransmission
    kRefused,          // the manager refused it: no further attempt is made
};
// Judges one datagram. `bytes` is null (and `length` 0) for a datagram that came from
// anywhere but the destination's address and port.
using Judge = std::function<Verdict(const unsigned char* bytes, std::size_t length)>;

// Sends attempt 0 and, when `judge` is given, waits -m seconds for the answer after each
// attempt, sending again up to --retries times; every retransmission and a final failure are
// logged, the message named `what` ("INFORM"). `firstWait`, when given, replaces -m for the
// first attempt's wait (SNMPv3: what the discovery left of -m). Returns 0 (sent;
// acknowledged when awaited), 1 (never acknowledged, or refused) or -2 (the first attempt
// could not be sent).
int Exchange(kestrune::UdpClient& client, const AttemptMessage& message, const Judge& judge,
             const char* what = "INFORM",
             std::optional<std::chrono::steady_clock::duration> firstWait = std::nullopt);

// How long -m makes an attempt wait: 0 waits without limit (a century), a negative value is
// read as the unsigned number of seconds it stands for, as the client always counted.
std::chrono::steady_clock::duration AttemptWait();
