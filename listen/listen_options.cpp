/*
 * Turns the receiver's command line into ListenOptions, then turns the SNMPv3 users in it into
 * keyed USM users. parseListenOptions walks argv with getopt_long over a fixed option table and
 * checks each value as it arrives. User options, whether from argv or from a --users file read by
 * readUsersFile, all go through applyUserOption, which attaches each one to the most recently
 * named user. prepareUsers must run after parsing: it sets the engine ID, checks each user's
 * protocol and passphrase combination, falls back to environment variables for passphrases, and
 * builds keys with makeUsmUser. Passphrase text is wiped from argv, from the file buffers and from
 * local copies once it has been copied into SecretBytes.
 */
#include "listen/listen_options.h"

#include <arpa/inet.h>
#include <getopt.h>
#include <netinet/in.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "listen/listener_engine.h"
#include "security/usm_keys.h"
#include "security/usm_protocols.h"

namespace kestrune {

namespace {

// Codes start at 1000 so that no option code can equal the '?' or ':' that getopt_long returns for
// errors, or any character code.
enum OptionCode {
    kListen = 1000,
    kCount,
    kTimeout,
    kCommunity,
    kFormat,
    kVerbose,
    kHelp,
    kVersion,
    kUser,
    kAuth,
    kAuthPass,
    kPriv,
    kPrivPass,
    kUsersFile,
    kEngineId,
};

// Applies one of the user options to the last user named. The secret ones are copied and
// the caller wipes its own copy.
bool applyUserOption(int code, const char* name, std::string_view value,
                     std::vector<UserOption>& users, std::string& error) {
    // Each --user starts a new entry, and every other user option changes users.back(). Order
    // therefore matters: "--auth SHA --user bob" fails, because no user exists yet when --auth is
    // seen.
    if (code == kUser) {
        users.emplace_back();
        users.back().name = std::string(value);
        return true;
    }
    if (users.empty()) {
        error = std::string(name) + " needs a --user before it";
        return false;
    }
    UserOption& user = users.back();
    switch (code) {
        case kAuth:
            user.auth = std::string(value);
            break;
        case kPriv:
            user.priv = std::string(value);
            break;
        case kAuthPass:
            // The Given flag records that the option was present even when its text is empty.
            // passphraseFor then uses that empty text instead of falling back to the environment.
            user.authPass = SecretBytes::FromText(value);
            user.authPassGiven = true;
            break;
        case kPrivPass:
            user.privPass = SecretBytes::FromText(value);
            user.privPassGiven = true;
            break;
        default:
            return false;
    }
    return true;
}

// Maps the words of a users-file line to option codes. Only the "--name value" form is recognised
// here, not "--name=value".
const struct {
    const char* name;
    int code;
} kUserWords[] = {{"--user", kUser},
                  {"--auth", kAuth},
                  {"--auth-pass", kAuthPass},
                  {"--priv", kPriv},
                  {"--priv-pass", kPrivPass}};

// A file of user lines: each holds the user options as on the command line ("--user NAME
// --auth SHA --auth-pass WORD ..."), words separated by blanks; empty lines and lines
// starting with # are skipped. The file's bytes are wiped once read.
bool readUsersFile(const std::string& path, std::vector<UserOption>& users, std::string& error) {
    // The "e" mode flag opens the file close-on-exec (a glibc extension), so the descriptor is not
    // inherited by child processes.
    std::FILE* file = std::fopen(path.c_str(), "re");
    if (file == nullptr) {
        error = "--users: cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    char chunk[4096];
    // The whole file is read into `text` in chunks. The chunk buffer is wiped afterwards because
    // it may still hold a passphrase.
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, n);
    wipeBytes(chunk, sizeof chunk);
    std::fclose(file);
    bool ok = true;
    std::size_t lineNumber = 0;
    // `start` moves one past each newline. A last line with no newline ends at text.size(), and a
    // trailing newline ends the loop because start then equals text.size(). For example, "a\nb"
    // yields the lines "a" and "b".
    for (std::size_t start = 0; ok && start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        ++lineNumber;
        std::vector<std::string_view> words;
        // Splits the line on spaces, tabs and carriage returns, so files with CRLF line endings
        // parse the same way.
        for (std::size_t i = 0; i < line.size();) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
            std::size_t j = i;
            while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
            if (j > i) words.push_back(line.substr(i, j - i));
            i = j;
        }
        // `words` holds only non-empty words, so front().front() is always valid. Only a leading
        // '#' marks a comment; a '#' later on the line is an ordinary value.
        if (words.empty() || words.front().front() == '#') continue;
        // Words are taken in option/value pairs. A dangling option fails: in "--user bob --auth",
        // i=2 and i+1=3 is not below the size 3.
        for (std::size_t i = 0; ok && i < words.size(); i += 2) {
            int code = 0;
            for (const auto& word : kUserWords) {
                if (words[i] == word.name) code = word.code;
            }
            if (code == 0 || i + 1 >= words.size()) {
                error = "--users: line " + std::to_string(lineNumber) + " of " + path +
                        ": expected --user, --auth, --auth-pass, --priv or --priv-pass, each "
                        "with a value";
                ok = false;
                break;
            }
            // The temporary std::string behind the name stays alive until applyUserOption returns,
            // which is as long as `name` is used.
            ok = applyUserOption(code, std::string(words[i]).c_str(), words[i + 1], users, error);
        }
    }
    // Wiped on both success and failure. Error messages hold only the path and the line number,
    // never any of the file's words.
    wipeBytes(text.data(), text.size());
    return ok;
}

// Accepts digits only, at most five of them, so the value stays at or below 99999 and cannot
// overflow before the range check. "0" passes, and binding to port 0 lets the kernel choose the
// port.
bool readPort(const std::string& text, std::uint16_t& port) {
    if (text.empty() || text.size() > 5) return false;
    unsigned long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (value > 65535) return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

}  // namespace

// Resets the address first, so the unused bytes of sockaddr_storage are zero. With brackets,
// "[::1]:162" gives close=4, host "::1" and the port text "162" after close+2. "[::1]" alone fails
// because nothing follows the bracket. An unbracketed IPv6 address such as "::1:162" splits at its
// last colon and fails as IPv4.
bool parseListenAddress(const std::string& text, ListenAddress& address) {
    address = ListenAddress{};
    std::uint16_t port = 0;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
            return false;
        }
        // sockaddr_storage is large enough and aligned for either sockaddr_in6 or sockaddr_in, so
        // it is viewed here as the family's own structure.
        auto& v6 = reinterpret_cast<sockaddr_in6&>(address.address);
        const std::string host = text.substr(1, close - 1);
        if (inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) != 1) return false;
        if (!readPort(text.substr(close + 2), port)) return false;
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        // The size is what bind later uses to know how many bytes of the storage are meaningful.
        address.size = sizeof v6;
        return true;
    }
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    auto& v4 = reinterpret_cast<sockaddr_in&>(address.address);
    const std::string host = text.substr(0, colon);
    if (inet_pton(AF_INET, host.c_str(), &v4.sin_addr) != 1) return false;
    if (!readPort(text.substr(colon + 1), port)) return false;
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    address.size = sizeof v4;
    return true;
}

