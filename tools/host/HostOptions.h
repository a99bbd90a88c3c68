#pragma once
// corvinel-host's command line.
#include <cstdio>
#include <string>

namespace corvinel::tools {

struct THostOptions {
  std::string library;
  std::string home, link, user, company, county, mode;
  std::string order;       // selected in the order list (and opened by the walk)
  std::string book, page;  // the walk's quick image search and new book search
  std::string name;        // the walk's new name search
  std::string land;        // the walk's new land search: LOT|BLOCK|SUBDIVISION
  bool offscreen = false;
  bool walk = false;
  bool help = false;
  std::string shots;
  int width = 1280, height = 800;  // the window's size
  bool sized = false;              // --size given; else a real display's free area
};

// False (the reason printed for a bad option) when an option is unknown or incomplete or a
// required one is missing; --help stops reading and sets help.
bool ParseHostOptions(int argc, char** argv, THostOptions& o);

// The help text.
void PrintHostUsage(std::FILE* to);

}  // namespace corvinel::tools
