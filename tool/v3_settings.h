#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "message/v3_message.h"
#include "security/secret_bytes.h"
#include "security/usm_keys.h"
#include "security/usm_protocols.h"

// The SNMPv3 settings of one run, as the long options (--user, --auth, ...) and the
// environment give them, and what they are checked and turned into before anything is built.
//
// Secrets (passphrases, master keys and the hex text of keys) are held only in SecretBytes,
// which wipes them; nothing here ever writes one to the log or a display.

// How a user's secret for one protocol was given. The last option that gives it wins, whether
// it is a passphrase or a key, so the command line wins over the options file (read first);
// the environment fills in a passphrase only when neither gave one.
enum class SecretForm { kNone, kPassphrase, kMasterKeyHex };

struct V3Settings {
    bool userGiven = false;
    std::string user;
    std::string authName;  // the protocol name as written; empty: none given
    std::string privName;
    SecretForm authForm = SecretForm::kNone;
    kestrune::SecretBytes authSecret;  // the passphrase, or the key's hex text
    SecretForm privForm = SecretForm::kNone;
    kestrune::SecretBytes privSecret;
    bool engineIdGiven = false;
    std::string engineIdHex;
    std::string context;
};

extern V3Settings gV3;

// Back to the defaults, wiping any secret held.
void ResetV3Settings();

// The long options' actions (see long_options.cpp). The secret ones copy the text into
// gV3; the caller wipes its own copy.
void ApplyUser(const char* value);
void ApplyAuthProtocol(const char* value);
void ApplyAuthPassphrase(const char* value);
void ApplyAuthKey(const char* value);
void ApplyPrivProtocol(const char* value);
void ApplyPrivPassphrase(const char* value);
void ApplyPrivKey(const char* value);
void ApplyEngineId(const char* value);
void ApplyContext(const char* value);

// The checked SNMPv3 plan of a run: the security level that follows from what was given, the
// user with its master keys (Ku), and kestrune's own engine ID for traps.
struct V3Plan {
    kestrune::SecurityLevel level = kestrune::SecurityLevel::kNoAuthNoPriv;
    kestrune::UsmUser user;
    std::string context;
    std::vector<std::uint8_t> ownEngineId;
};

// Checks gV3 (with KESTRUNE_AUTH_PASS / KESTRUNE_PRIV_PASS from the environment where no
// passphrase or key was given) and makes the plan. On a mistake returns false and sets
// `problem` to a plain description of it, which never holds a secret. The passphrases are
// turned into keys here (about 1 MiB of hashing each).
[[nodiscard]] bool PrepareV3(V3Plan& plan, std::string& problem);

// Reads hex digits (an optional leading "0x" or "0X"; blanks and colons between byte pairs
// are not accepted) into `bytes`. False on anything else or an odd count.
[[nodiscard]] bool ReadHex(std::string_view text, std::vector<std::uint8_t>& bytes);
