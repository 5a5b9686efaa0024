// Stored level passwords: hashing, checking entries, telling a hash from a
// plain password. Each hash costs a noticeable fraction of a second, so the
// cases share as few as possible.
#include <gtest/gtest.h>

#include "setup/password_hash.h"

namespace kvx::test {
namespace {

TEST(PasswordHash, StoredFormMatchesTheLowerCasedPasswordOnly)
{
    const auto stored = hashPassword("AbcdefghiJ");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(isStoredHash(*stored));
    // It must fit the password field of a setup-file line.
    EXPECT_EQ(stored->find_first_of("; \t\r\n"), std::string::npos) << *stored;
    EXPECT_EQ(stored->find("AbcdefghiJ"), std::string::npos);

    EXPECT_TRUE(passwordMatches("abcdefghij", *stored));
    EXPECT_TRUE(passwordMatches("ABCDEFGHIJ", *stored));
    EXPECT_TRUE(passwordMatches("abcdefghijXYZ", *stored));  // only the first 10 characters count
    EXPECT_FALSE(passwordMatches("abcdefghi", *stored));
    EXPECT_FALSE(passwordMatches("", *stored));
    EXPECT_FALSE(passwordMatches("abcdefghij", ""));
    EXPECT_FALSE(passwordMatches("abcdefghij", "abcdefghij"));  // a plain text is no stored password
}

TEST(PasswordHash, EveryHashHasItsOwnSalt)
{
    const auto first = hashPassword("pump");
    const auto second = hashPassword("pump");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
}

TEST(PasswordHash, RefusesPasswordsOutsideOneToTenCharacters)
{
    EXPECT_FALSE(hashPassword(""));
    EXPECT_FALSE(hashPassword("elevenchars"));
}

TEST(PasswordHash, TellsStoredHashesFromOtherTexts)
{
    for (const char* text : {"", "secret", "$argon2id$", "$argon2id$v=19$m=abc", "$argon2i$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA",
                             "$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHQ;$aGFzaA"})
        EXPECT_FALSE(isStoredHash(text)) << text;
}

}  // namespace
}  // namespace kvx::test
