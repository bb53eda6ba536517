/*
 * Opens COM1 with each option's fixed device text, uses it for one rumor or one input item, then
 * closes it.
 */
#include "murmlix/serial/serial_options.h"

#include "murmlix/serial/input_item.h"
#include "murmlix/serial/serial_port.h"
#include "store/random_pick.h"

namespace murmlix {
namespace {

constexpr std::string_view kModemSendDevice = "COM1: ,n,8,1,CS30,ASC";
constexpr std::string_view kSerialInputDevice = "com1: ,,,,CD1500";

}  // namespace

void modem_send(Context& run) {
  run.trap = Trap::kSerial;
  // Picked before the port is opened, so a failure here leaves COM1 unopened.
  std::string rumor = random_pick(run.env);
  SerialPort port(run.env, kModemSendDevice);
  port.send(rumor);
  port.close();
}

void serial_input(Context& run) {
  SerialPort port(run.env, kSerialInputDevice);
  skip_input_item(port);
  port.close();
}

}  // namespace murmlix
