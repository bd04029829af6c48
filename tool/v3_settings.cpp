#include "tool/v3_settings.h"

#include <cstdlib>
#include <cstring>

#include "tool/local_engine.h"
#include "tool/settings.h"

using namespace kestrune;

V3Settings gV3;

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view WithoutHexPrefix(std::string_view text) {
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        return text.substr(2);
    }
    return text;
}

// Decodes the hex digits of `text` into `out` (text.size() / 2 bytes). REQUIRES: an even
// count of hex digits, checked by HexByteCount.
void DecodeHex(std::string_view text, std::uint8_t* out) {
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        out[i / 2] = static_cast<std::uint8_t>(HexDigit(text[i]) * 16 + HexDigit(text[i + 1]));
    }
}

// The number of bytes `text` (without its prefix) spells in hex, or -1 when it is not hex.
long HexByteCount(std::string_view text) {
    if (text.size() % 2 != 0) return -1;
    for (const char c : text) {
        if (HexDigit(c) < 0) return -1;
    }
    return static_cast<long>(text.size() / 2);
}

void SetSecret(SecretForm& form, SecretBytes& secret, SecretForm newForm, const char* value) {
    form = newForm;
    secret = SecretBytes::FromText(value);
}

// A secret from the environment, only where no option gave one. The environment's own copy
// is left alone: the C library owns it, and only the process's owner can read it.
void FillFromEnvironment(SecretForm& form, SecretBytes& secret, const char* variable) {
    if (form != SecretForm::kNone) return;
    const char* value = std::getenv(variable);
    if (value == nullptr) return;
    SetSecret(form, secret, SecretForm::kPassphrase, value);
}

// Turns one secret into a master key (Ku) for `auth`. `what` names it in a problem text.
bool MakeMasterKey(AuthProtocol auth, SecretForm form, const SecretBytes& secret,
                   const char* what, SecretBytes& key, std::string& problem) {
    if (form == SecretForm::kPassphrase) {
        const KeyStatus status = passphraseToKey(auth, secret.text(), key);
        if (status == KeyStatus::kOk) return true;
        problem = std::string(what) + " passphrase: " + keyStatusText(status);
        return false;
    }
    const std::string_view digits = WithoutHexPrefix(secret.text());
    const long count = HexByteCount(digits);
    if (count < 0) {
        problem = std::string(what) + " key is not an even number of hex digits";
        return false;
    }
    if (static_cast<std::size_t>(count) != hashLength(auth)) {
        problem = std::string(what) + " key has " + std::to_string(count) + " bytes; " +
                  authProtocolName(auth) + " needs " + std::to_string(hashLength(auth));
        return false;
    }
    key = SecretBytes(static_cast<std::size_t>(count));
    DecodeHex(digits, key.data());
    return true;
}

constexpr std::size_t kMaxUserName = 32;

}  // namespace

bool ReadHex(std::string_view text, std::vector<std::uint8_t>& bytes) {
    const std::string_view digits = WithoutHexPrefix(text);
    const long count = HexByteCount(digits);
    if (count < 0) return false;
    bytes.assign(static_cast<std::size_t>(count), 0);
    DecodeHex(digits, bytes.data());
    return true;
}

void ResetV3Settings() {
    gV3 = V3Settings();
}

void ApplyUser(const char* value) {
    gV3.userGiven = true;
    gV3.user = value;
}

void ApplyAuthProtocol(const char* value) {
    gV3.authName = value;
}

void ApplyAuthPassphrase(const char* value) {
    SetSecret(gV3.authForm, gV3.authSecret, SecretForm::kPassphrase, value);
}

void ApplyAuthKey(const char* value) {
    SetSecret(gV3.authForm, gV3.authSecret, SecretForm::kMasterKeyHex, value);
}

void ApplyPrivProtocol(const char* value) {
    gV3.privName = value;
}

void ApplyPrivPassphrase(const char* value) {
    SetSecret(gV3.privForm, gV3.privSecret, SecretForm::kPassphrase, value);
}

void ApplyPrivKey(const char* value) {
    SetSecret(gV3.privForm, gV3.privSecret, SecretForm::kMasterKeyHex, value);
}

void ApplyEngineId(const char* value) {
    gV3.engineIdGiven = true;
    gV3.engineIdHex = value;
}

