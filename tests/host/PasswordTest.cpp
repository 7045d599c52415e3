/*
 * Tests THostPassword against users in HostUsers. Set stores a salted PBKDF2-SHA256 hash for an
 * existing user name, and Check looks the user up and compares a given password with it. Make and
 * Matches do the same work on a TPasswordRecord without the database. SetUp gives wang and li
 * passwords and leaves zhao without one, so each test starts from three users.
 */
#include <gtest/gtest.h>

#include "host/HostDb.h"
#include "host/HostFixture.h"
#include "host/HostPassword.h"

namespace korva::host::test {
namespace {

class PasswordTest : public HostDbTest {
 protected:
  void SetUp() override {
    HostDbTest::SetUp();
    // AccountValue and FunctionCodes are left empty; only the names matter here.
    Exec("insert into HostUsers (UserName, AccountValue, FunctionCodes) values "
         "('wang', NULL, ''), ('li', NULL, ''), ('zhao', NULL, '')");
    THostPassword::Set(*pool_, "wang", "秘密-wang1");
    THostPassword::Set(*pool_, "li", "li-pass");
    // zhao has no password: he cannot log in until one is set.
  }
};

TEST_F(PasswordTest, ChecksTheUsersOwnPassword) {
  struct Case {
    const char* user;
    const char* password;
    bool accepted;
  };
  const Case cases[] = {
      {"wang", "秘密-wang1", true},
      {"wang", "秘密-wang2", false},   // wrong
      {"wang", "秘密-wang1 ", false},  // a trailing blank is part of it
      {"wang", "", false},             // empty
      {"wang", "li-pass", false},      // another user's
      {"li", "li-pass", true},
      {"WANG", "秘密-wang1", false},   // names match exactly
      {"nobody", "秘密-wang1", false}, // unknown user
      {"nobody", "", false},
      {"zhao", "", false},             // no password set
      {"zhao", "anything", false},
  };
  // Every refused case must return false rather than throw, including an unknown user and one with
  // no stored hash.
  for (const Case& c : cases)
    EXPECT_EQ(THostPassword::Check(*pool_, c.user, c.password), c.accepted)
        << c.user << " / '" << c.password << "'";
}

TEST_F(PasswordTest, StoresOnlyASaltedHash) {
  const std::string hash = Query("select PasswordHash from HostUsers where UserName = 'wang'");
  const std::string salt = Query("select PasswordSalt from HostUsers where UserName = 'wang'");
  // The stored hash is the scheme, the iteration count 100000 and a 64-character key, joined by
  // colons; the salt is 32 characters.
  EXPECT_EQ(hash.rfind("pbkdf2-sha256:100000:", 0), 0u) << hash;
  EXPECT_EQ(hash.size(), std::string("pbkdf2-sha256:100000:").size() + 64);
  EXPECT_EQ(salt.size(), 32u);
  // Neither column may contain any part of the password text itself.
  EXPECT_EQ(Count("HostUsers", "PasswordHash like '%wang1%' or PasswordSalt like '%wang1%'"), 0);

  // The same password twice gets two salts and two hashes.
  THostPassword::Set(*pool_, "li", "秘密-wang1");
  // li now gets wang's password; a fresh salt gives a different hash, and li's old password stops
  // matching.
  EXPECT_NE(Query("select PasswordSalt from HostUsers where UserName = 'li'"), salt);
  EXPECT_NE(Query("select PasswordHash from HostUsers where UserName = 'li'"), hash);
  EXPECT_TRUE(THostPassword::Check(*pool_, "li", "秘密-wang1"));
  EXPECT_FALSE(THostPassword::Check(*pool_, "li", "li-pass"));
}

TEST_F(PasswordTest, DamagedRecordsMatchNothing) {
  const TPasswordRecord good = THostPassword::Make("pw");
  ASSERT_TRUE(THostPassword::Matches("pw", good));
  // The key is the text after the last colon. Each damaged record changes one part: an empty hash
  // or salt, another scheme, a zero or non-numeric count, a key two characters short, or a count
  // other than the one the key was made with.
  const std::string key = good.hash.substr(good.hash.rfind(':') + 1);
  const TPasswordRecord damaged[] = {
      {"", good.salt},
      {good.hash, ""},
      {"sha1:100000:" + key, good.salt},
      {"pbkdf2-sha256:0:" + key, good.salt},
      {"pbkdf2-sha256:x:" + key, good.salt},
      {"pbkdf2-sha256:100000:" + key.substr(2), good.salt},
      {"pbkdf2-sha256:100001:" + key, good.salt},
  };
  for (const TPasswordRecord& r : damaged)
    EXPECT_FALSE(THostPassword::Matches("pw", r)) << r.hash << " / " << r.salt;
}

TEST_F(PasswordTest, SettingForAnUnknownUserIsAnError) {
  // Set throws for a name not in HostUsers and adds no row, so the count stays at three.
  EXPECT_THROW(THostPassword::Set(*pool_, "nobody", "x"), EHostError);
  EXPECT_EQ(Count("HostUsers"), 3);
}

}  // namespace
}  // namespace korva::host::test
