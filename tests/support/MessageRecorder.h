// Message boxes for widget tests: records every box the windows show and answers
// questions from a queue (Yes when the queue is empty), so no test waits on a box.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "ui/widgets/MessageBoxes.h"

namespace korva::test {

struct ShownMessage {
  std::string kind;  // "information", "warning" or "question"
  std::string text;
};

class MessageRecorder : public IMessageBoxes {
 public:
  MessageRecorder() { earlier_ = TMessageBoxes::Install(this); }
  ~MessageRecorder() override { TMessageBoxes::Install(earlier_); }
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  void Information(QWidget*, const std::string& text) override { shown.push_back({"information", text}); }
  void Warning(QWidget*, const std::string& text) override { shown.push_back({"warning", text}); }
  bool Question(QWidget*, const std::string& text) override {
    shown.push_back({"question", text});
    if (answers.empty()) return true;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }

  // The texts shown, in order.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& m : shown) texts.push_back(m.text);
    return texts;
  }
  std::string Last() const { return shown.empty() ? std::string() : shown.back().text; }

  std::vector<ShownMessage> shown;
  std::deque<bool> answers;  // for the next questions, in order

 private:
  IMessageBoxes* earlier_ = nullptr;
};

}  // namespace korva::test
