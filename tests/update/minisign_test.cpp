// Signatures made by Debian's minisign, checked by the program's own
// verification: both forms pass, and every kind of tampering is refused.
#include "update/minisign.hpp"

#include <gtest/gtest.h>

#include "db/db_test_support.hpp"
#include "update/update_tools.hpp"

namespace shop::update {
namespace {

using testing::make_key_pair;
using testing::sign;

// Each test gets a fresh temporary folder with a small file and two unrelated key pairs, so one
// key signs and the other serves as the wrong key.
class MinisignTest : public ::testing::Test {
protected:
    void SetUp() override {
        file = folder.path() / "velmor";
        testing::write_text(file, "the new program\n");
        // The name argument becomes the file stem of the .key and .pub files, so "release" and
        // "other" keep both pairs apart in one folder.
        key = make_key_pair(folder.path(), "release");
        other = make_key_pair(folder.path(), "other");
    }
    db::testing::TempFolder folder;
    std::filesystem::path file;
    testing::KeyPair key;
    testing::KeyPair other;
};

TEST_F(MinisignTest, BothFormsOfAGoodSignaturePassWithTheirTrustedComment) {
    const auto public_key = read_public_key(key.public_key);
    ASSERT_TRUE(public_key) << public_key.error();
    // With false, sign makes the default signature over the file's digest; with true it signs the
    // file's bytes directly. Both must verify against one public key and return the trusted
    // comment that sign writes by default.
    for (const bool legacy : {false, true}) {
        // The data passed is the exact text SetUp wrote into the file, so verification compares
        // those bytes with the signature and never reads the file.
        const auto verified = verify_signature("the new program\n", sign(key, file, legacy), *public_key);
        ASSERT_TRUE(verified) << "legacy " << legacy << ": " << verified.error();
        EXPECT_EQ(*verified, "velmor release");
    }
}

TEST_F(MinisignTest, TamperingIsRefused) {
    const auto public_key = read_public_key(key.public_key);
    const auto other_key = read_public_key(other.public_key);
    ASSERT_TRUE(public_key && other_key);
    const std::string signature = sign(key, file);

    std::string swapped_comment = signature;
    // Swaps one character of the 14-character trusted comment without changing its length, so the
    // signature line still parses and only the check that covers the trusted comment can catch the
    // change.
    swapped_comment.replace(swapped_comment.find("velmor release"), 14, "velmor relea5e");
    std::string flipped_signature = signature;
    // In the .minisig layout the second line is the base64 signature; 20 characters into it lands
    // inside the encoded signature bytes. Swapping between 'A' and 'B' keeps the text valid
    // base64, so the refusal is a mismatch and not a parse failure.
    const auto second_line = flipped_signature.find('\n') + 20;
    flipped_signature[second_line] = flipped_signature[second_line] == 'A' ? 'B' : 'A';

    struct Case {
        const char* name;
        std::string data;
        std::string signature;
        // A pointer lets every case refer to the keys parsed above without copying them; those
        // optionals outlive the loop.
        const MinisignKey* key;
        std::string refusal;
    };
    const Case cases[] = {
        {"another file", "the new program!\n", signature, &*public_key,
         "the update's signature does not match its file"},
        {"another key", "the new program\n", signature, &*other_key, "the update was signed with another key"},
        {"another trusted comment", "the new program\n", swapped_comment, &*public_key,
         "the update's trusted comment does not match its signature"},
        {"a changed signature", "the new program\n", flipped_signature, &*public_key,
         "the update's signature does not match its file"},
        {"no signature at all", "the new program\n", "not a signature", &*public_key,
         "the update's signature is not a minisign signature"},
    };
    for (const auto& c : cases) {
        const auto verified = verify_signature(c.data, c.signature, *c.key);
        ASSERT_FALSE(verified) << c.name;
        EXPECT_EQ(verified.error(), c.refusal) << c.name;
    }
}

TEST(MinisignKeyTest, OnlyAWholePublicKeyFileIsAKey) {
    // Four non-keys that must all fail the same way: empty text, text that is not base64, base64
    // of a short fragment, and base64 of a two-line text that still is not a whole public key
    // file.
    for (const std::string& text : {std::string(), std::string("not base64!"), base64::encode("RWQ\n"),
                                   base64::encode("untrusted comment: x\nRWQOAllhGc6hQk9h\n")}) {
        const auto key = read_public_key(text);
        ASSERT_FALSE(key) << text;
        EXPECT_EQ(key.error(), "the update public key is not a minisign public key");
    }
}

}  // namespace
}  // namespace shop::update
