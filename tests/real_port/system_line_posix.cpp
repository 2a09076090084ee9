// Linux: the test holds the peer itself and links COM3 to its pseudo-terminal.
#include <filesystem>
#include <system_error>

#include "tests/real_port/line_under_test.h"
#include "tests/real_port/pty_peer.h"
#include "tests/support/environment.h"

namespace real_port_test {
namespace {

std::filesystem::path Com3Link() {
  return std::filesystem::path(testing_support::Environment("RM460_PREFIX")) / "dosdevices" /
         "com3";
}

class PtyLine final : public LineUnderTest {
 public:
  std::string Connect() override {
    peer_ = std::make_unique<PtyPeer>();
    if (!peer_->Ok()) return peer_->Failure();
    std::error_code ec;
    std::filesystem::create_directories(Com3Link().parent_path(), ec);
    std::filesystem::remove(Com3Link(), ec);
    std::filesystem::create_symlink(peer_->SlavePath(), Com3Link(), ec);
    return ec ? "cannot link " + Com3Link().string() + ": " + ec.message() : "";
  }
  void Disconnect() override {
    std::error_code ec;
    std::filesystem::remove(Com3Link(), ec);
    peer_.reset();
  }
  std::unique_ptr<platform::SerialBackend> OpenBackend() override {
    return platform::OpenSystemDevice("COM3");
  }
  bool AnswersInRealTime() const override { return true; }
  std::optional<ModemLines> Lines() const override { return std::nullopt; }

 private:
  std::unique_ptr<PtyPeer> peer_;
};

}  // namespace

std::unique_ptr<LineUnderTest> SystemLine() {
  return std::make_unique<PtyLine>();
}

}  // namespace real_port_test
