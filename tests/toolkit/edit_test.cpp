// The edit control as the logic and the tests drive it: typed characters
// through the key-press handler, in at the cursor, over the selection,
// within the length limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/form.h"
#include "toolkit/std_controls.h"
#include "toolkit/virtual_event_loop.h"

namespace toolkit {
namespace {

class EditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    edit->SetMaxLength(4);
    edit->OnKeyPress = [this](TObject*, char& key) {
      seen.push_back(key);
      if (!(key >= '0' && key <= '9') && key != static_cast<char>(VK_BACK)) key = 0;
    };
  }
  void Type(const std::string& keys) {
    for (char c : keys) edit->TypeChar(c);
  }

  VirtualEventLoop loop;
  TForm form{nullptr, "Form"};
  TEdit* edit = new TEdit(&form, &form, "EdiOutBill");
  std::vector<char> seen;
};

TEST_F(EditTest, TypingGoesInAtTheCursorAndReplacesTheSelection) {
  struct Case {
    const char* text;
    int selStart;
    int selLength;
    const char* keys;
    const char* expected;
    int cursor;
  };
  const Case cases[] = {
      {"1", 0, 1, "7", "7", 1},         // the whole text selected: replaced
      {"1", 0, 0, "9", "91", 1},        // Home, then a digit
      {"123", 1, 0, "\b", "23", 0},     // backspace at the cursor
      {"123", 1, 1, "\b", "13", 1},     // backspace removes the selection only
      {"123", 0, 0, "\b", "123", 0},    // nothing before the cursor
      {"1234", 2, 0, "5", "1234", 2},   // full: refused
      {"1234", 1, 2, "56", "1564", 3},  // the selection makes room for one
      {"12", 1, 0, "a-4", "142", 2},    // swallowed characters change nothing
  };
  for (const Case& c : cases) {
    edit->SetText(c.text);
    edit->SetSelection(c.selStart, c.selLength);
    Type(c.keys);
    EXPECT_EQ(edit->Text(), c.expected) << c.text << " + " << c.keys;
    EXPECT_EQ(edit->SelStart(), c.cursor) << c.text << " + " << c.keys;
    EXPECT_EQ(edit->SelLength(), 0);
  }
}

TEST_F(EditTest, EveryTypedCharacterReachesTheHandlerFirst) {
  edit->SetText("");
  Type("12a456\b");
  // The limit refused '6' after the handler had let it pass.
  EXPECT_EQ(seen, (std::vector<char>{'1', '2', 'a', '4', '5', '6', '\b'}));
  EXPECT_EQ(edit->Text(), "124");

  // A handler may put another character in the typed one's place.
  edit->OnKeyPress = [](TObject*, char& key) { key = key == 'o' ? '0' : key; };
  edit->SetText("1");
  Type("o");
  EXPECT_EQ(edit->Text(), "10");

  // A disabled edit takes nothing and asks no handler.
  seen.clear();
  edit->SetEnabled(false);
  EXPECT_EQ(edit->KeyPress('1'), 0);
}

TEST_F(EditTest, PasteIsUnfilteredAtTheCursorAndCutToTheLimit) {
  edit->SetText("19");
  edit->SetSelection(1, 0);
  edit->Paste("x5y");
  EXPECT_EQ(edit->Text(), "1x59");
  EXPECT_TRUE(seen.empty());
  edit->SetSelection(0, 4);
  edit->Paste("");
  EXPECT_EQ(edit->Text(), "");
}

TEST_F(EditTest, TextSetFromCodePutsTheCursorAtTheEnd) {
  edit->SetText("12");
  EXPECT_EQ(edit->SelStart(), 2);
  Type("3");
  EXPECT_EQ(edit->Text(), "123");
  // The selection keeps within the text.
  edit->SetSelection(5, 9);
  EXPECT_EQ(edit->SelStart(), 3);
  EXPECT_EQ(edit->SelLength(), 0);
}

}  // namespace
}  // namespace toolkit
