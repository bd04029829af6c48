// kestrune-listen's command line: the SNMPv3 users from options, a users file and the
// environment, every mistake refused with a message that never holds a secret, and
// passphrases wiped from the process's own command line.

#include "listen/listen_options.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "listen_process.h"

using namespace kestrune;

namespace {

// A writable argv, as the process receives it.
class Argv {
  public:
    // Prepends the program name and takes a pointer to each word's own buffer, ending with nullptr
    // as a real argv does. mWords is never resized afterwards, so the pointers stay valid and the
    // parser may overwrite the words in place.
    explicit Argv(std::vector<std::string> words) : mWords(std::move(words)) {
        mWords.insert(mWords.begin(), "kestrune-listen");
        for (std::string& word : mWords) mPointers.push_back(word.data());
        mPointers.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(mWords.size()); }
    char** argv() { return mPointers.data(); }
    // Index 0 is the first word after the program name.
    const std::string& Word(std::size_t i) const { return mWords[i + 1]; }

  private:
    std::vector<std::string> mWords;
    std::vector<char*> mPointers;
};

// Parses and prepares; the error text on failure, "" on success.
std::string Prepare(std::vector<std::string> words, ListenOptions& options) {
    Argv args(std::move(words));
    std::string error;
    // Users are prepared only after the whole command line has parsed; the first error of either
    // step is returned.
    if (!parseListenOptions(args.argc(), args.argv(), options, error)) return error;
    if (!prepareUsers(options, error)) return error;
    return "";
}

// Clears both passphrase variables on entry and on exit, so a test neither inherits them from the
// shell nor leaves them behind.
class EnvironmentGuard {
  public:
    EnvironmentGuard() {
        ::unsetenv("KESTRUNE_AUTH_PASS");
        ::unsetenv("KESTRUNE_PRIV_PASS");
    }
    ~EnvironmentGuard() {
        ::unsetenv("KESTRUNE_AUTH_PASS");
        ::unsetenv("KESTRUNE_PRIV_PASS");
    }
};

TEST(ListenOptions, UsersFromOptionsFileAndEnvironmentBecomeKeys) {
    EnvironmentGuard environment;
    test_process::TempDir dir;
    const std::string file =
        dir.Write("users",
                  "# users of the receiver\n\n"
                  "--user filed --auth SHA-256 --auth-pass filedpass1 --priv AES-256 "
                  "--priv-pass filedpass2\n"
                  "  --user plain\n");
    ::setenv("KESTRUNE_AUTH_PASS", "environment pass", 1);
    ListenOptions options;
    // Users keep command-line order, with the file's users at the point of --users: given, filed,
    // plain, fromenv. The file's comment line, blank line and leading spaces are skipped. "md5" in
    // lower case is accepted. fromenv has --auth SHA but no --auth-pass, so KESTRUNE_AUTH_PASS
    // supplies its passphrase.
    ASSERT_EQ(Prepare({"--user", "given", "--auth", "md5", "--auth-pass", "givenpass1", "--users",
                       file, "--user", "fromenv", "--auth", "SHA"},
                      options),
              "");
    const auto& users = options.receiver.usm.users;
    ASSERT_EQ(users.size(), 4u);
    EXPECT_EQ(users[0].name, "given");
    EXPECT_EQ(users[0].auth, AuthProtocol::kMd5);
    EXPECT_EQ(users[1].name, "filed");
    EXPECT_EQ(users[1].auth, AuthProtocol::kSha256);
    EXPECT_EQ(users[1].priv, PrivProtocol::kAes256);
    EXPECT_EQ(users[2].name, "plain");
    // plain names no protocol, so it is left without authentication.
    EXPECT_EQ(users[2].auth, AuthProtocol::kNone);
    EXPECT_EQ(users[3].name, "fromenv");
    // The keys are those of the passphrases: the environment's for the last user.
    SecretBytes expected;
    ASSERT_EQ(passphraseToKey(AuthProtocol::kSha1, "environment pass", expected), KeyStatus::kOk);
    EXPECT_TRUE(std::equal(users[3].authKey.bytes().begin(), users[3].authKey.bytes().end(),
                           expected.bytes().begin(), expected.bytes().end()));
    // The privacy key of filed is derived with SHA-256, its authentication protocol, not with
    // anything tied to AES-256.
    ASSERT_EQ(passphraseToKey(AuthProtocol::kSha256, "filedpass2", expected), KeyStatus::kOk);
    EXPECT_TRUE(std::equal(users[1].privKey.bytes().begin(), users[1].privKey.bytes().end(),
                           expected.bytes().begin(), expected.bytes().end()));
    // Without --engine-id the engine ID is the host's.
    EXPECT_EQ(options.receiver.usm.engineId.size(), 17u);
}

TEST(ListenOptions, PassphrasesAreWipedFromTheArguments) {
    Argv args({"--user", "u", "--auth", "SHA", "--auth-pass", "secret-one", "--priv", "AES",
               "--priv-pass=secret-two"});
    ListenOptions options;
    std::string error;
    ASSERT_TRUE(parseListenOptions(args.argc(), args.argv(), options, error)) << error;
    // argv[5] is "--auth-pass", so argv[6] held "secret-one" and is now empty. argv[9] keeps only
    // "--priv-pass=" of the joined form.
    EXPECT_EQ(std::string(args.argv()[6]), "");
    EXPECT_EQ(std::string(args.argv()[9]), "--priv-pass=");
}

TEST(ListenOptions, RefusesEveryMistakeWithoutShowingASecret) {
    EnvironmentGuard environment;
    struct Case {
        std::vector<std::string> words;
        std::string message;
    };
    // "8000" is two bytes, too short; "zz" is not hex; 33 bytes exceed the 32-byte limit for
    // names.
    const std::vector<Case> cases{
        {{"--auth", "SHA"}, "--auth needs a --user before it"},
        {{"--user", "u", "--auth", "SHA1X", "--auth-pass", "secret-pass"},
         "user u: --auth SHA1X: unknown protocol"},
        {{"--user", "u", "--auth", "SHA", "--auth-pass", "secret-pass", "--priv", "DES",
          "--priv-pass", "secret-pass"},
         "user u: --priv DES: refused as insecure"},
        {{"--user", "u", "--auth", "SHA", "--auth-pass", "tiny"},
         "user u: passphrase shorter than 8 characters"},
        {{"--user", "u", "--auth", "SHA"}, "user u: no --auth-pass and no KESTRUNE_AUTH_PASS"},
        {{"--user", "u", "--auth", "SHA", "--auth-pass", "secret-pass", "--priv", "AES"},
         "user u: no --priv-pass and no KESTRUNE_PRIV_PASS"},
        {{"--user", "u", "--priv", "AES", "--priv-pass", "secret-pass"},
         "user u: a passphrase or privacy needs --auth PROTOCOL"},
        {{"--user", "u", "--user", "u"}, "user u: given twice"},
        {{"--user", std::string(33, 'n')}, "--user: a name of 1 to 32 bytes"},
        {{"--engine-id", "8000"}, "--engine-id: not 5 to 32 bytes in hex"},
        {{"--engine-id", "80001f88zz"}, "--engine-id: not 5 to 32 bytes in hex"},
        {{"--users", "/nonexistent/users"}, "--users: cannot read /nonexistent/users"},
    };
    for (const Case& c : cases) {
        ListenOptions options;
        const std::string error = Prepare(c.words, options);
        // Only the start of each message is fixed, so text after it may vary. Neither passphrase
        // given may appear anywhere in it.
        EXPECT_EQ(error.substr(0, c.message.size()), c.message) << error;
        EXPECT_EQ(error.find("secret-pass"), std::string::npos) << error;
        EXPECT_EQ(error.find("tiny"), std::string::npos) << error;
    }
}

TEST(ListenOptions, ABadUsersFileLineIsNamed) {
    test_process::TempDir dir;
    const std::string file = dir.Write("users",
                                       "--user a --auth SHA --auth-pass pass-word-1\n"
                                       "--user b --bogus x\n");
    ListenOptions options;
    const std::string error = Prepare({"--users", file}, options);
    // The error names the bad line by number and file and never echoes the passphrase of the good
    // line before it.
    EXPECT_NE(error.find("line 2 of " + file), std::string::npos) << error;
    EXPECT_EQ(error.find("pass-word-1"), std::string::npos) << error;
}

TEST(ListenProcess, NeitherShowsNorKeepsPassphrasesInItsCommandLine) {
    listen_test::Listener listener({"--timeout", "10", "--user", "u", "--auth", "SHA",
                                    "--auth-pass", "very-secret-words", "--priv", "AES",
                                    "--priv-pass", "more-secret-words"});
    ASSERT_TRUE(listener.Ready()) << listener.Err();
    // /proc/PID/cmdline shows the arguments as the process holds them now: the option names stay,
    // the passphrase values are gone.
    const std::string cmdline =
        test_process::ReadFile("/proc/" + std::to_string(listener.Pid()) + "/cmdline");
    EXPECT_NE(cmdline.find("--auth-pass"), std::string::npos);
    EXPECT_EQ(cmdline.find("secret"), std::string::npos);
    const auto run = listener.Interrupt();
    // Standard error after the interrupt must not contain the passphrases either.
    EXPECT_EQ(run.err.find("secret"), std::string::npos);
}

}  // namespace
