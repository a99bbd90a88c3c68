// The frame's analysis, print-documents and legal actions: Analyze with the analysis window,
// the pages of the grid's records printed as one job, the order and index legal windows, and
// the legal filter over every node.
#include <QCoreApplication>
#include <QPointer>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <system_error>

#include "analysis/Analysis.h"
#include "analysis/ParseLegal.h"
#include "client/SearchManagerClient.h"
#include "client/UsageEvent.h"
#include "core/Conversions.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "imaging/frame/ImageFrame.h"
#include "imaging/output/DocumentsWindow.h"
#include "imaging/output/PrintImage.h"
#include "platform/print/PrintDialogs.h"
#include "platform/print/Printer.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/StringList.h"
#include "platform/system/System.h"
#include "platform/text/Text.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Tree.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/SearchManagerFrame.h"
#include "searchmanager/SearchNode.h"
#include "searchmanager/analysiswindow/AnalysisWindow.h"
#include "searchmanager/analysiswindow/LegalWindow.h"
#include "searchmanager/results/CompleteIndexing.h"
#include "searchmanager/results/ResultsFrame.h"

namespace corvinel {

void TfraSearchManager::actAnalyzeExecute() {
  if (!client_) return;  // no order yet
  try {
    AFWLinkHost = Setting("AFWLinkHost");
    AFWLinkPort = StrToIntLoose(Setting("AFWLinkPort"));
    AFWLinkEnabled = TextToBool(Setting("AFWLinkEnabled"));
    AFWLinkEntity = Setting("AFWLinkEntity");
    CriteriaUseAlternatePrinter = Setting("CriteriaUseAlternatePrinter");
    AlternatePrintDriver = Setting("AlternatePrintDriver");
    AlternatePrintLabel = Setting("AlternatePrintLabel");
    client_->AFWLinkHost = AFWLinkHost;
    client_->AFWLinkPort = AFWLinkPort;
    client_->AFWLinkEnabled = AFWLinkEnabled;
    client_->AFWLinkEntity = AFWLinkEntity;

    const rtl::TDateTime start = rtl::Now();
    TAnalysisManager& manager = *AnalysisManager;
    manager.Analysis->SearchManagerClient = client_.get();
    manager.OnViewImage = [this](void*, int32_t imageID, const std::string& pages) {
      ForwardViewImage(this, imageID, pages);
    };
    manager.OnShowAnalysis = [this](TAnalysis& analysis, const TViewImageEvent& viewImage,
                                    const TNamesEditedEvent& namesEdited) {
      TfrmSearchAnalysis window(nullptr);
      window.OnNamesEdited = namesEdited;
      window.OnViewIndex = [this](TAnalysisIndex& record) { ShowAnalysisRecord(record.iRecordID); };
      return window.ShowAnalysis(analysis, viewImage);
    };
    std::string prior;
    client_->SADataLoad(prior);
    manager.SetPriorAnalysis(prior);
    TSearchSet* all = AllNode ? NodeObject(AllNode)->GetSearchSet() : nullptr;
    TIndexes none;
    manager.LoadIndexes(all ? all->Indexes() : none);
    manager.AFWLinkHost = AFWLinkHost;
    manager.AFWLinkPort = AFWLinkPort;
    manager.AFWLinkEnabled = AFWLinkEnabled;
    manager.AFWLinkEntity = AFWLinkEntity;
    manager.CriteriaUseAlternatePrinter = CriteriaUseAlternatePrinter;
    manager.AlternatePrintDriver = AlternatePrintDriver;
    manager.AlternatePrintLabel = AlternatePrintLabel;
    bool approved = false;
    std::string requirements, exceptions;
    if (manager.Analyze(false, approved, requirements, exceptions))
      client_->SADataSave(manager.GetAnalysisText());

    TSearchNode* selected = NodeObject(tvSearches_->Selected());
    const int rows =
        selected && selected->Results ? selected->Results->grdResults().Grid().RowCount() : 0;
    SendUsageEvent(*client_, {"ANALYZE", OrderNo, std::to_string(rows), "", start});
  } catch (const std::exception& e) {
    ui::Ui().ShowMessage(e.what());
  }
}

std::string TfraSearchManager::PageFileName(const std::string& County, int32_t ImageID,
                                            int32_t Page) {
  // The county comes from the host: nothing in it may lead out of the folder.
  std::string county;
  for (const char c : County)
    county += (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32) ? '_' : c;
  if (county.find_first_not_of('.') == std::string::npos) county = std::string(county.size(), '_');
  return county + "_" + rtl::IntToHex(static_cast<uint32_t>(ImageID), 8) + "_" +
         rtl::IntToHex(static_cast<uint32_t>(Page), 4) + ".tif";
}

namespace {

// What the print dialog left on the process-wide printer, put back before the job: another
// print started between the pages may have changed it.
struct TPageSetup {
  std::string Printer;
  print::TOrientation Orientation = print::TOrientation::Portrait;
  QPageSize::PageSizeId Paper = QPageSize::Letter;
  int Copies = 1;

