/*
 * Passes the line to printf as an argument, so percent signs in it print literally.
 */
#include "tools/host/Say.h"

#include <cstdio>

namespace corvinel::tools {

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace corvinel::tools
