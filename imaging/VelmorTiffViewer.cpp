/*
 * Builds a form with the image frame above a hidden thumbnail strip and offers it to a host
 * through a dispatch table. A Display call packs its texts into a connection, hands the frame a
 * client made from it, has the frame load the document, and then sets the frame's rights from that
 * client's settings before the page is shown. Access to the frame and strip goes through Form(),
 * which throws once the window is gone. The registration at the end ties the persisted values and
 * the cached page files to the life of the library's units.
 */
#include "imaging/VelmorTiffViewer.h"

#include <QFont>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include "client/Connection.h"
#include "client/SearchManagerClient.h"
#include "core/Order.h"
#include "imaging/ClassIds.h"
#include "imaging/cache/PageCache.h"
#include "imaging/frame/AboutBox.h"
#include "imaging/frame/ImageFrame.h"
#include "imaging/frame/Thumbnails.h"
#include "imaging/output/ImageFrameOutput.h"
#include "imaging/redaction/ImageFrameRedaction.h"
#include "imaging/scanwindow/ScanWindowExtension.h"
#include "platform/com/Server.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/text/Text.h"
#include "platform/ui/QtText.h"
#include "platform/ui/ToolBar.h"

namespace corvinel {

uint8_t PageSelectionOf(const std::string& Pages) {
  const std::string mode = text::UpperCase(Pages);
  if (mode == "FIRST") return psFirst;
  if (mode == "FIRSTLAST") return psFirstLast;
  if (mode == "SELECT") return psSelect;
  return psAll;
}

namespace {
std::unique_ptr<TPersistValues> gPersistValues;
}

// The pointer is borrowed: it dangles once the unit's finalization has reset the owner, so callers
// should not keep it.
TPersistValues* GlobalPersistValues() { return gPersistValues.get(); }

// ---------------------------------------------------------------------------------------------
// The form

struct TVelmorTiffViewer::TForm {
  explicit TForm(TVelmorTiffViewer& owner) : Owner(owner) {}

  TVelmorTiffViewer& Owner;
  // Becomes null by itself when Qt deletes the window. The two plain pointers below do not: they
  // are children of Root, die with it, and may be used only after Root has been checked.
  QPointer<QWidget> Root;
  TfraImage* fraImage = nullptr;
  TVelmorThumbNails* uthThumbs = nullptr;