  static TPageSetup Of(const print::TPrinter& Printer) {
    return {Printer.PrinterName(), Printer.Orientation(), Printer.PaperSize(), Printer.Copies()};
  }
  void ApplyTo(print::TPrinter& Target) const {
    if (Target.Printing()) return;  // another job is open: ours will say so
    Target.SelectPrinter(Printer);
    Target.SetOrientation(Orientation);
    Target.SetPaperSize(Paper);
    Target.SetCopies(Copies);
  }
};

}  // namespace

void TfraSearchManager::mnuPrintDocsClick(bool TaggedOnly) {
  // Messages go through between the pages: a click there is no second run.
  if (printingDocs_) {
    ui::Ui().Beep();
    return;
  }
  TSearchNode* node = NodeObject(tvSearches_->Selected());
  TSearchSet* set = node ? node->GetSearchSet() : nullptr;
  if (!set || !client_) return;
  // The records are read once: between the pages the set may change, or go with its node.
  std::vector<int32_t> images;
  for (int i = 0; i < set->Indexes().Count(); ++i) {
    const TIndex& record = *set->Indexes().Items(i);
    const int32_t imageID = StrToIntLoose(record.ImageID());
    if (imageID > 0 && (!TaggedOnly || record.Selected)) images.push_back(imageID);
  }
  const std::weak_ptr<const bool> nodeLife = node->Life();
  const QPointer<TfraSearchManager> self(this);
  // Another order, Remove Search or the order closed take the node (or the whole frame): the
  // run then ends as a Cancel does, with the pages it has.
  auto stillThere = [&] { return self && !nodeLife.expired(); };
  auto processMessages = [&] {
    QCoreApplication::processEvents();
    return stillThere();
  };
  printingDocs_ = true;
  struct TRunning {
    QPointer<TfraSearchManager> Frame;
    ~TRunning() {
      if (Frame) Frame->printingDocs_ = false;
    }
  } running{self};

  namespace fs = std::filesystem;
  std::mt19937 random(
      static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  const fs::path folder =
      sys::TempFolder() /
      rtl::IntToHex(std::uniform_int_distribution<uint32_t>(0, 2147483646)(random), 8);
  std::error_code ignored;
  try {
    fs::create_directories(folder);
    TfrmImageSM window;  // never shown, nobody else's: its frame prints the pages
    TfraImage& frame = *window.fraImage;
    print::TPrinter& printer = print::Printer();
    TPageSetup setup;
    bool first = true, stopped = false;
    std::vector<std::string> files;
    rtl::TDateTime start = rtl::Now();
    for (size_t i = 0; i < images.size() && !stopped; ++i) {
      const int32_t imageID = images[i];
      const int32_t pages = client_->GetImagePage(imageID, -1, "", {});
      if (!processMessages()) break;
      for (int32_t page = 1; page <= pages; ++page) {
        const fs::path file = folder / PageFileName(client_->County, imageID, page);
        client_->GetImagePage(imageID, page, file.string(), {});
        bool multiPage = false;
        if (fs::exists(file)) frame.PrintImage->LoadPage(file.string(), 0);
        // A page the service sent in another format prints nothing: not counted as printed.
        if (fs::exists(file) && frame.PrintImage->TiffPageCount() > 0) {
          multiPage = frame.PrintImage->TiffPageCount() > 1;
          if (first) {
            // From the printer's defaults: an earlier print (the analysis' landscape lists)
            // leaves its orientation and title on the process-wide printer.
            printer.SelectDefaultPrinter();
            printer.ResetDefaults();
            print::TPrintDialogRequest request;
            const bool ok = print::ExecutePrintDialog(printer, request);
            if (!ok || !stillThere()) {
              stopped = true;
              break;
            }
            setup = TPageSetup::Of(printer);
            start = rtl::Now();
          }
          if (multiPage) start = rtl::Now();
          first = false;
          files.push_back(file.string());
          // The PRINT event of this page (or of the whole multi-page file).
          SendUsageEvent(*client_, {"PRINT", OrderNo,
                                    "ImageId " + std::to_string(imageID) +
                                        (multiPage ? "" : " Page " + std::to_string(page)),
                                    "Print images from grid.", start});
        }
        if (!processMessages()) {
          stopped = true;
          break;
        }
        if (multiPage) break;  // one multi-page file holds the whole document
      }
    }
    if (!files.empty()) {
      setup.ApplyTo(printer);
      printer.SetTitle("");
      frame.PrintFileList(files);
    }
  } catch (const std::exception& e) {
    ui::Ui().ShowMessage(e.what());
  }
  fs::remove_all(folder, ignored);
}

void TfraSearchManager::ShowAnalysisRecord(int32_t RecordID) {
  TSearchSet* all = AllNode ? NodeObject(AllNode)->GetSearchSet() : nullptr;
  for (int i = 0; all && i < all->Indexes().Count(); ++i) {
    const TIndex& record = *all->Indexes().Items(i);
    if (StrToIntLoose(record.ID()) != RecordID) continue;
    TfrmCompleteIndex view(this);
    view.ShowIndex(record);
    return;
  }
  ui::Ui().ShowMessage("No index selected.");
}

void TfraSearchManager::actLegalViewExecute() {
  if (!client_) return;  // no order yet
  std::string& legal = client_->Order->OrderInfo().Legal();
  std::string text = legal;
  TfrmLegal window(this);
  if (window.ShowLegal(text)) legal = text;
}

void TfraSearchManager::actLegalIndexViewExecute() {
  if (!client_) return;  // no order yet
  TSearchNode* node = NodeObject(tvSearches_->Selected());
  TIndex* record = node && node->Results ? node->Results->CurrentIndex() : nullptr;
  if (!record) {
    ui::Ui().ShowMessage("No index selected.");
    return;
  }
  std::string text = record->FullLegal();
  {
    TfrmLegal window(this);
    window.IndexLegal = true;
    if (!window.ShowLegal(text)) return;
  }
  client_->Order->OrderInfo().Legal() = text;
  actLegalViewExecute();
}

void TfraSearchManager::actLegalFilterExecute() {
  if (!client_) return;  // no order yet
  const std::string legal = text::Trim(client_->Order->OrderInfo().Legal());
  if (legal.empty()) {
    ui::Ui().ShowMessage("No legal entered.");
    return;
  }
  TLegalParser parser;
  parser.Parse(legal);
  if (parser.Numbers.empty()) {
    ui::Ui().ShowMessage("Legal not detailed enough for filtering.");
    return;
  }
  const int32_t threshold = AnalysisManager ? AnalysisManager->Analysis->LegalMatchPercent : 90;
  int count = 0;
  {
    ui::TBusyCursor busy;
    for (ui::TTreeNode* node : tvSearches_->Nodes()) {
      TSearchNode* object = node == PatriotNode ? nullptr : NodeObject(node);
      TSearchSet* set = object ? object->GetSearchSet() : nullptr;
      for (int i = 0; set && i < set->Indexes().Count(); ++i) {
        TIndex& record = *set->Indexes().Items(i);
        if (!record.Selected || parser.MatchPercent(record.FullLegal()) >= threshold) continue;
        // Every copy of the record in every node follows, so the record counts once.
        SyncTag(nullptr, record.ID(), false);
        ++count;
      }
    }
  }
  ui::Ui().ShowMessage("Legal filtering complete.\r\n" + std::to_string(count) +
                       " indexes deselected.");
}

}  // namespace corvinel
