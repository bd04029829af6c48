#pragma once

#include <string>
#include <string_view>

#include "transport/resolver.h"

// The address forms that options write out: a bracketed IPv6 address ("[2001:db8::1]" or
// "[2001:db8::1]:10162", a zone such as %eth0 allowed inside the brackets) and a local source
// address (an IPv4 dotted quad or a bracketed IPv6 address, each with an optional ":PORT").
// A port is 1 to 5 decimal digits with a value from 0 to 65535, nothing else.
//
// Each reader returns an empty text on success, or the problem in a few words ("no closing
// bracket", ...) for the caller to put into its log line; on failure the outputs are left as
// they were.

// Reads "[IPV6]" or "[IPV6]:PORT" (`text` starts with '['). `address` receives the text
// between the brackets; `port` receives the port when one is written, and is left alone
// otherwise.
std::string ReadBracketedAddress(std::string_view text, std::string& address, int& port);

// Reads a source address "IPV4[:PORT]" or "[IPV6][:PORT]" into a socket address (port 0 when
// none is written: an ephemeral one).
std::string ReadSourceAddress(std::string_view text, kestrune::SocketAddress& source);
