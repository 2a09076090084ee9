// The console's real main window on the native Windows binding.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/unit1.h"
#include "toolkit/colors.h"
// Last: they bring in the system's header.
#include "toolkit/win32/win32_event_loop.h"
#include "toolkit/win32/win32_form_binding.h"
#include "toolkit/win32/win32_message_box.h"

namespace {

using toolkit::TControl;
using toolkit::win32::DesignNameOf;
using toolkit::win32::FormBinding;
using toolkit::win32::Win32EventLoop;

// The buffer is one char longer than the reported length to hold the terminating null, then cut to
// the count GetWindowTextA actually copied, so a window with no text gives an empty string rather
// than a lone null.
std::string TextOf(HWND window) {
  std::string text(static_cast<std::size_t>(::GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// Each test gets a fresh console: program globals reset, a new TForm1 with its Created() step run,
// a binding that builds the native windows from it, and the queue pumped once shown; TearDown
// undoes this in reverse.
class Win32MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app::ResetProgramState();
    form = std::make_unique<app::TForm1>(nullptr);
    form->Created();
    binding = std::make_unique<FormBinding>(*form);
    binding->Show();
    // Pumping here lets the messages that showing the window queued be handled before a test body
    // looks at anything.
    loop.ProcessMessages();
  }

  void TearDown() override {
    // The binding was built from *form, so it goes first; the globals are reset again so a latch
    // or count set by one test does not reach the next.
    binding.reset();
    form.reset();
    app::ResetProgramState();
  }

  HWND Handle(const TControl* control) const { return binding->HandleOf(*control); }

  // Keys and characters as the keyboard gives them: through the queue.
  void Post(const TControl* control, UINT msg, WPARAM wParam) {
    ::PostMessageA(Handle(control), msg, wParam, 0);
    // PostMessageA only queues the message; pumping here handles it, and anything it posts in
    // turn, before the caller checks the result.
    loop.ProcessMessages();
  }
  void Type(const TControl* edit, const std::string& chars) {
    // Each char is widened through unsigned char so a byte above 127 becomes a positive character
    // code, not a sign-extended WPARAM.
    for (char c : chars) Post(edit, WM_CHAR, static_cast<unsigned char>(c));
  }
  void Click(const TControl* button) {
    ::SendMessageA(Handle(button), BM_CLICK, 0, 0);
    // BM_CLICK is sent, so the click itself runs before SendMessageA returns; the pump then
    // handles what the click posted.
    loop.ProcessMessages();
  }

  // The colours the control is painted in: background and text.
  std::pair<COLORREF, COLORREF> Colours(const TControl* control) {
    HWND window = Handle(control);
    HDC dc = ::CreateCompatibleDC(nullptr);
    const bool readOnly = (::GetWindowLongA(window, GWL_STYLE) & ES_READONLY) != 0;
    // An editable memo is asked with WM_CTLCOLOREDIT, a read-only one and every other control with
    // WM_CTLCOLORSTATIC, as the system would ask when painting them.
    const UINT msg = dynamic_cast<const toolkit::TMemo*>(control) != nullptr && !readOnly
                         ? WM_CTLCOLOREDIT
                         : WM_CTLCOLORSTATIC;
    ::SendMessageA(::GetParent(window), msg, reinterpret_cast<WPARAM>(dc),
                   reinterpret_cast<LPARAM>(window));
    // The parent answers WM_CTLCOLOR* by setting its colours on the scratch memory DC, so reading
    // them back here gives the pair it would paint with without drawing anything.
    const std::pair<COLORREF, COLORREF> colours{::GetBkColor(dc), ::GetTextColor(dc)};
    ::DeleteDC(dc);
    return colours;
  }

  // Members are destroyed in reverse order, so the loop outlives the form and binding.
  Win32EventLoop loop;
  std::unique_ptr<app::TForm1> form;
  std::unique_ptr<FormBinding> binding;
};

TEST_F(Win32MainWindowTest, WindowHasItsTitleSizePlaceAndFrame) {
  HWND window = binding->Window();
  EXPECT_EQ(TextOf(window), "RM460 v1.8");
  RECT client;
  ::GetClientRect(window, &client);
  EXPECT_EQ(client.right, 1146);
  EXPECT_EQ(client.bottom, 439);
  RECT outer;
  ::GetWindowRect(window, &outer);
  EXPECT_EQ(outer.left, 285);
  EXPECT_EQ(outer.top, 237);
  const LONG style = ::GetWindowLongA(window, GWL_STYLE);
  EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
  EXPECT_NE(style & WS_MINIMIZEBOX, 0);
  EXPECT_NE(style & WS_SYSMENU, 0);
  EXPECT_NE(style & WS_THICKFRAME, 0);

  // Smaller than its content: scroll bars; as large: none.
  ::SetWindowPos(window, nullptr, 0, 0, 600, 300, SWP_NOMOVE | SWP_NOZORDER);
  // cbSize first, fMask SIF_ALL so every field is filled in, the rest zeroed.
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  ::GetScrollInfo(window, SB_HORZ, &info);
  // The range runs from 0 to nMax, so nMax + 1 units; a page smaller than that means the bar can
  // scroll.
  EXPECT_LT(info.nPage, static_cast<UINT>(info.nMax + 1));
  ::SendMessageA(window, WM_HSCROLL, SB_PAGEDOWN, 0);
  RECT start;
  ::GetWindowRect(Handle(form->StartBtn), &start);
  RECT frame;
  ::GetClientRect(window, &frame);
  ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&frame), 2);
  // After one page right, the start button's screen left lies left of the client area's left edge,
  // so the content has scrolled.
  EXPECT_LT(start.left, frame.left);  // the content moved to the left
}

