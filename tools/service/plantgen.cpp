// plantgen: writes the sample county plant (records and every page image) into a folder.
#include <iostream>

#include "platform/rtl/Exception.h"
#include "tools/service/SamplePlant.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]).rfind("-", 0) == 0) {
    std::cerr << "usage: plantgen FOLDER\n"
                 "  writes FOLDER/Kane.xml (the index records) and FOLDER/images/ID_PAGE.tif\n"
                 "  (one CCITT G4 page each); the same seed gives the same plant every time.\n";
    return 2;
  }
  try {
    corvinel::service::TSamplePlant plant;
    plant.WriteAll(argv[1]);
    std::cout << "wrote the sample plant into " << argv[1] << "\n";
    return 0;
  } catch (const corvinel::Exception& e) {
    std::cerr << "plantgen: " << e.what() << "\n";
    return 1;
  }
}
