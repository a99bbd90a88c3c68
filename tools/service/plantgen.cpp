// plantgen: writes the sample county plant (records and every page image) into a folder.
#include <iostream>
#include <string>

#include "platform/rtl/Exception.h"
#include "tools/service/SamplePlant.h"

namespace corvinel::tools {

// Writes the generated sample plant into the one folder named on the command line; it returns 0
// when done or for help, 2 for a wrong call and 1 when a corvinel Exception stops it.
int PlantGenMain(int argc, char** argv) {
  const std::string usage =
      "usage: plantgen FOLDER\n"
      "  writes FOLDER/Kane.xml (the index records) and FOLDER/images/ID_PAGE.tif\n"
      "  (one CCITT G4 page each); the same seed gives the same plant every time.\n"
      "  corvinel-service --sample makes the same plant in ROOT/service/plant by itself.\n"
      "  --help, -h  print this help and exit\n";
  const std::string first = argc > 1 ? argv[1] : "";
  if (argc == 2 && (first == "--help" || first == "-h")) {
    std::cout << usage;
    return 0;
  }
  // With start 0, rfind can match at the front only, so this tests for a leading dash: "-x" gets
  // the usage text and not a folder of that name.
  if (argc != 2 || first.rfind("-", 0) == 0) {
    std::cerr << usage;
    return 2;
  }
  try {
    TSamplePlant plant;
    plant.WriteAll(argv[1]);
    std::cout << "wrote the sample plant into " << argv[1] << "\n";
    return 0;
  } catch (const corvinel::Exception& e) {
    std::cerr << "plantgen: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace corvinel::tools

int main(int argc, char** argv) { return corvinel::tools::PlantGenMain(argc, argv); }
