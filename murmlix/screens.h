// The usage screen, the info screen and the closing banner.
#pragma once

#include <string>

#include "common/channel.h"
#include "common/console.h"

namespace murmlix {

void show_usage(Channel& console);
void show_info(Console& console);
void show_closing_banner(Channel& console);
std::string closing_banner();

}  // namespace murmlix
