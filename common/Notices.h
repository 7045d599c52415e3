// How engine code reports a warning or notice without showing a window: it calls the
// INotices it was given; a window shows a warning box, the command line prints to
// standard error, a test records the texts.
#pragma once

#include <string>
#include <vector>

namespace korva {

class INotices {
 public:
  virtual ~INotices() = default;
  // A warning the user should read (the window shows it with an OK button).
  virtual void Warning(const std::string& message) = 0;
};

// Keeps every warning, in order; for callers that report them later.
class TCollectedNotices : public INotices {
 public:
  void Warning(const std::string& message) override { warnings.push_back(message); }
  std::vector<std::string> warnings;
};

}  // namespace korva
