#pragma once
// Merges TIFF files into one multi-page file byte for byte: each input's bytes are appended
// unchanged apart from the patched offsets, and the first image directories (IFDs) of the
// inputs are linked into one chain, so each input contributes its first page. Little-endian
// ("II") inputs only; an input whose layout cannot be followed inside its own bytes is
// appended without being linked. No Qt.
#include <string>
#include <vector>

namespace corvinel {

class TMergeTiff {
 public:
  std::vector<std::string> Files;  // the inputs, in the order of the output pages
  std::string OutputFile;
  // Writes OutputFile from Files. An input that cannot be opened is skipped silently; one that
  // cannot be read or is empty shows "Error reading." and is skipped. Stops before an output
  // would reach 4 GB (offsets are 32-bit). When no input was read, or the output cannot be
  // written, no OutputFile is left (an earlier one goes too); never throws an I/O error.
  void Merge();
};

}  // namespace corvinel