TEST_F(Win32MainWindowTest, EveryControlIsAWindowWithItsDesignNameAndPlace) {
  int controls = 0;
  for (int i = 0; i < form->ComponentCount(); ++i) {
    auto* control = dynamic_cast<TControl*>(form->Components(i));
    // Components that are not controls have no window and are skipped.
    if (control == nullptr) continue;
    ++controls;
    HWND window = Handle(control);
    ASSERT_NE(window, nullptr) << control->Name;
    EXPECT_EQ(DesignNameOf(window), control->Name);
    // The window rectangle is in screen coordinates; mapping its two corners into the parent's
    // client area makes it comparable with Bounds.
    RECT r;
    ::GetWindowRect(window, &r);
    ::MapWindowPoints(nullptr, ::GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, control->Bounds.Left) << control->Name;
    EXPECT_EQ(r.top, control->Bounds.Top) << control->Name;
    EXPECT_EQ(::IsWindowVisible(window) != FALSE, control->Visible()) << control->Name;
  }
  EXPECT_GT(controls, 70);
  EXPECT_EQ(TextOf(Handle(form->StartBtn)), "Start Protocol");
  EXPECT_FALSE(::IsWindowEnabled(Handle(form->EndBtn)));
  EXPECT_FALSE(::IsWindowEnabled(Handle(form->Edi10th)));
  EXPECT_EQ(TextOf(Handle(form->ComboBox1)), "COM1");
  EXPECT_EQ(TextOf(Handle(form->ComboBox2)), "9600");
  EXPECT_EQ(TextOf(Handle(form->EdiOutBill)), "1");
}

