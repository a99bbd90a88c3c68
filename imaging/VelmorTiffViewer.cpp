#include "imaging/VelmorTiffViewer.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include "client/SearchManagerClient.h"
#include "core/Order.h"
#include "imaging/AboutBox.h"
#include "imaging/ClassIds.h"
#include "imaging/ImageFrame.h"
#include "imaging/PageCache.h"
#include "imaging/Thumbnails.h"
#include "platform/com/Server.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/text/Text.h"
#include "platform/ui/QtText.h"
#include "platform/ui/ToolBar.h"

namespace corvinel {

namespace imaging {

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

TPersistValues* GlobalPersistValues() { return gPersistValues.get(); }

}  // namespace imaging

// ---------------------------------------------------------------------------------------------
// The form

struct TVelmorTiffViewer::TForm : public QObject {
  explicit TForm(TVelmorTiffViewer& owner) : Owner(owner) {}

  TVelmorTiffViewer& Owner;
  QPointer<QWidget> Root;
  imaging::TfraImage* fraImage = nullptr;
  imaging::TVelmorThumbNails* uthThumbs = nullptr;
  bool ReplayingKey = false;

  void Build() {
    Root = new QWidget;
    Root->setObjectName("VelmorTiffViewer");
    Root->setWindowTitle("VelmorTiffViewer");
    Root->resize(386, 603);
    auto* layout = new QVBoxLayout(Root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    fraImage = new imaging::TfraImage(Root);
    fraImage->setObjectName("fraImage");
    fraImage->resize(386, 445);
    layout->addWidget(fraImage, 1);
    uthThumbs = new imaging::TVelmorThumbNails(Root);
    uthThumbs->setObjectName("uthThumbs");
    uthThumbs->setFixedHeight(158);
    uthThumbs->SetAutoMove(false);
    uthThumbs->SetThumbNailSpace(30);
    uthThumbs->SetThumbNailWidth(80);
    uthThumbs->SetThumbNailHeight(100);
    uthThumbs->hide();
    layout->addWidget(uthThumbs);
    Root->installEventFilter(this);
    for (QWidget* child : Root->findChildren<QWidget*>()) child->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    com::ConnectionPoint& events = Owner.events_;
    if (event->type() == QEvent::KeyPress) {
      // Children's keys reach the form only with KeyPreview.
      if (watched != Root && !Owner.KeyPreview_) return false;
      return KeyPress(watched, static_cast<QKeyEvent*>(event));
    }
    if (watched != Root || !events.HasSinks()) return false;
    switch (event->type()) {
      case QEvent::WindowActivate:
        events.Fire(imaging::evOnActivate);
        break;
      case QEvent::WindowDeactivate:
        events.Fire(imaging::evOnDeactivate);
        break;
      case QEvent::Paint:
        events.Fire(imaging::evOnPaint);
        break;
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || Root->childAt(mouse->position().toPoint()))
          break;
        events.Fire(event->type() == QEvent::MouseButtonDblClick ? imaging::evOnDblClick
                                                                 : imaging::evOnClick);
        break;
      }
      default:
        break;
    }
    return false;
  }

  bool KeyPress(QObject* receiver, QKeyEvent* event) {
    com::ConnectionPoint& events = Owner.events_;
    if (ReplayingKey || !events.HasSinks() || event->text().size() != 1) return false;
    const std::string ansi = ui::FromQString(event->text());
    const auto code = static_cast<unsigned char>(ansi.empty() ? 0 : ansi[0]);
    com::Arguments args{com::Variant(static_cast<std::int16_t>(code))};
    events.Fire(imaging::evOnKeyPress, args);
    std::int16_t left = static_cast<std::int16_t>(code);
    try {
      left = args[0].ToInt16();
    } catch (const std::exception&) {
      return false;  // a value that is no key leaves the key as it was
    }
    const auto key = static_cast<unsigned char>(left & 0xFF);
    if (key == code) return false;
    if (key == 0) return true;  // the host swallowed the key
    const QString replaced = ui::ToQString(std::string(1, static_cast<char>(key)));
    QKeyEvent substitute(QEvent::KeyPress, 0, event->modifiers(), replaced);
    ReplayingKey = true;
    QApplication::sendEvent(receiver, &substitute);
    ReplayingKey = false;
    return true;
  }
};

// ---------------------------------------------------------------------------------------------
// The control

