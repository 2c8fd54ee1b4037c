/*
 * Tests project passwords. A 32-bit hash of the text decides whether CheckPassword may accept it,
 * and the resources' enciphered rates must also decipher under it. The tests also cover legacy
 * hashes over code-page bytes, the enciphering of plain rates once the password is known, and
 * RemovePassword.
 */
#include <gtest/gtest.h>

#include <climits>

#include "core/TextEncoding.h"
#include "core/TextEncryption.h"
#include "model/ModelTestTools.h"

namespace km {
namespace {

using test::ProjectWithIteration;

TEST(PasswordTest, NoPasswordAcceptsEverything) {
    Project project;
    // With no stored hash, every text passes and none is kept as the password.
    EXPECT_TRUE(project.CheckPassword(u""));
    EXPECT_TRUE(project.CheckPassword(u"anything"));
    EXPECT_TRUE(project.password.empty());
}

TEST(PasswordTest, HashIsStableAndNeverTheMarker) {
    EXPECT_EQ(Project::PasswordHash(u"secret"), Project::PasswordHash(u"secret"));
    EXPECT_NE(Project::PasswordHash(u"secret"), Project::PasswordHash(u"secreT"));
    EXPECT_NE(Project::PasswordHash(u"ab"), Project::PasswordHash(u"ba"));
    // No hash may equal INT32_MIN. The loop checks one- and three-character texts over code units
    // 0 to 1999.
    EXPECT_NE(Project::PasswordHash(u""), INT32_MIN);
    for (char16_t c = 0; c < 2000; ++c) {
        ASSERT_NE(Project::PasswordHash(std::u16string(1, c)), INT32_MIN);
        ASSERT_NE(Project::PasswordHash(std::u16string{c, u'x', c}), INT32_MIN);
    }
}

TEST(PasswordTest, RightPasswordDeciphersTheRatesWrongOneChangesNothing) {
    ProjectWithIteration p(ProjectTypeXP, 2, 1);
    ResourcePtr ann = p.iteration->resources->AddResource("Ann", 1, 0.0f);
    // Ann's rate exists only in enciphered form; Bob's is plain.
    ann->encryptedRate = EncryptString("37.500000;123", "pässword");
    ResourcePtr bob = p.iteration->resources->AddResource("Bob", 1, 20.0f);
    p.project->passwordHash = Project::PasswordHash(u"pässword");

    // A wrong text leaves Ann's rate at 0 and stores no password.
    EXPECT_FALSE(p.project->CheckPassword(u"wrong"));
    EXPECT_FLOAT_EQ(ann->rate, 0.0f);
    EXPECT_TRUE(p.project->password.empty());

    // The right text is stored and Ann's rate deciphers to 37.5. Bob's plain 20 is then
    // enciphered, and the text before ';' gives the rate with six decimals.
    ASSERT_TRUE(p.project->CheckPassword(u"pässword"));
    EXPECT_EQ(p.project->password, u"pässword");
    EXPECT_FLOAT_EQ(ann->rate, 37.5f);
    ASSERT_FALSE(bob->encryptedRate.empty());  // a plain rate gets enciphered
    std::string plain = DecryptString(bob->encryptedRate, "pässword");
    EXPECT_EQ(plain.substr(0, plain.find(';')), "20.000000");

    // RemovePassword resets the hash to kNoPassword and clears both the enciphered rates and the
    // stored password.
    p.project->RemovePassword();
    EXPECT_EQ(p.project->passwordHash, Project::kNoPassword);
    EXPECT_TRUE(ann->encryptedRate.empty());
    EXPECT_TRUE(p.project->password.empty());
}

TEST(PasswordTest, LegacyHashIsAcceptedWithCodePageBytes) {
    ProjectWithIteration p(ProjectTypeXP, 2, 1);
    // The legacy hash works on the code-page bytes of the text, and the rate is enciphered with
    // those same bytes rather than UTF-8.
    const std::string codePage = Utf8ToAnsi("Grün");
    ResourcePtr ann = p.iteration->resources->AddResource("Ann", 1, 0.0f);
    ann->encryptedRate = EncryptString("12.000000;5", codePage);
    p.project->passwordHash = Project::LegacyPasswordHash(u"Grün");
    ASSERT_TRUE(p.project->CheckPassword(u"Grün"));
    EXPECT_FLOAT_EQ(ann->rate, 12.0f);
}

TEST(PasswordTest, RatesOfAProtectedProjectAreNeverStoredPlain) {
    ProjectWithIteration p(ProjectTypeXP, 2, 1);
    p.project->passwordHash = Project::PasswordHash(u"key");
    ASSERT_TRUE(p.project->CheckPassword(u"key"));

    // Once the password is known, a new resource's rate is enciphered immediately, and SetRate
    // enciphers the new value again.
    ResourcePtr added = p.iteration->resources->AddResource("Ann", 1, 30.0f);
    ASSERT_FALSE(added->encryptedRate.empty());
    EXPECT_EQ(DecryptString(added->encryptedRate, "key").substr(0, 9), "30.000000");

    added->SetRate(31.0f);
    EXPECT_EQ(DecryptString(added->encryptedRate, "key").substr(0, 9), "31.000000");

    // Equal rates encipher differently.
    ResourcePtr twin = p.iteration->resources->AddResource("Bob", 1, 31.0f);
    EXPECT_NE(twin->encryptedRate, added->encryptedRate);

    // A project without a password keeps new rates plain.
    Project open;
    IterationPtr iteration = open.AddIteration("x");
    ResourcePtr plain = iteration->resources->AddResource("Carl", 1, 5.0f);
    EXPECT_TRUE(plain->encryptedRate.empty());
}

}  // namespace
}  // namespace km

namespace km::test {
namespace {

// The 32-bit hash can match a second text; that text must not decipher the
// rates into garbage. A stored hash of another text than the rates' key
// stands for such a collision.
TEST(PasswordTest, MatchingHashWhoseKeyDoesNotDecipherTheRatesIsRefused) {
    ProjectWithIteration p(ProjectTypeXP, 2, 1);
    ResourcePtr ann = p.iteration->resources->AddResource("Ann", 1, 0.0f);
    ann->encryptedRate = EncryptString("37.500000;123", "real key");
    ResourcePtr plain = p.iteration->resources->AddResource("Bob", 1, 20.0f);
    p.project->passwordHash = Project::PasswordHash(u"collider");

    // The refusal leaves every rate as it was: Ann's stays 0 with her cipher text unchanged, and
    // Bob's plain rate is not enciphered.
    EXPECT_FALSE(p.project->CheckPassword(u"collider"));
    EXPECT_TRUE(p.project->password.empty());
    EXPECT_FLOAT_EQ(ann->rate, 0.0f);
    EXPECT_EQ(DecryptString(ann->encryptedRate, "real key"), "37.500000;123");
    EXPECT_TRUE(plain->encryptedRate.empty());

    // The same text is accepted when the rates were enciphered under it.
    ann->encryptedRate = EncryptString("37,500000;123", "collider");
    // Once accepted, the rate written with a comma reads back as 37, and Bob's rate is now
    // enciphered.
    ASSERT_TRUE(p.project->CheckPassword(u"collider"));
    EXPECT_FLOAT_EQ(ann->rate, 37.0f);
    EXPECT_FALSE(plain->encryptedRate.empty());
}

}  // namespace
}  // namespace km::test
