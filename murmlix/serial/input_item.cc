/*
 * Takes bytes from the port one at a time and returns on the one that ends the item, so that byte
 * is used up and the next one is still unread.
 */
#include "murmlix/serial/input_item.h"

namespace murmlix {

std::string read_input_item(SerialPort& port) {
  unsigned char byte = port.receive();
  while (byte == ' ') byte = port.receive();

  std::string item;
  if (byte == '"') {
    for (byte = port.receive(); byte != '"'; byte = port.receive()) {
      item.push_back(static_cast<char>(byte));
    }
    return item;
  }
  bool after_line_feed = false;
  for (;; byte = port.receive()) {
    // Skipped before after_line_feed changes, so in LF, NUL, CR the CR still counts as following
    // the LF and goes into the item.
    if (byte == '\0') continue;
    if (byte == ',' || (byte == '\r' && !after_line_feed)) return item;
    after_line_feed = byte == '\n';
    if (!after_line_feed) item.push_back(static_cast<char>(byte));
  }
}

}  // namespace murmlix