void ApplyContext(const char* value) {
    gV3.context = value;
}

bool PrepareV3(V3Plan& plan, std::string& problem) {
    if (!gV3.userGiven) {
        problem = "SNMPv3 needs a user name: --user NAME";
        return false;
    }
    if (gV3.user.size() > kMaxUserName) {
        problem = "the user name has " + std::to_string(gV3.user.size()) +
                  " bytes; SNMPv3 allows at most 32";
        return false;
    }
    plan.user.name = gV3.user;
    plan.context = gV3.context;

    AuthProtocol auth = AuthProtocol::kNone;
    if (!gV3.authName.empty()) {
        const ProtocolNameStatus status = parseAuthProtocol(gV3.authName, auth);
        if (status != ProtocolNameStatus::kOk) {
            problem = "unknown authentication protocol \"" + gV3.authName +
                      "\" (MD5, SHA, SHA-224, SHA-256, SHA-384 or SHA-512)";
            return false;
        }
    }
    PrivProtocol priv = PrivProtocol::kNone;
    if (!gV3.privName.empty()) {
        const ProtocolNameStatus status = parsePrivProtocol(gV3.privName, priv);
        if (status == ProtocolNameStatus::kRefused) {
            problem = "privacy protocol \"" + gV3.privName +
                      "\" is refused: DES is broken; use AES, AES-192 or AES-256";
            return false;
        }
        if (status != ProtocolNameStatus::kOk) {
            problem = "unknown privacy protocol \"" + gV3.privName +
                      "\" (AES, AES-192 or AES-256)";
            return false;
        }
    }
    if (priv != PrivProtocol::kNone && auth == AuthProtocol::kNone) {
        problem = "privacy needs authentication: --priv without --auth";
        return false;
    }
    // A passphrase or key given on the command line or in a file without its protocol is a
    // mistake worth naming; one in the environment is ignored, since the environment may be
    // shared by runs at every security level.
    if (auth == AuthProtocol::kNone && gV3.authForm != SecretForm::kNone) {
        problem = "an authentication passphrase or key without --auth PROTOCOL";
        return false;
    }
    if (priv == PrivProtocol::kNone && gV3.privForm != SecretForm::kNone) {
        problem = "a privacy passphrase or key without --priv PROTOCOL";
        return false;
    }

    if (auth != AuthProtocol::kNone) {
        FillFromEnvironment(gV3.authForm, gV3.authSecret, "KESTRUNE_AUTH_PASS");
        if (gV3.authForm == SecretForm::kNone) {
            problem = "--auth needs --auth-pass, --auth-key or KESTRUNE_AUTH_PASS";
            return false;
        }
        if (!MakeMasterKey(auth, gV3.authForm, gV3.authSecret, "authentication",
                           plan.user.authKey, problem)) {
            return false;
        }
        plan.user.auth = auth;
    }
    if (priv != PrivProtocol::kNone) {
        // The privacy passphrase is never taken from the authentication one: a user who
        // means the same text says so.
        FillFromEnvironment(gV3.privForm, gV3.privSecret, "KESTRUNE_PRIV_PASS");
        if (gV3.privForm == SecretForm::kNone) {
            problem = "--priv needs --priv-pass, --priv-key or KESTRUNE_PRIV_PASS";
            return false;
        }
        if (!MakeMasterKey(auth, gV3.privForm, gV3.privSecret, "privacy", plan.user.privKey,
                           problem)) {
            return false;
        }
        plan.user.priv = priv;
    }
    // The texts are no longer needed once they are keys.
    gV3.authSecret.Clear();
    gV3.privSecret.Clear();
    plan.level = priv != PrivProtocol::kNone   ? SecurityLevel::kAuthPriv
                 : auth != AuthProtocol::kNone ? SecurityLevel::kAuthNoPriv
                                               : SecurityLevel::kNoAuthNoPriv;

    if (gV3.engineIdGiven) {
        if (!ReadHex(gV3.engineIdHex, plan.ownEngineId) || plan.ownEngineId.size() < 5 ||
            plan.ownEngineId.size() > 32) {
            problem = "--engine-id \"" + gV3.engineIdHex +
                      "\" is not an engine ID: 5 to 32 bytes in hex";
            return false;
        }
    } else if (gInform != 1) {
        plan.ownEngineId = DefaultEngineId();
    }
    return true;
}
