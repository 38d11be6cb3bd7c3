// What the updater's tests make with Debian's own tools: minisign key pairs
// and signatures, a self-signed certificate, and a loopback HTTPS server
// over a folder. The program itself only verifies, with libsodium.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "domain/base64.hpp"

namespace shop::update::testing {

// Reads the whole file in binary so no bytes are translated. A file that cannot be opened yields
// an empty string instead of an error.
inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// when the call returns.
inline void write_text(const std::filesystem::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Single quotes keep spaces in temporary paths from splitting shell words.
inline std::string shell_quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Tool output is discarded. A non-zero exit fails the test through ASSERT_EQ, which returns only
// from run_tool, so the caller carries on.
inline void run_tool(const std::string& command) {
    ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
}

struct KeyPair {
    std::filesystem::path secret;
    std::string public_key;  // base64 of the public key file, as the build's setting holds it
};

inline KeyPair make_key_pair(const std::filesystem::path& folder, const std::string& name) {
    KeyPair pair{folder / (name + ".key"), {}};
    const auto public_file = folder / (name + ".pub");
    // -G generates a pair, -W leaves the secret key without a password so signing never prompts,
    // and -f overwrites an existing pair. MINISIGN_PATH is joined to the next literal at compile
    // time.
    run_tool(MINISIGN_PATH " -G -W -f -p " + shell_quoted(public_file) + " -s " + shell_quoted(pair.secret));
    // The whole .pub file is stored base64-encoded, the form read_public_key accepts.
    pair.public_key = base64::encode(read_text(public_file));
    return pair;
}

// The .minisig text of `file`; `legacy` signs the file itself rather than its digest.
inline std::string sign(const KeyPair& key, const std::filesystem::path& file, bool legacy = false,
                        const std::string& trusted_comment = "velmor release") {
    // The signature is written beside the file, and signing again overwrites it, so each call
    // returns only the latest signature.
    const auto signature = file.string() + ".minisig";
    // -l requests the legacy form that signs the file's bytes, -x names the output, and -t sets
    // the trusted comment.
    run_tool(std::string(MINISIGN_PATH) + " -S " + (legacy ? "-l " : "") + "-s " + shell_quoted(key.secret) + " -m " +
             shell_quoted(file) + " -x " + shell_quoted(signature) + " -t '" + trusted_comment + "'");
    return read_text(signature);
}

class HttpsFolderServer {
public:
    explicit HttpsFolderServer(const std::filesystem::path& folder, const std::filesystem::path& work) {
        certificate_ = work / "certificate.pem";
        const auto key = work / "certificate-key.pem";
        run_tool(OPENSSL_PATH " req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                 " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
                 shell_quoted(key) + " -out " + shell_quoted(certificate_));
        // exec replaces the shell, so the process popen waits on is the server itself and not a
        // shell around it.
        const std::string command = std::string("exec ") + PYTHON3_PATH + " " + HTTPS_FEED_SERVER + " " +
                                    shell_quoted(folder) + " " + shell_quoted(certificate_) + " " + shell_quoted(key);
        output_ = ::popen(command.c_str(), "r");
        // The script's first output must be the port and the pid. Reading them waits for that
        // line. If it never comes, port_ stays 0 and ADD_FAILURE marks the test failed without
        // stopping it.
        if (output_ == nullptr || std::fscanf(output_, "%d %d", &port_, &pid_) != 2) {
            ADD_FAILURE() << "the HTTPS server did not start";
        }
    }
    // The kill has to come first, because pclose waits for the child to exit and would block on a
    // server that is still running.
    ~HttpsFolderServer() {
        if (pid_ > 0) ::kill(pid_, SIGTERM);
        if (output_ != nullptr) ::pclose(output_);
    }
    // A copy would send SIGTERM twice and pclose the same stream twice.
    HttpsFolderServer(const HttpsFolderServer&) = delete;
    HttpsFolderServer& operator=(const HttpsFolderServer&) = delete;

    [[nodiscard]] std::string url(std::string_view path) const {
        return "https://127.0.0.1:" + std::to_string(port_) + "/" + std::string(path);
    }
    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] const std::filesystem::path& certificate() const { return certificate_; }

private:
    std::filesystem::path certificate_;
    FILE* output_ = nullptr;
    int port_ = 0;
    int pid_ = 0;
};

}  // namespace shop::update::testing