bool parseListenOptions(int argc, char** argv, ListenOptions& options, std::string& error) {
    // The all-zero last entry ends the table for getopt_long. The codes match OptionCode, so the
    // switch below needs no index lookup.
    static const option kOptions[] = {
        {"listen", required_argument, nullptr, kListen},
        {"count", required_argument, nullptr, kCount},
        {"timeout", required_argument, nullptr, kTimeout},
        {"community", required_argument, nullptr, kCommunity},
        {"format", required_argument, nullptr, kFormat},
        {"verbose", no_argument, nullptr, kVerbose},
        {"help", no_argument, nullptr, kHelp},
        {"version", no_argument, nullptr, kVersion},
        {"user", required_argument, nullptr, kUser},
        {"auth", required_argument, nullptr, kAuth},
        {"auth-pass", required_argument, nullptr, kAuthPass},
        {"priv", required_argument, nullptr, kPriv},
        {"priv-pass", required_argument, nullptr, kPrivPass},
        {"users", required_argument, nullptr, kUsersFile},
        {"engine-id", required_argument, nullptr, kEngineId},
        {nullptr, 0, nullptr, 0},
    };
    options = ListenOptions{};
    // getopt_long keeps its place in globals; 0 starts a fresh scan. Its own messages are
    // silenced so that every error is reported once, by the caller.
    optind = 0;
    opterr = 0;
    for (;;) {
        int index = -1;
        // The leading '+' stops the scan at the first non-option word, which is then refused after
        // the loop. The ':' makes a missing value return ':' instead of '?', so the two errors get
        // separate messages.
        const int code = getopt_long(argc, argv, "+:", kOptions, &index);
        // `index` is set only when a long option matched. The name is built only for the messages
        // of applyUserOption.
        const std::string name = index >= 0 ? std::string("--") + kOptions[index].name : "";
        if (code == -1) break;
        // optarg is null for no_argument options, so those options read an empty value.
        const std::string value = optarg != nullptr ? optarg : "";
        switch (code) {
            case kListen: {
                ListenAddress parsed;
                // The address is only checked here and is kept as text; openSocket parses it again
                // when it opens the socket.
                if (!parseListenAddress(value, parsed)) {
                    error = "--listen: not ADDRESS:PORT with a numeric address: " + value;
                    return false;
                }
                options.listen.push_back(value);
                break;
            }
            case kCount: {
                char* end = nullptr;
                errno = 0;
                // errno catches overflow, and `*end` catches trailing characters. Zero and
                // negative counts are refused, so a count of 0 (no limit) can only come from the
                // default.
                const long n = std::strtol(value.c_str(), &end, 10);
                if (value.empty() || *end != '\0' || errno != 0 || n <= 0) {
                    error = "--count: not a positive whole number: " + value;
                    return false;
                }
                options.count = n;
                break;
            }
            case kTimeout: {
                char* end = nullptr;
                // strtod also accepts forms such as "1e3", "inf" and "nan". isfinite refuses the
                // last two. The bound is 31536000 = 365 × 86400 seconds.
                const double seconds = std::strtod(value.c_str(), &end);
                // Up to a year: beyond it a bound serves no purpose and the arithmetic of
                // deadlines would risk overflow.
                if (value.empty() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0 ||
                    seconds > 31536000) {
                    error = "--timeout: not a number of seconds above 0: " + value;
                    return false;
                }
                options.timeout = seconds;
                break;
            }
            case kCommunity:
                // Communities accumulate with each repeat.
                options.receiver.communities.push_back(value);
                break;
            case kFormat:
                if (value == "text") {
                    options.receiver.format = OutputFormat::kText;
                } else if (value == "json") {
                    options.receiver.format = OutputFormat::kJson;
                } else {
                    error = "--format: text or json, not " + value;
                    return false;
                }
                break;
            case kVerbose:
                options.receiver.verbose = true;
                break;
            case kHelp:
                options.help = true;
                break;
            case kVersion:
                options.version = true;
                break;
            case kUser:
            case kAuth:
            case kPriv:
            case kAuthPass:
            case kPrivPass: {
                const bool ok = applyUserOption(code, name.c_str(), value, options.users, error);
                if (code == kAuthPass || code == kPrivPass) {
                    // Out of the process's command line as soon as it is read, so that it is no
                    // longer shown to others (ps, /proc); the copy in `value` is wiped too.
                    wipeBytes(optarg, std::strlen(optarg));
                    wipeBytes(const_cast<char*>(value.data()), value.size());
                }
                // The passphrase words are wiped before this early return, so a refused option
                // still leaves no passphrase in argv.
                if (!ok) return false;
                break;
            }
            case kUsersFile:
                // The file's users are appended to the same list at the point where --users
                // appears. A following --auth therefore applies to the file's last user.
                if (!readUsersFile(value, options.users, error)) return false;
                break;
            case kEngineId:
                options.engineIdHex = value;
                break;
            // ':' means a value was missing, and anything else unmatched means an unknown option.
            // argv[optind - 1] is the word that getopt_long just consumed.
            case ':':
                error = std::string(argv[optind - 1]) + ": needs a value";
                return false;
            default:
                error = std::string("unknown option: ") + argv[optind - 1];
                return false;
        }
    }
    // Because of the '+' in the option string, any word that is not an option ends the scan and
    // lands here.
    if (optind < argc) {
        error = std::string("unexpected word: ") + argv[optind];
        return false;
    }
    // Only when no --listen was given; the default is the standard notification port on every IPv4
    // address.
    if (options.listen.empty()) options.listen.emplace_back("0.0.0.0:162");
    return true;
}

