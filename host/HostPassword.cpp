/*
 * Derives, stores and checks salted PBKDF2-SHA256 password records in HostUsers. Make draws a
 * 16-byte random salt and builds the hash text that Parse later splits back into an iteration
 * count and a 32-byte key. Matches recomputes the key with the stored count and compares it byte
 * by byte. Set and Check open an operator from the pool, read the user's row, and then go through
 * Make or Matches.
 */
#include "host/HostPassword.h"

#include <QByteArray>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <array>
#include <optional>

#include "common/Format.h"
#include "host/HostDb.h"

namespace korva::host {
namespace {

// The method tag, key length and salt length are part of the stored format: Parse accepts only
// this tag and only keys of exactly kKeyBytes.
constexpr const char* kMethod = "pbkdf2-sha256";
constexpr int kKeyBytes = 32;
constexpr int kSaltBytes = 16;

QByteArray Derive(const std::string& password, const QByteArray& salt, int iterations) {
  return QPasswordDigestor::deriveKeyPbkdf2(
      QCryptographicHash::Sha256,
      QByteArray(password.data(), static_cast<qsizetype>(password.size())), salt, iterations,
      kKeyBytes);
}

std::string Hex(const QByteArray& bytes) { return bytes.toHex().toStdString(); }

QByteArray FromHex(const std::string& hex) {
  return QByteArray::fromHex(QByteArray(hex.data(), static_cast<qsizetype>(hex.size())));
}

struct TParsedHash {
  int iterations = 0;
  QByteArray key;
};

// Splits "pbkdf2-sha256:<count>:<hex>"; for "pbkdf2-sha256:100000:ab…" the count text is "100000".
// Any deviation gives nullopt, never an exception.
std::optional<TParsedHash> Parse(const std::string& hash) {
  const std::string prefix = std::string(kMethod) + ":";
  if (hash.rfind(prefix, 0) != 0) return std::nullopt;
  const size_t colon = hash.find(':', prefix.size());
  if (colon == std::string::npos) return std::nullopt;
  TParsedHash parsed;
  try {
    size_t used = 0;
    const std::string count = hash.substr(prefix.size(), colon - prefix.size());
    // stoi throws on text without digits or outside the int range. The used check rejects trailing
    // characters such as "100x", and counts below one are refused.
    parsed.iterations = std::stoi(count, &used);
    if (used != count.size() || parsed.iterations < 1) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  parsed.key = FromHex(hash.substr(colon + 1));
  // Hex that does not decode to exactly 32 bytes, an empty key included, makes the record
  // unreadable.
  if (parsed.key.size() != kKeyBytes) return std::nullopt;
  return parsed;
}

// Every byte is visited even after a difference, so the time does not show where the keys differ.
// Parse and Derive both yield kKeyBytes, so the size check never ends early on a readable record.
bool SameBytes(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i)
    diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

TPasswordRecord THostPassword::Make(const std::string& password) {
  // Four 32-bit words from the system generator give the 16 salt bytes, stored as 32 hex
  // characters.
  std::array<quint32, kSaltBytes / 4> words{};
  QRandomGenerator::system()->fillRange(words.data(), words.size());
  const QByteArray salt(reinterpret_cast<const char*>(words.data()), kSaltBytes);
  return {std::string(kMethod) + ":" + std::to_string(kIterations) + ":" +
              Hex(Derive(password, salt, kIterations)),
          Hex(salt)};
}

bool THostPassword::Matches(const std::string& password, const TPasswordRecord& record) {
  const std::optional<TParsedHash> parsed = Parse(record.hash);
  const QByteArray salt = FromHex(record.salt);
  if (!parsed || salt.isEmpty()) {
    // The result is discarded. The call only spends kIterations rounds, so a missing record takes
    // about as long as a wrong password.
    Derive(password, "unused salt", kIterations);  // as long as a real check
    return false;
  }
  // The iteration count comes from the stored hash, so records made with another count still
  // verify.
  return SameBytes(Derive(password, salt, parsed->iterations), parsed->key);
}

void THostPassword::Set(TBaseDBConnPool& pool, const std::string& userName,
                        const std::string& password) {
  TIntfPtr<IDBOperator> db = ConnectOperator(pool);
  TDataSet* rows = db->OpenSQL(
      FormatSQL("select count(*) from HostUsers where UserName = '%s'", userName));
  const bool known = rows->Fields(0).AsInteger() > 0;
  db->CloseQuery();
  // Existence is checked before Make, so an unknown name costs no derivation and changes nothing.
  if (!known) throw EHostError("Unknown user '" + userName + "'");
  const TPasswordRecord record = Make(password);
  db->ExecSQL(FormatSQL(
      "update HostUsers set PasswordHash = '%s', PasswordSalt = '%s' where UserName = '%s'",
      record.hash, record.salt, userName));
}

bool THostPassword::Check(TBaseDBConnPool& pool, const std::string& userName,
                          const std::string& password) {
  TIntfPtr<IDBOperator> db = ConnectOperator(pool);
  TDataSet* rows = db->OpenSQL(FormatSQL(
      "select PasswordHash, PasswordSalt from HostUsers where UserName = '%s'", userName));
  // An unknown user or null columns leave the record empty, which Matches refuses.
  TPasswordRecord record;
  const bool known = !rows->IsEmpty();
  if (known) {
    if (!rows->Fields(0).IsNull()) record.hash = rows->Fields(0).AsString();
    if (!rows->Fields(1).IsNull()) record.salt = rows->Fields(1).AsString();
  }
  db->CloseQuery();
  // Matches runs before known is tested, so the key is derived for unknown users too; with the
  // operands reversed the derivation would be skipped and the timing would differ.
  return Matches(password, record) && known;
}

}  // namespace korva::host
