// Which serial port the port list asks for, and how the window names it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "comm/comm.h"

namespace app {

// The port of the list's selected item or, with none selected, of the text
// typed into it: "COM1" ... "COM16" (letters in either case, blanks around
// it ignored). Any other text names no port.
std::optional<comm::TComPortNumber> ChosenPort(int itemIndex, const std::string& text);

// What the port list's tooltip says: the COM name and the device it stands
// for on this system ("COM1: /dev/ttyUSB0"), or why the text is no port.
std::string PortHint(int itemIndex, const std::string& text);

// The results pane's line when Start Protocol finds no port in the list.
std::string NoPortLine(const std::string& text);

// The position of the speed the baud rate list asks for: its selected item
// or, with none selected, the item equal to the typed text (blanks around it
// ignored). Any other text names no speed: the line is never run at a rate
// the operator did not ask for.
std::optional<int> ChosenBaudIndex(int itemIndex, const std::string& text,
                                   const std::vector<std::string>& items);

// The results pane's line when Start Protocol finds no speed in the list.
std::string NoBaudLine(const std::string& text, const std::vector<std::string>& items);

}  // namespace app