TEST_F(Win32MainWindowTest, TypedCharactersPassTheDigitFilterAtTheCursor) {
  HWND count = Handle(form->EdiOutBill);
  ::SendMessageA(count, EM_SETSEL, 0, -1);  // "1" selected: typing replaces it
  // "12a4": the 'a' is refused by the filter and the digits replace the selected "1", leaving
  // "124".
  Type(form->EdiOutBill, "12a4");
  EXPECT_EQ(TextOf(count), "124");
  EXPECT_EQ(form->EdiOutBill->Text(), "124");
  Type(form->EdiOutBill, "5 6");  // the 4-character limit refuses the sixth
  // Trace: '5' makes "1245", four characters; the space is no digit and '6' would be a fifth, so
  // the text stays "1245".
  EXPECT_EQ(form->EdiOutBill->Text(), "1245");
  // Backspace comes as the char VK_BACK, passes the filter and deletes the character before the
  // cursor, at the end here.
  Post(form->EdiOutBill, WM_CHAR, VK_BACK);
  EXPECT_EQ(form->EdiOutBill->Text(), "124");

  // Inserted where the cursor stands, not at the end.
  ::SendMessageA(count, EM_SETSEL, 1, 1);
  // The empty selection 1..1 puts the cursor after the '1', so "124" becomes "1924".
  Type(form->EdiOutBill, "9");
  EXPECT_EQ(form->EdiOutBill->Text(), "1924");

  // A handler may replace the character: the replacement goes in.
  form->Edit1->OnKeyPress = [](toolkit::TObject*, char& key) {
    // The handler gets the key by reference; what it leaves there is what the edit receives.
    if (key == 'a') key = '7';
  };
  ::SendMessageA(Handle(form->Edit1), EM_SETSEL, 0, -1);
  Type(form->Edit1, "a");
  EXPECT_EQ(form->Edit1->Text(), "7");
  EXPECT_EQ(TextOf(Handle(form->Edit1)), "7");
}

TEST_F(Win32MainWindowTest, SpaceOnABoundButtonSwallowsTheNextClick) {
  Post(form->Exitbtn, WM_KEYDOWN, VK_SPACE);
  EXPECT_TRUE(app::SpaceKeyLatch);
  // The space key-down on Exitbtn set the latch, so this click is swallowed and the form stays
  // open.
  Click(form->Exitbtn);  // only clears the latch
  EXPECT_FALSE(form->Closed());
  EXPECT_FALSE(app::SpaceKeyLatch);
  Post(form->Exitbtn, WM_KEYDOWN, 'A');  // another key clears it too
  EXPECT_FALSE(app::SpaceKeyLatch);
  Click(form->Exitbtn);
  // With the latch clear, the same click now closes the form.
  EXPECT_TRUE(form->Closed());
}

TEST_F(Win32MainWindowTest, EnterOnAFocusedButtonIsAKeyDownThenAClick) {
  // The latch is set by hand; Enter is not a space, and the form closes all the same.
  app::SpaceKeyLatch = true;
  Post(form->Exitbtn, WM_KEYDOWN, VK_RETURN);
  EXPECT_TRUE(form->Closed());
}

TEST_F(Win32MainWindowTest, PanesLampsAndTestFieldsTakeTheirColours) {
  EXPECT_EQ(Colours(form->Memo1), std::make_pair(RGB(0, 0, 0), RGB(0, 255, 0)));
  EXPECT_EQ(Colours(form->Memo4), std::make_pair(RGB(0, 0, 0), RGB(255, 255, 255)));
  EXPECT_EQ(Colours(form->D3).first, RGB(0xAB, 0xAB, 0xAB));
  // Lamps start grey (0xAB each) and take whatever colour SetLamp gives them.
  form->SetLamp(3, toolkit::clRed);
  form->SetLamp(4, toolkit::clBlack);
  EXPECT_EQ(Colours(form->D3).first, RGB(255, 0, 0));
  EXPECT_EQ(Colours(form->D4).first, RGB(0, 0, 0));
  EXPECT_EQ(Colours(form->lblMOTOR).first, RGB(0xFF, 0xFB, 0xF0));
}

TEST_F(Win32MainWindowTest, PaneShowsItsLinesAndAClickEmptiesIt) {
  form->Memo1->Append("Ready...");
  form->Memo1->Append("Out Bill ...OK");
  // Appended lines are joined by CRLF in the system's edit, with none after the last.
  EXPECT_EQ(TextOf(Handle(form->Memo1)), "Ready...\r\nOut Bill ...OK");
  form->Memo4->Append("Tx : 02");
  Post(form->Memo1, WM_LBUTTONDOWN, MK_LBUTTON);
  Post(form->Memo1, WM_LBUTTONUP, 0);
  EXPECT_EQ(TextOf(Handle(form->Memo1)), "");
  // The click empties the model's lines too, not only the window.
  EXPECT_EQ(form->Memo1->LineCount(), 0u);
  EXPECT_EQ(TextOf(Handle(form->Memo4)), "Tx : 02");  // the other pane keeps its own
}

