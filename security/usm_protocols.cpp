/*
 * Translates the User-based Security Model's protocol names to and from the AuthProtocol and
 * PrivProtocol enums, and reports each protocol's sizes in bytes. A name is first normalised, with
 * upper case and letter-digit hyphens removed, and then compared exactly against a small static
 * table; the first match wins. A privacy name that misses the table but hits a refusal list gives
 * kRefused rather than kUnknown. The naming and size functions are separate switches with no
 * shared state, and each answers "none" or 0 for kNone and for any value outside the enum.
 */
#include "security/usm_protocols.h"

#include <cctype>
#include <string>

namespace kestrune {

namespace {

// Upper case, without a hyphen between a letter and a digit: "sha-256" and "SHA256" read
// alike; any other hyphen stays, so "AES-" names nothing.
std::string normalise(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // Both neighbours must exist, so a leading or trailing hyphen stays. "sha-256" loses the
        // '-' at index 3, which sits between 'a' and '2', and becomes "SHA256", while "DES-EDE"
        // keeps its hyphen because 'E' is not a digit.
        if (c == '-' && i > 0 && i + 1 < name.size() && std::isalpha(static_cast<unsigned char>(name[i - 1])) &&
            std::isdigit(static_cast<unsigned char>(name[i + 1]))) {
            continue;
        }
        // The casts to unsigned char keep bytes above 0x7F out of the negative range, which
        // isalpha, isdigit and toupper must not be given.
        out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return out;
}

}  // namespace

ProtocolNameStatus parseAuthProtocol(std::string_view name, AuthProtocol& protocol) {
    struct Entry {
        const char* name;
        AuthProtocol protocol;
    };
    // Entries are written in normalised form, since only normalised keys are compared; "SHA-1" and
    // "sha1" both reach the "SHA1" row.
    static constexpr Entry kNames[] = {
        {"MD5", AuthProtocol::kMd5},       {"SHA", AuthProtocol::kSha1},
        {"SHA1", AuthProtocol::kSha1},     {"SHA224", AuthProtocol::kSha224},
        {"SHA256", AuthProtocol::kSha256}, {"SHA384", AuthProtocol::kSha384},
        {"SHA512", AuthProtocol::kSha512},
    };
    const std::string key = normalise(name);
    for (const Entry& entry : kNames) {
        if (key == entry.name) {
            protocol = entry.protocol;
            return ProtocolNameStatus::kOk;
        }
    }
    return ProtocolNameStatus::kUnknown;
}

ProtocolNameStatus parsePrivProtocol(std::string_view name, PrivProtocol& protocol) {
    struct Entry {
        const char* name;
        PrivProtocol protocol;
    };
    static constexpr Entry kNames[] = {
        {"AES", PrivProtocol::kAes128},
        {"AES128", PrivProtocol::kAes128},
        {"AES192", PrivProtocol::kAes192},
        {"AES256", PrivProtocol::kAes256},
    };
    // DES is broken: asking for it is an error the caller reports, never a fallback.
    static constexpr const char* kRefused[] = {"DES", "3DES", "DESEDE", "3DESEDE", "DES-EDE",
                                                 "3DES-EDE"};
    // The refusal list holds normalised spellings, which is why "DES-EDE" keeps its hyphen while
    // "DESEDE" covers the form written without one.
    const std::string key = normalise(name);
    for (const Entry& entry : kNames) {
        if (key == entry.name) {
            protocol = entry.protocol;
            return ProtocolNameStatus::kOk;
        }
    }
    // Refusal is tested only after no accepted name matched.
    for (const char* refused : kRefused) {
        if (key == refused) return ProtocolNameStatus::kRefused;
    }
    return ProtocolNameStatus::kUnknown;
}

// Each canonical name parses back to its own value through normalise ("SHA-224" becomes "SHA224"),
// except "none", which is in no table and gives kUnknown.
const char* authProtocolName(AuthProtocol protocol) {
    switch (protocol) {
        case AuthProtocol::kNone: return "none";
        case AuthProtocol::kMd5: return "MD5";
        case AuthProtocol::kSha1: return "SHA";
        case AuthProtocol::kSha224: return "SHA-224";
        case AuthProtocol::kSha256: return "SHA-256";
        case AuthProtocol::kSha384: return "SHA-384";
        case AuthProtocol::kSha512: return "SHA-512";
    }
    return "none";
}

const char* privProtocolName(PrivProtocol protocol) {
    switch (protocol) {
        case PrivProtocol::kNone: return "none";
        case PrivProtocol::kAes128: return "AES";
        case PrivProtocol::kAes192: return "AES-192";
        case PrivProtocol::kAes256: return "AES-256";
    }
    return "none";
}

std::size_t hashLength(AuthProtocol protocol) {
    switch (protocol) {
        case AuthProtocol::kNone: return 0;
        case AuthProtocol::kMd5: return 16;
        case AuthProtocol::kSha1: return 20;
        case AuthProtocol::kSha224: return 28;
        case AuthProtocol::kSha256: return 32;
        case AuthProtocol::kSha384: return 48;
        case AuthProtocol::kSha512: return 64;
    }
    return 0;
}

// For every protocol but kNone this is shorter than hashLength: SHA-256 carries 24 of its 32
// bytes, and MD5 carries 12 of 16.
std::size_t authParameterLength(AuthProtocol protocol) {
    switch (protocol) {
        case AuthProtocol::kNone: return 0;
        case AuthProtocol::kMd5: return 12;
        case AuthProtocol::kSha1: return 12;
        case AuthProtocol::kSha224: return 16;
        case AuthProtocol::kSha256: return 24;
        case AuthProtocol::kSha384: return 32;
        case AuthProtocol::kSha512: return 48;
    }
    return 0;
}

std::size_t privKeyLength(PrivProtocol protocol) {
    switch (protocol) {
        case PrivProtocol::kNone: return 0;
        case PrivProtocol::kAes128: return 16;
        case PrivProtocol::kAes192: return 24;
        case PrivProtocol::kAes256: return 32;
    }
    return 0;
}

}  // namespace kestrune