  void Build() {
    Root = Owner.CreateForm({"VelmorTiffViewer", "VelmorTiffViewer", 386, 603, 10});
    auto* layout = new QVBoxLayout(Root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The viewer's frame prints, saves and sends; it redacts and scans where a host switches
    // those on.
    TImageFrameExtensions extensions = OutputExtensions();
    extensions.push_back(RedactionExtension());
    extensions.push_back(std::make_unique<TScanWindowExtension>());
    fraImage = new TfraImage(Root, std::move(extensions));
    fraImage->setObjectName("fraImage");
    // The frame's 445 and the strip's fixed 158 add up to the form's 603.
    fraImage->resize(386, 445);
    // The stretch of 1 gives the frame all height the strip does not take.
    layout->addWidget(fraImage, 1);
    uthThumbs = new TVelmorThumbNails(Root);
    uthThumbs->setObjectName("uthThumbs");
    uthThumbs->setFixedHeight(158);
    uthThumbs->SetAutoMove(false);
    uthThumbs->SetThumbNailSpace(30);
    uthThumbs->SetThumbNailWidth(80);
    uthThumbs->SetThumbNailHeight(100);
    // A hidden widget takes no room in the layout, so the frame fills the whole form until the
    // strip is shown.
    uthThumbs->hide();
    layout->addWidget(uthThumbs);
    Owner.WatchForm();
  }
};

// ---------------------------------------------------------------------------------------------
// The control

TVelmorTiffViewer::TVelmorTiffViewer()
    : TFormControl(IID_IVelmorTiffViewer, DIID_IVelmorTiffViewerEvents),
      form_(std::make_unique<TForm>(*this)) {
  form_->Build();
  // Fired after the build, so Form() already works while the event is handled.
  events_.Fire(evOnCreate);
}

TVelmorTiffViewer::~TVelmorTiffViewer() {
  // Releasing form_ would not delete the widgets, since its QPointer owns nothing.
  DestroyForm();  // the frame goes before the client it uses
}

TVelmorTiffViewer::TForm& TVelmorTiffViewer::Form() const {
  if (!form_->Root) throw Exception("The viewer's window has been destroyed.");
  return *form_;
}

// Reads Root directly instead of calling Form(), so a host can test for null without an exception.
QWidget* TVelmorTiffViewer::Widget() const { return form_->Root.data(); }
TfraImage* TVelmorTiffViewer::fraImage() const { return Form().fraImage; }
TVelmorThumbNails* TVelmorTiffViewer::uthThumbs() const { return Form().uthThumbs; }

void TVelmorTiffViewer::Display(int32_t ImageID, const std::string& Pages,
                                const std::string& County, const std::string& LinkURI,
                                const std::string& HomeURI, const std::string& UserId,
                                const std::string& UserName, const std::string& OrderId,
                                const std::string& CompanyName) {
  TForm& form = Form();
  TfraImage& frame = *form.fraImage;
  // A call that arrives while the frame pumps messages during its fetch must not pull the
  // client out from under it.
  if (frame.Fetching()) throw Exception("The pages of a document are still being fetched.");

  // The page mode, the client and the image id are all set before LoadImage, which works from
  // them.
  frame.PageSelection = PageSelectionOf(Pages);
  TConnection connection;
  connection.Compression = 0;  // the viewer asks for uncompressed answers
  connection.LinkURI = LinkURI;
  connection.HomeURI = HomeURI;
  connection.County = County;
  connection.UserID = UserId;
  connection.UserName = UserName;
  connection.OrderID = OrderId;
  connection.Company = CompanyName;
  connection.OrderUserID = UserId;
  connection.OrderUserName = UserName;
  auto client = connection.NewClient();
  // The raw pointer stays valid after the move below, because moving a unique_ptr passes on the
  // same object.
  frame.Client = client.get();
  client_ = std::move(client);  // the previous client goes: the frame now holds this one
  frame.ImageID = ImageID;
  frame.LoadImage();

  frame.ToolBar->SetButtonVisible("btnScan", false);
  frame.ToolBar->SetButtonVisible("btnSave", false);
  frame.CurrentPage = 0;

  rtl::TStringList& settings = client_->GetSettings();
  // The settings are read after the fetch. A value that does not convert throws from here, so the
  // lines below, DisplayPage among them, are not reached.
  frame.CanPrintImage = rtl::StrToBool(settings.Values("CanPrintImage"));
  frame.CanEmailImage = rtl::StrToBool(settings.Values("CanEmailImage"));
  frame.CanSaveImage = rtl::StrToBool(settings.Values("CanSaveImage"));
  // The result is dropped, but the conversion still throws on a value that is no Boolean.
  rtl::StrToBool(settings.Values("EnableMissingImage"));  // the frame reads it when it updates

  // Reset on each call: a host that wants redaction or scanning has to switch it on again after
  // every Display.
  frame.CanRedact = false;
  frame.CanScan = false;
  frame.ScanVisible = false;
  frame.CanShowThumbs = true;
  frame.SetThumbNails(form.uthThumbs);
  frame.SetZoomType(ztFitWidth);
  // Comes last, so that the page is shown with the rights, strip and zoom set above.
  frame.DisplayPage();
}

void TVelmorTiffViewer::AboutBox() { ShowImagingAbout(); }

// ---------------------------------------------------------------------------------------------
// Dispatch interface, coclass and units

const com::TDispatchTable& TVelmorTiffViewer::Table() const {
  // Built on the first call and shared by all instances, which is why the handlers capture nothing
  // and get their object as a parameter.
  static const com::TDispatchTable table = [] {
    com::TDispatchTable t("IVelmorTiffViewer");
    using V = com::Variant;
    using F = TVelmorTiffViewer;
    com::TDispatchBuilder<F> b(t);

    // Standard properties of the form.
    ui::TFormMembers form;
    form.Form = [](ui::TFormControl& o) -> QWidget& { return *static_cast<F&>(o).Form().Root; };
    AddFormMembers(t, form);

    b.Method("AboutBox", -552, 0, [](F& o, com::TArguments&) {
      o.AboutBox();
      return V();
    });
    // The nine arguments are passed by position. Eight of them are texts, so the compiler would
    // not notice two being swapped; keep the order of Display's declaration.
    b.Method("Display", 16, 9, [](F& o, com::TArguments& a) {
      o.Display(a[0].ToInt32(), a[1].ToAnsi(), a[2].ToAnsi(), a[3].ToAnsi(), a[4].ToAnsi(),
                a[5].ToAnsi(), a[6].ToAnsi(), a[7].ToAnsi(), a[8].ToAnsi());
      return V();
    });
    return t;
  }();
  return table;
}

namespace {
// Both the coclass description and the class factory are made from this one record, so their ids
// cannot drift apart.
const ui::TControlClass kViewerClass{"VelmorTiffViewer", CLSID_VelmorTiffViewer,
                                     IID_IVelmorTiffViewer, DIID_IVelmorTiffViewerEvents,
                                     "VelmorTiffViewerImp"};
}  // namespace

com::TCoClassInfo VelmorTiffViewerCoClass() { return ui::CoClassOf(kViewerClass); }

void RegisterViewerUnit() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The cached page files go when the library unloads.
    com::Units().Add(
        "ImageFrame", com::TUnitStage::Controls, [] {}, [] { PurgeImageCache(); });
    ui::AddControlUnit(
        kViewerClass, ui::CreatorOf<TVelmorTiffViewer>(),
        [] { gPersistValues = std::make_unique<TPersistValues>(); },
        [] { gPersistValues.reset(); });
  });
}

}  // namespace corvinel