TEST_F(Win32MainWindowTest, PaneDropsItsOldestLinesWithTheControl) {
  // A full pane is shown whole when the window is built (the system's edit
  // takes long to grow line by line), then grows past its limit.
  binding.reset();
  for (std::size_t i = 0; i < toolkit::PaneLineLimit; ++i) {
    form->Memo2->Append("line " + std::to_string(i));
  }
  binding = std::make_unique<FormBinding>(*form);
  // rfind with position 0 only matches at the start, so this checks the text begins with those two
  // lines.
  EXPECT_EQ(TextOf(Handle(form->Memo2)).rfind("line 0\r\nline 1\r\n", 0), 0u);
  form->Memo2->Append("line 10000");
  form->Memo2->Append("line 10001");
  const std::string text = TextOf(Handle(form->Memo2));
  EXPECT_EQ(text.rfind("line 2\r\nline 3\r\n", 0), 0u);
  EXPECT_EQ(text.substr(text.size() - 22), "line 10000\r\nline 10001");
}

TEST_F(Win32MainWindowTest, ListsCheckBoxAndDebugPaneFollowTheOperator) {
  HWND port = Handle(form->ComboBox1);
  int changes = 0, entered = 0;
  form->ComboBox1->OnChange = [&](toolkit::TObject*) { ++changes; };
  form->ComboBox1->OnEnter = [&](toolkit::TObject*) { ++entered; };
  ::SetFocus(port);
  loop.ProcessMessages();
  EXPECT_EQ(entered, 1);
  ::SendMessageA(port, CB_SETCURSEL, 2, 0);
  ::SendMessageA(::GetParent(port), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(port), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(port));
  EXPECT_EQ(form->ComboBox1->ItemIndex(), 2);
  EXPECT_EQ(form->ComboBox1->Text(), "COM3");
  EXPECT_EQ(changes, 1);
  ::SetWindowTextA(port, "COM12");
  ::SendMessageA(::GetParent(port), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(port), CBN_EDITCHANGE),
                 reinterpret_cast<LPARAM>(port));
  // Typed text that matches no entry leaves no entry selected, and Text is what was typed.
  EXPECT_EQ(form->ComboBox1->ItemIndex(), -1);
  EXPECT_EQ(form->ComboBox1->Text(), "COM12");

  EXPECT_FALSE(::IsWindowVisible(Handle(form->Memo3)));
  Click(form->Debug);
  EXPECT_EQ(::SendMessageA(Handle(form->Debug), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_TRUE(::IsWindowVisible(Handle(form->Memo3)));
  Click(form->Debug);
  EXPECT_FALSE(::IsWindowVisible(Handle(form->Memo3)));
}

// The drop-down list's edit field: the pointer over the list's text is over
// it.
HWND FieldOf(HWND list) {
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  // cbSize must be set before the call; hwndItem is the list's edit field, or nullptr if the call
  // fails.
  return ::GetComboBoxInfo(list, &info) ? info.hwndItem : nullptr;
}

TEST_F(Win32MainWindowTest, ThePortListsHintIsItsTooltipOverItsFieldAndButton) {
  HWND port = Handle(form->ComboBox1);
  HWND field = FieldOf(port);
  ASSERT_NE(field, nullptr);
  ASSERT_FALSE(form->ComboBox1->Hint().empty());
  EXPECT_EQ(binding->TipOver(port), form->ComboBox1->Hint());
  EXPECT_EQ(binding->TipOver(field), form->ComboBox1->Hint());
  // The tip follows the hint.
  ::SetWindowTextA(port, "COM99");
  ::SendMessageA(::GetParent(port), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(port), CBN_EDITCHANGE),
                 reinterpret_cast<LPARAM>(port));
  // After CBN_EDITCHANGE with a text that is no port, the hint and so both tips become this
  // message.
  const std::string told = "\"COM99\" is not a port: COM1 to COM16";
  EXPECT_EQ(binding->TipOver(port), told);
  EXPECT_EQ(binding->TipOver(field), told);
  // A control without a hint has no tip; a hint taken away takes it along.
  EXPECT_EQ(binding->TipOver(Handle(form->StartBtn)), "");
  form->ComboBox1->SetHint("");
  EXPECT_EQ(binding->TipOver(port), "");
  EXPECT_EQ(binding->TipOver(field), "");
}

