#pragma once
// A results frame over a small set and layout of its own, for the rowset, export and report
// tests: no service, the grid filled by LoadSearchSet as the control fills it.
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "platform/ui/Grid.h"
#include "searchmanager/results/ResultsFrame.h"

namespace corvinel::testing {

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct TResultsPrintFixture {
  TLayout layout;
  TSearchSet set;
  TfraSMResults frame{nullptr};
  ui::TUiGridModel& grid = frame.grdResults().Grid();

  TResultsPrintFixture() { set.SetCriteria(new TCriteria(&set)); }

  void Column(const char* name, const char* caption, const char* visible = "TRUE") {
    auto* column = new TColumn(&layout.Columns());
    column->Name() = name;
    column->Caption() = caption;
    column->Visible() = visible;
    layout.Columns().Add(column);
  }
  TIndex& Record(const std::string& docType, const std::string& docNo) {
    auto* record = new TIndex(&set.Indexes());
    record->ID() = docNo;
    record->DocType() = docType;
    record->DocNo() = docNo;
    set.Indexes().Add(record);
    return *record;
  }
  static void Party(TParties& list, const std::string& full) {
    auto* party = new TParty(&list);
    party->Full() = full;
    list.Add(party);
  }
  static TLand& Land(TIndex& record) {
    auto* land = new TLand(&record.Lands());
    record.Lands().Add(land);
    return *land;
  }
  void Load(int maxCellHeight = 10) {
    frame.Layout = &layout;
    frame.MaxCellHeight = maxCellHeight;
    frame.LoadSearchSet(&set, false);
  }
  // Grid column of a caption; -1 when none.
  int Col(const std::string& caption) const {
    for (int c = 0; c < grid.ColCount(); ++c)
      if (grid.Cell(c, 0) == caption) return c;
    return -1;
  }
  // The first grid row of the record with this document number.
  int RowOf(const std::string& docNo) const {
    const int c = Col("Doc No");
    for (int r = 1; r < grid.RowCount(); ++r)
      if (grid.Cell(c, r) == docNo) return r;
    return -1;
  }
};

}  // namespace corvinel::testing