TVelmorTiffViewer::TVelmorTiffViewer()
    : events_(imaging::DIID_IVelmorTiffViewerEvents), form_(std::make_unique<TForm>(*this)) {
  Color_ = static_cast<std::int32_t>(0x8000000Fu);  // the button face colour
  form_->Build();
  events_.Fire(imaging::evOnCreate);
}

TVelmorTiffViewer::~TVelmorTiffViewer() {
  events_.Fire(imaging::evOnDestroy);
  if (form_->Root) {
    form_->Root->removeEventFilter(form_.get());
    for (QWidget* child : form_->Root->findChildren<QWidget*>())
      child->removeEventFilter(form_.get());
    // The frame goes before the client it uses.
    delete form_->Root.data();
  }
}

TVelmorTiffViewer::TForm& TVelmorTiffViewer::Form() const {
  if (!form_->Root) throw Exception("The viewer's window has been destroyed.");
  return *form_;
}

QWidget* TVelmorTiffViewer::Widget() const { return form_->Root.data(); }
imaging::TfraImage* TVelmorTiffViewer::fraImage() const { return Form().fraImage; }
imaging::TVelmorThumbNails* TVelmorTiffViewer::uthThumbs() const { return Form().uthThumbs; }

bool TVelmorTiffViewer::Supports(const com::InterfaceId& iid) const {
  return iid == imaging::IID_IVelmorTiffViewer || com::DispatchObject::Supports(iid);
}

com::ConnectionPoint* TVelmorTiffViewer::FindConnectionPoint(const com::InterfaceId& iid) {
  return iid == imaging::DIID_IVelmorTiffViewerEvents ? &events_ : nullptr;
}

com::InterfaceId TVelmorTiffViewer::DispatchInterface() const {
  return imaging::IID_IVelmorTiffViewer;
}

void TVelmorTiffViewer::Display(int32_t ImageID, const std::string& Pages,
                                const std::string& County, const std::string& LinkURI,
                                const std::string& HomeURI, const std::string& UserId,
                                const std::string& UserName, const std::string& OrderId,
                                const std::string& CompanyName) {
  TForm& form = Form();
  imaging::TfraImage& frame = *form.fraImage;
  // A call that arrives while the frame pumps messages during its fetch must not pull the
  // client out from under it.
  if (frame.Fetching()) throw Exception("The pages of a document are still being fetched.");

  frame.PageSelection = imaging::PageSelectionOf(Pages);
  auto client = std::make_unique<TSearchManagerClient>();
  client->Compression = 0;
  client->LinkURI = LinkURI;
  client->HomeURI = HomeURI;
  client->UserID = UserId;
  client->UserName = UserName;
  client->County = County;
  client->Order->UserInfo().UserName() = UserName;
  client->Order->UserInfo().UID() = UserId;
  client->Order->OrderInfo().OrderID() = OrderId;
  client->Order->OrderInfo().Company() = CompanyName;
  frame.Client = client.get();
  client_ = std::move(client);  // the previous client goes: the frame now holds this one
  frame.ImageID = ImageID;
  frame.LoadImage();

  frame.ToolBar->SetButtonVisible("btnScan", false);
  frame.ToolBar->SetButtonVisible("btnSave", false);
  frame.CurrentPage = 0;

  TStringList& settings = client_->GetSettings();
  frame.CanPrintImage = rtl::StrToBool(settings.Values("CanPrintImage"));
  frame.CanEmailImage = rtl::StrToBool(settings.Values("CanEmailImage"));
  frame.CanSaveImage = rtl::StrToBool(settings.Values("CanSaveImage"));
  rtl::StrToBool(settings.Values("EnableMissingImage"));  // the frame reads it when it updates

  frame.CanRedact = false;
  frame.CanScan = false;
  frame.ScanVisible = false;
  frame.CanShowThumbs = true;
  frame.SetThumbNails(form.uthThumbs);
  frame.SetZoomType(imaging::ztFitWidth);
  frame.DisplayPage();
}

void TVelmorTiffViewer::AboutBox() { imaging::ShowImagingAbout(); }

// ---------------------------------------------------------------------------------------------
// Dispatch interface, coclass and units