namespace {

// A "0x" or "0X" prefix is dropped only when something follows it, so "0x" alone fails on the 'x'.
// Odd lengths are refused. For example, "0x8000" gives the bytes 0x80 and 0x00.
bool readHex(std::string_view text, std::vector<std::uint8_t>& bytes) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    if (text.size() % 2 != 0) return false;
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned int byte = 0;
        for (std::size_t k = i; k < i + 2; ++k) {
            const char c = text[k];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) return false;
            byte = byte * 16 + static_cast<unsigned int>(digit);
        }
        bytes.push_back(static_cast<std::uint8_t>(byte));
    }
    return true;
}

// The passphrase given for a protocol, else the one in the environment variable.
const SecretBytes* passphraseFor(bool given, const SecretBytes& passphrase, const char* variable,
                                 SecretBytes& fromEnvironment) {
    // A given passphrase wins even when it is empty. The result points into either `passphrase` or
    // `fromEnvironment`, so it lives only as long as the caller's objects.
    if (given) return &passphrase;
    const char* text = std::getenv(variable);
    if (text == nullptr) return nullptr;
    fromEnvironment = SecretBytes::FromText(text);
    return &fromEnvironment;
}

}  // namespace

// usm.users is rebuilt from scratch on each call. A failure returns on the first bad user and
// leaves the users before it in place.
bool prepareUsers(ListenOptions& options, std::string& error) {
    UsmReceiverSettings& usm = options.receiver.usm;
    if (!options.engineIdHex.empty()) {
        // The engine ID must be 5 to 32 bytes after hex decoding. For example, "800000" decodes to
        // 3 bytes and is refused.
        if (!readHex(options.engineIdHex, usm.engineId) || usm.engineId.size() < 5 ||
            usm.engineId.size() > 32) {
            error = "--engine-id: not 5 to 32 bytes in hex: " + options.engineIdHex;
            return false;
        }
    } else {
        usm.engineId = listenerEngineId();
    }
    usm.users.clear();
    for (const UserOption& option : options.users) {
        const std::string who = "user " + option.name + ": ";
        if (option.name.empty() || option.name.size() > 32) {
            error = "--user: a name of 1 to 32 bytes, not \"" + option.name + "\"";
            return false;
        }
        // Duplicates are found by comparing against the users already built, so the second
        // occurrence of a name is the one reported.
        for (const UsmUser& earlier : usm.users) {
            if (earlier.name == option.name) {
                error = who + "given twice";
                return false;
            }
        }
        AuthProtocol auth = AuthProtocol::kNone;
        PrivProtocol priv = PrivProtocol::kNone;
        if (!option.auth.empty()) {
            const ProtocolNameStatus status = parseAuthProtocol(option.auth, auth);
            if (status != ProtocolNameStatus::kOk) {
                error = who + "--auth " + option.auth +
                        (status == ProtocolNameStatus::kRefused ? ": refused as insecure"
                                                                : ": unknown protocol") +
                        " (MD5, SHA, SHA-224, SHA-256, SHA-384, SHA-512)";
                return false;
            }
        }
        if (!option.priv.empty()) {
            const ProtocolNameStatus status = parsePrivProtocol(option.priv, priv);
            if (status != ProtocolNameStatus::kOk) {
                error = who + "--priv " + option.priv +
                        (status == ProtocolNameStatus::kRefused ? ": refused as insecure"
                                                                : ": unknown protocol") +
                        " (AES, AES-192, AES-256)";
                return false;
            }
        }
        // Privacy and passphrases are meaningful only with authentication, so a user with --priv
        // but no --auth is refused here rather than in key derivation.
        if (auth == AuthProtocol::kNone &&
            (option.authPassGiven || priv != PrivProtocol::kNone || option.privPassGiven)) {
            error = who + "a passphrase or privacy needs --auth PROTOCOL";
            return false;
        }
        if (priv == PrivProtocol::kNone && option.privPassGiven) {
            error = who + "--priv-pass needs --priv PROTOCOL";
            return false;
        }
        // The environment copies live for one loop pass, long enough for makeUsmUser to read them
        // through authPass and privPass.
        SecretBytes authEnv;
        SecretBytes privEnv;
        const SecretBytes* authPass = nullptr;
        const SecretBytes* privPass = nullptr;
        if (auth != AuthProtocol::kNone) {
            authPass =
                passphraseFor(option.authPassGiven, option.authPass, "KESTRUNE_AUTH_PASS", authEnv);
            if (authPass == nullptr) {
                error = who + "no --auth-pass and no KESTRUNE_AUTH_PASS";
                return false;
            }
        }
        if (priv != PrivProtocol::kNone) {
            privPass =
                passphraseFor(option.privPassGiven, option.privPass, "KESTRUNE_PRIV_PASS", privEnv);
            if (privPass == nullptr) {
                error = who + "no --priv-pass and no KESTRUNE_PRIV_PASS";
                return false;
            }
        }
        UsmUser user;
        // An empty text is passed for a protocol that is not in use. makeUsmUser's own checks,
        // such as passphrase length, come back as a KeyStatus whose text is reported.
        const KeyStatus status =
            makeUsmUser(option.name, auth, authPass != nullptr ? authPass->text() : "", priv,
                        privPass != nullptr ? privPass->text() : "", user);
        if (status != KeyStatus::kOk) {
            error = who + keyStatusText(status);
            return false;
        }
        usm.users.push_back(std::move(user));
    }
    return true;
}