TEST_F(Win32MainWindowTest, ThePointerComingOverAListIsItsMouseEnterOnce) {
  HWND port = Handle(form->ComboBox1);
  HWND field = FieldOf(port);
  ASSERT_NE(field, nullptr);
  // The pointer as the test places it; the real one is parked away.
  ::SetCursorPos(0, 0);
  HWND under = nullptr;
  binding->WindowUnderPointer = [&] { return under; };
  const auto move = [&](HWND over) {
    under = over;
    ::SendMessageA(over, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    loop.ProcessMessages();
  };
  const auto leave = [&](HWND from, HWND to) {
    // The window the pointer went to is set before WM_MOUSELEAVE, so the binding sees where it
    // went while handling the leave.
    under = to;
    ::SendMessageA(from, WM_MOUSELEAVE, 0, 0);
    loop.ProcessMessages();
  };
  int visits = 0;
  form->ComboBox1->OnMouseEnter = [&](toolkit::TObject*) { ++visits; };
  move(field);
  EXPECT_EQ(visits, 1);
  // From its text to its button and back, the pointer stays over the list.
  move(field);
  leave(field, port);
  move(port);
  leave(port, field);
  move(field);
  EXPECT_EQ(visits, 1);
  // Gone and back: once more.
  leave(field, Handle(form->Memo4));
  move(port);
  // Leaving for Memo4 and coming back over the list counts as a new entry: two in all.
  EXPECT_EQ(visits, 2);
}

TEST_F(Win32MainWindowTest, StateChangesAreMirrored) {
  form->SetStartedState();
  // No pump between change and check: the windows follow the form's state at once.
  EXPECT_FALSE(::IsWindowEnabled(Handle(form->StartBtn)));
  EXPECT_TRUE(::IsWindowEnabled(Handle(form->StatusBtn)));
  form->Button1->SetCaption("Stop");
  EXPECT_EQ(TextOf(Handle(form->Button1)), "Stop");
  form->SetCaption("");
  EXPECT_EQ(TextOf(binding->Window()), "");
  form->EdiOutBill->SetText("37");
  EXPECT_EQ(TextOf(Handle(form->EdiOutBill)), "37");
}

TEST_F(Win32MainWindowTest, AnErrorInAHandlerIsShownAndTheNextEventRuns) {
  form->Edit1->SetText("x");  // the pause does not convert
  form->EdiOutBill->SetText("2");
  app::BillsRemaining = 2;
  app::PendingCommand = 10;
  // With "x" in Edit1 the step handler fails; Dispatch shows the error in a box instead of letting
  // it escape.
  loop.Dispatch([&] { form->SteppingBranch(1); });
  ASSERT_EQ(loop.Boxes().Open().size(), 1u);
  // While the box is open the main window takes no input; OK gives it back.
  EXPECT_FALSE(::IsWindowEnabled(binding->Window()));
  ::SendMessageA(::GetDlgItem(loop.Boxes().Open()[0], IDOK), BM_CLICK, 0, 0);
  EXPECT_TRUE(::IsWindowEnabled(binding->Window()));
  Click(form->Debug);
  // The Debug click after the error still reaches its handler.
  EXPECT_TRUE(form->Debug->Checked());
}

TEST_F(Win32MainWindowTest, ClosingTheWindowClosesTheForm) {
  ::SendMessageA(binding->Window(), WM_CLOSE, 0, 0);
  // WM_CLOSE closes the form and also ends the loop.
  EXPECT_TRUE(form->Closed());
  EXPECT_TRUE(loop.Terminated());
}

}  // namespace
