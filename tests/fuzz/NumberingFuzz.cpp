// libFuzzer target for numbering rule definitions: the input defines a rule's fields
// (kind, position, calculation order, length, fixed text, the fields a sequence's
// mask keeps), and a number is built and committed from it twice, as a registration
// does. Any definition may be refused with korva::Exception (ENumberingError); a
// crash, a sanitizer report or a foreign exception is a fault, and so is a number
// built from fields whose texts it does not hold in Position order.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "common/Exceptions.h"
#include "persist/Numbering.h"
#include "persist/NumberingRule.h"

namespace {

struct Reader {
  const std::uint8_t* p;
  std::size_t left;
  int Byte() {
    if (left == 0) return 0;
    --left;
    return *p++;
  }
  std::string Text(int n) {
    std::string s;
    for (int i = 0; i < n && left > 0; ++i) s += static_cast<char>(Byte());
    return s;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  Reader in{data, size};
  korva::test::TTestRule rule;
  korva::test::TCounterStore store;
  std::vector<korva::test::TTestField*> made;
  const int fields = in.Byte() % 8;
  for (int i = 0; i < fields; ++i) {
    const int kind = in.Byte() % 4 + 1;
    const int position = in.Byte() % 10 - 1;
    const int calcOrder = in.Byte() % 10 - 1;
    const int length = in.Byte() % 14 - 1;
    switch (kind) {
      case 1:
        made.push_back(&rule.Fixed(position, calcOrder, in.Text(in.Byte() % 12)));
        break;
      case 2:
        made.push_back(&rule.Date(position, calcOrder, in.Byte() * 97.0 - 2000.0));
        break;
      case 3:
        made.push_back(&rule.Copy(position, calcOrder, length,
                                  made.empty() ? *made.emplace_back(&rule.Fixed(0, 0, "A"))
                                               : *made[in.Byte() % made.size()]));
        break;
      default: {
        std::vector<int> masks;
        for (int m = in.Byte() % 4; m > 0; --m) masks.push_back(in.Byte() % 10 - 1);
        made.push_back(&rule.Sequence(position, calcOrder, length, store, masks));
        if (in.Byte() % 3 == 0) store.rows[in.Text(in.Byte() % 8)] = in.Byte() * 1000;
      }
    }
  }
  try {
    for (int round = 0; round < 2; ++round) {
      const std::string number = korva::BuildNumber(rule);
      std::string joined;
      for (korva::INumberField* f : rule.RuleFields()) joined += f->FieldText();
      if (joined != number) {
        std::fprintf(stderr, "number %s is not its fields' texts %s\n", number.c_str(),
                     joined.c_str());
        std::abort();
      }
      korva::CommitNumber(rule);
    }
  } catch (const korva::Exception&) {
  } catch (const std::exception& e) {
    std::fprintf(stderr, "foreign exception: %s\n", e.what());
    std::abort();
  }
  return 0;
}
