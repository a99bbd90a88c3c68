/*
 * Runs the walk's steps in a fixed order on one TWalk and turns their results into the exit code.
 * A step the later ones depend on, such as opening the order, returns 1 at once when it fails; the
 * others only clear ok and the walk goes on.
 */
#include "tools/host/Walk.h"

#include <QDir>

#include "tools/host/Say.h"
#include "tools/host/WalkAnalysis.h"
#include "tools/host/WalkControls.h"
#include "tools/host/WalkImages.h"
#include "tools/host/WalkLayoutMail.h"
#include "tools/host/WalkOCR.h"
#include "tools/host/WalkOrder.h"
#include "tools/host/WalkOutsideLinks.h"
#include "tools/host/WalkPrint.h"
#include "tools/host/WalkScan.h"
#include "tools/host/WalkSearches.h"
#include "tools/host/WalkTools.h"
#include "tools/host/WalkViewerPrint.h"

namespace corvinel::tools {

int RunWalk(THostWindow& host, const THostOptions& o) {
  if (!o.shots.empty()) QDir().mkpath(QString::fromStdString(o.shots));
  TWalk walk(host, o);
  Pump(200);
  host.PrintOrders();
  bool ok = walk.Shot("orders");
  if (!OpenOrderFromList(walk)) return 1;
  if (!WalkSearchTree(walk, ok)) return 1;
  // The step stands left of && so that it runs even when ok is already false; the other way round
  // an earlier failure would skip it.
  if (!o.name.empty()) ok = RunNameSearch(walk) && ok;
  if (!o.land.empty()) ok = RunLandSearch(walk) && ok;
  if (!o.book.empty() && !o.page.empty()) ok = RunBookSearch(walk) && ok;
  // A book or a page alone is enough here, while the book search above needs both.
  if (!o.book.empty() || !o.page.empty()) {
    ok = QuickImageSearch(walk) && ok;
    ok = WalkOCROneFile(walk) && ok;
    ok = WalkScanOneFile(walk) && ok;
  }
  ok = WalkOutsideLinks(walk) && ok;
  if (!OpenImageIcon(walk)) return 1;
  ok = WalkOCR(walk) && ok;
  ok = WalkScan(walk) && ok;
  ok = WalkViewerPrint(walk) && ok;
  ok = AnalyzeOrder(walk) && ok;
  ok = WalkPrintDocuments(walk) && ok;
  if (!EditPropertySheet(walk)) return 1;
  if (!CheckToolBars(walk, host.SearchManager(), "search manager") ||
      !CheckToolBars(walk, host.Viewer(), "viewer"))
    ok = false;
  ok = WalkLayoutAndMail(walk) && ok;
  ok = WalkPrint(walk) && ok;
  Say("walk done");
  return ok ? 0 : 1;
}

}  // namespace corvinel::tools
