// Reading the export table of a Windows DLL (a PE file) from its bytes, on any
// platform, with every offset checked against the file's size.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace plughost {

struct ExportTable {
  std::vector<std::string> names;  // exported names, in the table's order
  size_t unnamed = 0;              // functions exported by ordinal alone
};

// Null for bytes that are not a PE file; a PE file without an export directory
// gives an empty table. A table that points outside the file is read as far as
// it lies inside.
std::optional<ExportTable> ReadExportTable(const std::string& bytes);

}  // namespace plughost
