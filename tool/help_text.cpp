/*
 * Writes the program's full help to a stream: one version line built from gProgramVersion, then
 * the fixed text kHelp copied byte for byte. Only the version is formatted at run time. The text
 * sits in an anonymous namespace, so PrintHelp is its only reader. The text is fixed at compile
 * time and reads no setting, so a default or limit changed elsewhere shows up here only when its
 * line in kHelp is edited too.
 */
#include "tool/help_text.h"

#include "tool/settings.h"

namespace {

// A raw string literal, so the brackets, quotes and backslash-free layout are taken exactly as
// written and need no escapes. The one sequence it must never contain is a closing parenthesis
// followed by a double quote, which would end the literal early. The usage line follows the
// opening delimiter directly, so the output has no leading blank line, and the newline before the
// closing delimiter ends the last line. As a char array its size counts a terminating NUL as well.
constexpr char kHelp[] = R"(Usage: kestrune [v1 | v2 | v3 | inform] -d host[:port] [option ...]
       kestrune -f file [option ...]
       kestrune -h | --help | dumpVer

Sends one SNMP notification as one UDP datagram: an SNMPv1 Trap (the default),
an SNMPv2c Trap, an SNMPv2c InformRequest, which the manager must answer, or
their SNMPv3 forms, authenticated and encrypted.

Kind of message (a word; the last one wins, but nothing switches back to v1):
  v1               SNMPv1 Trap (the default)
  v2, v2c          SNMPv2c Trap
  inform           SNMPv2c InformRequest; waits for the manager's GetResponse
  v3               SNMPv3 Trap, or with inform an SNMPv3 InformRequest (see
                   SNMPv3 below)

Options (each takes the next word as its argument, -v the next three; upper
and lower case letters act alike):
  -d host[:port]   destination: IPv4 address, host name or [IPv6 address], and
                   UDP port 0..65535 (default 162); the only option always
                   needed. A name goes to its first IPv4 address, or to its
                   first IPv6 address when it has no IPv4 one
  -c community     community (default public)
  -o oid           sender's OID: the SNMPv1 enterprise, and the base of an
                   SNMPv2c enterprise trap OID (default 1.3.6.1.4.1.32473)
  -i address       SNMPv1 agent address, dotted IPv4 (default: the address of
                   the local host name, else 240.30.20.10)
  -g number        generic trap type 0..6 (default 6, enterprise-specific);
                   in SNMPv2c, 0..5 give the trap OID 1.3.6.1.6.3.1.1.5.(g+1)
                   and any other the OID given with -o, then .0.specific
  -s number        specific trap type 0..2147483647 (default 1)
  -t number        time stamp in hundredths of a second, 0..4294967295
                   (default: the system uptime)
  -r number        request-id of an SNMPv2c message, a signed 32-bit number
                   (default: the current time in seconds)
  -m seconds       how long to wait for the answer to an InformRequest
                   (default 5; 0 waits without limit)
  -p a|h|b         print the message decoded (a), as hex bytes (h) or both (b)
                   on standard output instead of sending it
  -l file          append errors and warnings to this log file
  -f file          read options from a file; honoured only as one of the
                   first three words
  -v oid type data add a binding; the type is one letter:
                     s  text, taken byte for byte (at most 65535 bytes)
                     h  octets in hex: an x, then two hex digits per octet
                     a  IPv4 address, four numbers 0..255 (192.0.2.1)
                     o  object identifier (1.3.6.1.2.1.1.5.0)
                     i  Integer32, -2147483648..2147483647
                     c  Counter32, 0..4294967295
                     g  Gauge32, 0..4294967295
                     t  TimeTicks in hundredths of a second, 0..4294967295
  -z word          no effect
  -h               the short usage text (as one of the first three words)
  dumpVer          the version banner (as one of the first three words)

Long options (on the command line "--name" or "--name value"; in an options
file a line of the same form):
  --strict         check every input before anything is sent (see below)
  --retries n      send an unanswered InformRequest again, with the same
                   request-id, up to n times, each after -m seconds (default 0)
  --source address[:port]
                   send from this local IPv4 or [IPv6] address (and port)
  --help           this help

SNMPv3 (with v3; long options as above; "kestrune v3 --user u -p a" shows the
default engine ID that a manager needs for traps):
  --user name      user (security name); required
  --auth protocol  MD5, SHA, SHA-224, SHA-256, SHA-384 or SHA-512 (any case,
                   hyphen optional): authNoPriv
  --auth-pass text authentication passphrase, 8 characters or more
  --priv protocol  AES, AES-192 or AES-256 (DES is refused); with --auth:
                   authPriv
  --priv-pass text privacy passphrase, 8 characters or more
  --auth-key hex   master keys (Ku) instead of passphrases
  --priv-key hex
  --engine-id hex  kestrune's engine ID for traps (default: stable per host)
  --context name   context name (default empty)
  The passphrases may come from KESTRUNE_AUTH_PASS and KESTRUNE_PRIV_PASS
  instead, which other users cannot read as they can a command line. A mistake
  in these settings sends nothing, in every mode: exit status 254.

Options file: one option per line, written as on the command line; a -v
line's data runs to the end of the line, blanks included; a v2 or inform line
chooses the kind; other lines (empty, # comments) are ignored. The file is read
first, so command-line options win; its bindings come first.

Numbers are 32-bit. Outside strict mode a number is read up to its first
character that is not a digit (no digits read 0), a value beyond the signed
32-bit range takes the nearer bound, and in an unsigned value (-t; c, g and t
data) -1 stands for 4294967295. No input is ever refused and the run goes on.

Strict mode (--strict, or KESTRUNE_STRICT=1 in the environment): every input
is checked first; each problem is printed on standard error as one line
"kestrune: <where>: <what is wrong>", where <where> is "command line" or
FILE:LINE of an options file, and logged when -l is given; the run then ends
with 254 and nothing is sent or displayed. Unsigned values and OID arcs are
then taken as written, up to 4294967295.

Exit status:
  0    trap sent; InformRequest answered; -h, --help, dumpVer
  1    InformRequest not answered in time, or refused with an SNMPv3 Report;
       every display run (-p)
  254  no -d; the message could not be sent (the host does not resolve, the
       port is out of range or -d [...] malformed, --source is malformed or
       cannot be bound, the socket or the send failed); a mistake in the
       SNMPv3 settings; in strict mode, any problem with the input
  255  an SNMP failure

Outside strict mode nothing is printed on standard error: errors and warnings
go only to the log file named with -l.
)";

}  // namespace

// Takes any open stream, for example stdout. It neither flushes nor reports failure, so a failed
// write is left in the stream's error state for the caller to find.
void PrintHelp(std::FILE* out) {
    // The version line comes first, so the output opens with "kestrune <version>" and then the
    // Usage lines.
    std::fprintf(out, "kestrune %s\n", gProgramVersion);
    // sizeof kHelp minus one is the text without its NUL, known at compile time, so no length scan
    // is needed. fwrite copies the bytes unformatted, so a '%' in the help would print as itself
    // rather than be read as a conversion, as it would be if the text were passed to fprintf as a
    // format.
    std::fwrite(kHelp, 1, sizeof kHelp - 1, out);
}
