#include "listen/listen_options.h"

#include <arpa/inet.h>
#include <getopt.h>
#include <netinet/in.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kestrune {

namespace {

enum OptionCode {
    kListen = 1000,
    kCount,
    kTimeout,
    kCommunity,
    kFormat,
    kVerbose,
    kHelp,
    kVersion,
};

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

bool parseListenAddress(const std::string& text, ListenAddress& address) {
    address = ListenAddress{};
    std::uint16_t port = 0;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
            return false;
        }
        auto& v6 = reinterpret_cast<sockaddr_in6&>(address.address);
        const std::string host = text.substr(1, close - 1);
        if (inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) != 1) return false;
        if (!readPort(text.substr(close + 2), port)) return false;
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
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
    static const option kOptions[] = {
        {"listen", required_argument, nullptr, kListen},
        {"count", required_argument, nullptr, kCount},
        {"timeout", required_argument, nullptr, kTimeout},
        {"community", required_argument, nullptr, kCommunity},
        {"format", required_argument, nullptr, kFormat},
        {"verbose", no_argument, nullptr, kVerbose},
        {"help", no_argument, nullptr, kHelp},
        {"version", no_argument, nullptr, kVersion},
        {nullptr, 0, nullptr, 0},
    };
    options = ListenOptions{};
    // getopt_long keeps its place in globals; 0 starts a fresh scan. Its own messages are
    // silenced so that every error is reported once, by the caller.
    optind = 0;
    opterr = 0;
    for (;;) {
        const int previous = optind;
        const int code = getopt_long(argc, argv, "+:", kOptions, nullptr);
        if (code == -1) break;
        const std::string value = optarg != nullptr ? optarg : "";
        switch (code) {
            case kListen: {
                ListenAddress parsed;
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
            case ':':
                error = std::string(argv[previous]) + ": needs a value";
                return false;
            default:
                error = std::string("unknown option: ") + (previous < argc ? argv[previous] : "?");
                return false;
        }
    }
    if (optind < argc) {
        error = std::string("unexpected word: ") + argv[optind];
        return false;
    }
    if (options.listen.empty()) options.listen.emplace_back("0.0.0.0:162");
    return true;
}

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
           "  --help                 show this text\n"
           "  --version              show the version\n";
}

}  // namespace kestrune