const com::DispatchTable& TVelmorTiffViewer::Table() const {
  static const com::DispatchTable table = [] {
    com::DispatchTable t("IVelmorTiffViewer");
    using V = com::Variant;
    using F = TVelmorTiffViewer;
    com::DispatchBuilder<F> b(t);
    auto root = [](F& o) -> QWidget& { return *o.Form().Root; };

    b.Property(
        "Visible", 1, [root](F& o) { return V(!root(o).isHidden()); },
        [root](F& o, const V& v) { root(o).setVisible(v.ToBool()); });
    b.Boolean("AutoScroll", 2, &F::AutoScroll_);
    b.Boolean("AutoSize", 3, &F::AutoSize_);
    b.Property(
        "AxBorderStyle", 4, [](F& o) { return V(o.AxBorderStyle_); },
        [](F& o, const V& v) {
          const std::int32_t style = v.ToInt32();
          if (style < 0 || style > 3)
            throw com::EOleError(com::E_INVALIDARG, "Invalid property value");
          o.AxBorderStyle_ = style;
        });
    b.Property(
        "Caption", -518, [root](F& o) { return V::FromAnsi(ui::FromQString(root(o).windowTitle())); },
        [root](F& o, const V& v) { root(o).setWindowTitle(ui::ToQString(v.ToAnsi())); });
    b.Integer("Color", -501, &F::Color_);
    // The font travels as its family name.
    b.Property(
        "Font", -512, [root](F& o) { return V::FromAnsi(ui::FromQString(root(o).font().family())); },
        [root](F& o, const V& v) {
          QFont font = root(o).font();
          font.setFamily(ui::ToQString(v.ToAnsi()));
          root(o).setFont(font);
        },
        true);
    b.Boolean("KeyPreview", 5, &F::KeyPreview_);
    b.Integer("PixelsPerInch", 6, &F::PixelsPerInch_);
    b.Property(
        "PrintScale", 7, [](F& o) { return V(o.PrintScale_); },
        [](F& o, const V& v) {
          const std::int32_t scale = v.ToInt32();
          if (scale < 0 || scale > 2)
            throw com::EOleError(com::E_INVALIDARG, "Invalid property value");
          o.PrintScale_ = scale;
        });
    b.Boolean("Scaled", 8, &F::Scaled_);
    b.Property("Active", 9, [root](F& o) { return V(root(o).isActiveWindow()); });
    b.Boolean("DropTarget", 10, &F::DropTarget_);
    b.Text("HelpFile", 11, &F::HelpFile_);
    b.Boolean("DoubleBuffered", 12, &F::DoubleBuffered_);
    b.Property("VisibleDockClientCount", 13, [](F&) { return V(std::int32_t{0}); });
    b.Property(
        "Enabled", -514, [root](F& o) { return V(root(o).isEnabled()); },
        [root](F& o, const V& v) { root(o).setEnabled(v.ToBool()); });
    b.Property(
        "Cursor", 14, [](F& o) { return V(o.Cursor_); },
        [](F& o, const V& v) { o.Cursor_ = v.ToInt16(); });

    b.Method("AboutBox", -552, 0, [](F& o, com::Arguments&) {
      o.AboutBox();
      return V();
    });
    b.Method("Display", 16, 9, [](F& o, com::Arguments& a) {
      o.Display(a[0].ToInt32(), a[1].ToAnsi(), a[2].ToAnsi(), a[3].ToAnsi(), a[4].ToAnsi(),
                a[5].ToAnsi(), a[6].ToAnsi(), a[7].ToAnsi(), a[8].ToAnsi());
      return V();
    });
    return t;
  }();
  return table;
}

namespace imaging {

com::CoClassInfo VelmorTiffViewerCoClass() {
  return {"VelmorTiffViewer", CLSID_VelmorTiffViewer, IID_IVelmorTiffViewer,
          "IVelmorTiffViewer", DIID_IVelmorTiffViewerEvents, "IVelmorTiffViewerEvents"};
}

void RegisterViewerUnit() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The cached page files go when the library unloads.
    com::Units().Add("ImageFrame", com::UnitStage::Controls, [] {},
                     [] { PurgeImageCache(); });
    com::Units().Add(
        "VelmorTiffViewerImp", com::UnitStage::Controls,
        [] {
          gPersistValues = std::make_unique<TPersistValues>();
          com::FactoryInfo info;
          info.clsid = CLSID_VelmorTiffViewer;
          info.className = "VelmorTiffViewer";
          info.description = "VelmorTiffViewer Control";
          info.toolboxBitmap = 1;
          info.miscStatus = 0x12000;
          info.threading = com::ThreadingModel::Single;
          com::Server().AddFactory(std::make_shared<com::ClassFactory>(
              info, [] { return std::make_shared<TVelmorTiffViewer>(); }));
        },
        [] {
          // Removing the factory lets the library be loaded again in the same process.
          com::Server().RemoveFactory(CLSID_VelmorTiffViewer);
          gPersistValues.reset();
        });
  });
}

}  // namespace imaging

}  // namespace corvinel
