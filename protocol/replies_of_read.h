// The replies completed in one read, kept in arrival order until the read
// has been scanned and logged. A read holds one reply, or the few of one
// poll, nearly always: those stay in place, and only more go to the heap.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "protocol/frame.h"

namespace protocol {

class RepliesOfRead {
 public:
  void Add(const CommandFrame& reply) {
    if (count_ < inPlace_.size()) {
      inPlace_[count_] = reply;
    } else {
      more_.push_back(reply);
    }
    ++count_;
  }

  std::size_t Count() const { return count_; }

  const CommandFrame& operator[](std::size_t index) const {
    return index < inPlace_.size() ? inPlace_[index] : more_[index - inPlace_.size()];
  }

 private:
  std::array<CommandFrame, 8> inPlace_{};
  std::vector<CommandFrame> more_;
  std::size_t count_ = 0;
};

}  // namespace protocol
