// libFuzzer target for the T-SQL translator. Besides memory errors and undefined
// behaviour (the sanitizers) it checks the translator's promises:
// - nothing but korva::Exception ever leaves it;
// - its output is plain SQLite: translating that again changes nothing;
// - text without any of the words it rewrites comes out byte for byte;
// - the parameter helpers keep their counts and never fail on their own output;
// - the shape cache answers as the translator does.
// A loop shows up as a libFuzzer timeout (scripts/fuzz runs with -timeout=10).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "common/Exceptions.h"
#include "common/Strings.h"
#include "db/TsqlTranslator.h"

namespace {

[[noreturn]] void Broken(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "invariant broken: %s\n%.*s\n", what, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

// Whether the text holds anything the translator may rewrite, anywhere (also
// inside literals, to stay on the safe side).
bool MayNeedTranslation(std::string_view text) {
  const std::string lower = korva::LowerCaseAscii(text);
  for (std::string_view word :
       {"top", "@@identity", "+", "charindex", "cast", "insert", "delete", "exec", "isnull", "n'"})
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

template <class F>
void Guarded(const char* what, F&& f) {
  try {
    f();
  } catch (const korva::Exception&) {
    // refusing bad text is allowed
  } catch (const std::exception& e) {
    Broken(what, e.what());
  } catch (...) {
    Broken(what, "an exception of unknown type");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  Guarded("TranslateForSqlite threw a foreign exception", [&] {
    const korva::TsqlTranslation first = korva::TranslateForSqlite(text);
    if (first.isProcedureCall) {
      if (!first.sql.empty()) Broken("a procedure call carries SQL", first.sql);
      return;
    }
    if (!first.procedure.empty() || !first.args.empty())
      Broken("a plain statement carries procedure data", text);
    if (!MayNeedTranslation(text) && first.sql != text)
      Broken("text without T-SQL constructs was changed", first.sql);
    korva::TsqlTranslation second;
    try {
      second = korva::TranslateForSqlite(first.sql);
    } catch (const korva::Exception& e) {
      Broken("the translator refused its own output", std::string(e.what()));
    }
    if (second.isProcedureCall || second.sql != first.sql)
      Broken("a second translation changed the output", first.sql + "\n--->\n" + second.sql);
  });

  // The PostgreSQL target refuses or translates; its rewrites never collide.
  Guarded("the PostgreSQL target threw a foreign exception",
          [&] { (void)korva::TranslateTsql(text, korva::TsqlTarget::kPostgres); });

  // The shape cache (kept across inputs, so later inputs meet earlier shapes) answers
  // as the translator does, refusals included.
  Guarded("the translation cache threw a foreign exception", [&] {
    static korva::TTranslationCache cache(64);
    std::string expected, got;
    korva::TsqlTranslation plain, cached;
    try {
      plain = korva::TranslateForSqlite(text);
    } catch (const korva::Exception& e) {
      expected = e.what();
    }
    try {
      cached = cache.Translate(text);
    } catch (const korva::Exception& e) {
      got = e.what();
    }
    if (expected != got)
      Broken("the cache refused otherwise than the translator", expected + "\n--->\n" + got);
    if (plain.sql != cached.sql || plain.isProcedureCall != cached.isProcedureCall ||
        plain.procedure != cached.procedure || plain.args != cached.args)
      Broken("the cache translated otherwise than the translator",
             plain.sql + "\n--->\n" + cached.sql);
  });

  Guarded("SplitStatements threw a foreign exception", [&] {
    for (const std::string& piece : korva::SplitStatements(text)) {
      if (korva::Trim(piece).empty()) Broken("SplitStatements returned a blank piece", text);
      if (text.find(piece) == std::string_view::npos)
        Broken("SplitStatements returned text that is not in the input", piece);
    }
  });

  Guarded("OdbcParameterMarkers threw a foreign exception", [&] {
    int count = -1;
    const std::string out = korva::OdbcParameterMarkers(text, &count);
    if (count < 0 || out.size() > text.size()) Broken("OdbcParameterMarkers miscounted", out);
    int again = -1;
    if (korva::OdbcParameterMarkers(out, &again) != out || again != 0)
      Broken("OdbcParameterMarkers left a marker behind", out);
  });

  Guarded("BindProcedureArgs threw a foreign exception", [&] {
    const std::vector<std::string> args = {"O'Neil", "", "?1 -- /*", "3"};
    korva::BindProcedureArgs(text, args);
  });
  return 0;
}