// Returns a string literal, so the caller needs no storage of its own.
const char* listenUsage() {
    return "Usage: kestrune-listen [options]\n"
           "Receives SNMP notifications and prints each one; acknowledges InformRequests.\n"
           "\n"
           "  --listen ADDRESS:PORT  where to listen (default 0.0.0.0:162; IPv6 as [::]:162);\n"
           "                         may be given more than once\n"
           "  --community NAME       accept only this community (repeatable; default: any)\n"
           "  --count N              exit (status 0) after N notifications were shown\n"
           "  --timeout SECONDS      exit (status 1) when SECONDS pass first\n"
           "  --format text|json     header line and decoded fields, or one JSON object a line\n"
           "  --verbose              report refused datagrams on standard error\n"
           "SNMPv3 (traps from any engine; informs to this receiver's engine ID):\n"
           "  --user NAME            a user (repeatable); the options below apply to the last\n"
           "  --auth PROTOCOL        MD5, SHA, SHA-224, SHA-256, SHA-384 or SHA-512\n"
           "  --auth-pass PHRASE     (or KESTRUNE_AUTH_PASS in the environment)\n"
           "  --priv PROTOCOL        AES, AES-192 or AES-256\n"
           "  --priv-pass PHRASE     (or KESTRUNE_PRIV_PASS in the environment)\n"
           "  --users FILE           user lines, each with the options above\n"
           "  --engine-id HEX        this receiver's engine ID (default: derived from the host)\n"
           "  --help                 show this text\n"
           "  --version              show the version\n";
}

}  // namespace kestrune
