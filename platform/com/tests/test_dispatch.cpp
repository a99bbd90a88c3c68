/*
 * Exercises late-bound calls on a small sample control: a name resolves to a dispid through a
 * table, Invoke runs the getter, setter or method under that dispid, and an exception thrown
 * inside comes back as a status plus error text. TSample builds its table once for all instances,
 * so its entries are handed the object to work on. The event tests go the other way: the control
 * fires through a connection point and the sinks have run by the time Fire returns. Tests that
 * need the raw status call Invoke directly, while GetProperty and CallMethod turn a failing status
 * into EOleError.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/text/Text.h"

namespace corvinel::com {
namespace {

const InterfaceId kIidSample = Guid::Parse("{1B7D0C5E-2A44-4F1D-9E0B-6C3A5D8E7F10}");
const InterfaceId kIidSampleEvents = Guid::Parse("{1B7D0C5E-2A44-4F1D-9E0B-6C3A5D8E7F11}");

// A control as the library declares one: plain fields, a read-only property, methods and an
// event interface.
class TSample : public TDispatchObject {
 public:
  // Text fields hold 8-bit code page text; the conversion to and from wide strings happens where a
  // value crosses the dispatch interface.
  std::string SMAction;
  std::string HomeURI;
  std::int32_t ImageID = 0;
  bool Visible = true;
  bool Active = false;
  // Display leaves one entry here per call, which lets a test prove that a refused Invoke never
  // reached the method.
  std::vector<std::string> displayed;
  // Owned by the control. FindConnectionPoint hands out a raw pointer to it, which is valid only
  // as long as the control lives.
  TConnectionPoint events{kIidSampleEvents};

  // Sets the request and tells the host, as a view request does.
  void RequestViewImage(std::int32_t image) {
    // Both fields are set before the event fires, because sinks run inside Fire and read these
    // properties back. Firing first would show them the previous request.
    SMAction = "ViewImage";
    ImageID = image;
    events.Fire(5);
  }

  TConnectionPoint* FindConnectionPoint(const InterfaceId& iid) override {
    return iid == events.Iid() ? &events : nullptr;
  }

 protected:
  const TDispatchTable& Table() const override {
    // The function-local static is built on the first call and then shared by all TSample objects.
    // That works because it stores member pointers and functions taking a TSample&, never a
    // particular instance.
    static const TDispatchTable table = [] {
      TDispatchTable t("ISample");
      TDispatchBuilder<TSample>(t)
          .Boolean("Visible", 1, &TSample::Visible)
          .Boolean("Active", 9, &TSample::Active, true)
          .Text("SMAction", 15, &TSample::SMAction)
          .Text("HomeURI", 16, &TSample::HomeURI)
          .Integer("ImageID", 17, &TSample::ImageID)
          .Property(
              "LastCity", 21, [](TSample&) { return Variant(u""); },
              [](TSample&, const Variant&) {})
          .Method("Display", 18, 2,
                  [](TSample& c, TArguments& a) {
                    c.displayed.push_back(a[0].ToAnsi() + "/" + a[1].ToAnsi());
                    return Variant();
                  })
          .Method("Fail", 30, 0,
                  [](TSample&, TArguments&) -> Variant {
                    // A plain Exception carries no status of its own, so the caller finds
                    // E_UNEXPECTED in the error information; the EOleError in Refuse keeps the
                    // code it was given.
                    throw Exception(
                        "This County is not available at this time.  Please try again later.");
                  })
          .Method("Refuse", 31, 0, [](TSample&, TArguments&) -> Variant {
            throw EOleError(E_INVALIDARG, "Order number missing");
          });
      return t;
    }();
    return table;
  }
  InterfaceId DispatchInterface() const override { return kIidSample; }
};

DispId IdOf(const IDispatch& obj, std::u16string_view name) {
  // Starts at a value no member uses, so a lookup that fails without writing the id cannot pass
  // for a real dispid.
  DispId id = 12345;
  EXPECT_EQ(obj.GetIDsOfNames(name, id), S_OK) << text::WideToAnsi(name);
  return id;
}

TEST(Dispatch, NamesResolveToDispidsIgnoringCase) {
  TSample c;
  EXPECT_EQ(IdOf(c, u"SMAction"), 15);
  EXPECT_EQ(IdOf(c, u"smaction"), 15);
  EXPECT_EQ(IdOf(c, u"DISPLAY"), 18);
  EXPECT_EQ(IdOf(c, u"imageId"), 17);
  // Near misses: the empty name, a prefix, a trailing space, and a letter outside the code page
  // that must not be folded to plain "a" and so match "Display". A failed lookup also has to
  // overwrite the id with DISPID_UNKNOWN.
  for (const char16_t* unknown : {u"", u"Displa", u"Display ", u"Displ\u0101y", u"OnDblClick"}) {
    DispId id = 12345;
    EXPECT_EQ(c.GetIDsOfNames(unknown, id), DISP_E_UNKNOWNNAME) << text::WideToAnsi(unknown);
    EXPECT_EQ(id, DISPID_UNKNOWN);
  }
}

TEST(Dispatch, AHostReadsTheMemberTableThroughTheBase) {
  TSample c;
  const TDispatchObject& object = c;
  const TDispatchTable& table = object.MemberTable();
  EXPECT_EQ(table.InterfaceName(), "ISample");
  const TDispMember* active = table.Find(u"active");
  ASSERT_TRUE(active);
  EXPECT_EQ(active->id, 9);
  EXPECT_TRUE(active->get);
  // A read-only member simply has no setter in its table entry. Invoke answers a write to this
  // same dispid 9 with DISP_E_MEMBERNOTFOUND, as the next test shows.
  EXPECT_FALSE(active->put);  // read-only
  const TDispMember* display = table.Find(18);
  ASSERT_TRUE(display);
  EXPECT_TRUE(display->isMethod);
  EXPECT_EQ(display->argCount, 2u);
}

// Separates two kinds of refusal. A flag the member has no handler for gives
// DISP_E_MEMBERNOTFOUND, even when the argument count would be right, as in reading method 18 with
// two arguments. Only when the flag fits does a wrong count give DISP_E_BADPARAMCOUNT, as in
// calling 18 with one or three arguments instead of two.
TEST(Dispatch, InvokeRefusesWhatTheMemberDoesNotOffer) {
  TSample c;
  struct Case {
    const char* what;
    DispId id;
    unsigned flags;
    std::size_t argCount;
    HResult status;
  } cases[] = {
      {"unknown dispid", 99, DISPATCH_PROPERTYGET, 0, DISP_E_MEMBERNOTFOUND},
      {"write read-only", 9, DISPATCH_PROPERTYPUT, 1, DISP_E_MEMBERNOTFOUND},
      {"read a method", 18, DISPATCH_PROPERTYGET, 2, DISP_E_MEMBERNOTFOUND},
      {"call a property", 15, DISPATCH_METHOD, 0, DISP_E_MEMBERNOTFOUND},
      {"put by reference", 15, DISPATCH_PROPERTYPUTREF, 1, DISP_E_MEMBERNOTFOUND},
      {"write a method", 18, DISPATCH_PROPERTYPUT, 1, DISP_E_MEMBERNOTFOUND},
      {"no flags", 15, 0, 0, DISP_E_MEMBERNOTFOUND},
      {"too few arguments", 18, DISPATCH_METHOD, 1, DISP_E_BADPARAMCOUNT},
      {"too many arguments", 18, DISPATCH_METHOD, 3, DISP_E_BADPARAMCOUNT},
      {"put without value", 15, DISPATCH_PROPERTYPUT, 0, DISP_E_BADPARAMCOUNT},
      {"indexed read", 15, DISPATCH_PROPERTYGET, 1, DISP_E_BADPARAMCOUNT},
  };
  for (const Case& k : cases) {
    TArguments args(k.argCount, Variant(u"x"));
    // The 7 is a marker: a refused call must leave the caller's result untouched.
    Variant result(7);
    EXPECT_EQ(c.Invoke(k.id, k.flags, args, &result, nullptr), k.status) << k.what;
    EXPECT_EQ(result, Variant(7)) << k.what;
  }
  EXPECT_TRUE(c.displayed.empty());
  EXPECT_EQ(c.SMAction, "");
  // A host that asks "call or read" gets the property.
  TArguments none;
  Variant result;
  c.HomeURI = "http://h";
  EXPECT_EQ(c.Invoke(16, DISPATCH_METHOD | DISPATCH_PROPERTYGET, none, &result, nullptr), S_OK);
  EXPECT_EQ(result.ToWide(), u"http://h");
}

TEST(Dispatch, PropertiesRoundTripWithBooleanAndTextConversion) {
  TSample c;
  SetProperty(c, "visible", Variant::FromRawBool(0));
  EXPECT_FALSE(c.Visible);
  SetProperty(c, "Visible", Variant::FromRawBool(1));  // any non-zero value means true
  EXPECT_TRUE(c.Visible);
  // The field is a C++ bool, so the raw 1 put above is not kept; reading it back gives -1.
  EXPECT_EQ(GetProperty(c, "Visible").RawBool(), VARIANT_TRUE);
  SetProperty(c, "Visible", Variant(u"False"));
  EXPECT_EQ(GetProperty(c, "Visible").RawBool(), VARIANT_FALSE);

  SetProperty(c, "HomeURI", Variant(u"http://caf\u00E9/\u20AC/\u65E5"));
  // On the way in, e acute becomes byte E9 and the euro sign byte 80, while the CJK character has
  // no place in the code page and becomes "?". That loss is permanent, so the wide text read back
  // also ends in "?".
  EXPECT_EQ(c.HomeURI, "http://caf\xE9/\x80/?");
  EXPECT_EQ(GetProperty(c, "HomeURI").ToWide(), u"http://caf\u00E9/\u20AC/?");

  SetProperty(c, "ImageID", Variant(u"1234567"));
  EXPECT_EQ(c.ImageID, 1234567);
  EXPECT_EQ(GetProperty(c, "IMAGEID"), Variant(1234567));

  // The setter that accepts and ignores a value still succeeds.
  SetProperty(c, "LastCity", Variant(u"Springfield"));
  EXPECT_EQ(GetProperty(c, "LastCity").ToWide(), u"");

  // A value that does not convert is the coercion status; the field keeps its value.
  TArguments args{Variant(u"twelve")};
  ExcepInfo excep;
  EXPECT_EQ(c.Invoke(17, DISPATCH_PROPERTYPUT, args, nullptr, &excep), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(c.ImageID, 1234567);
  // 3e10 is a valid number but lies above the 32-bit maximum of 2147483647, so the status is
  // overflow and not type mismatch.
  args = {Variant(3e10)};
  EXPECT_EQ(c.Invoke(17, DISPATCH_PROPERTYPUT, args, nullptr, &excep), DISP_E_OVERFLOW);
  args = {Variant(u"maybe")};
  EXPECT_EQ(c.Invoke(1, DISPATCH_PROPERTYPUT, args, nullptr, &excep), DISP_E_TYPEMISMATCH);
  // Still the False put earlier in this test: the conversion of "maybe" fails before the field is
  // assigned.
  EXPECT_FALSE(c.Visible);
}

TEST(Dispatch, MethodsTakeTheirArgumentsInOrder) {
  TSample c;
  CallMethod(c, "display", {Variant(u"ORD-1"), Variant(u"Harris")});
  EXPECT_EQ(c.displayed, std::vector<std::string>{"ORD-1/Harris"});
}

TEST(Dispatch, AMemberThatThrowsReturnsItsStatusAndErrorText) {
  TSample c;
  struct Case {
    DispId id;
    HResult code;
    std::u16string text;
  } cases[] = {
      {30, E_UNEXPECTED, u"This County is not available at this time.  Please try again later."},
      {31, E_INVALIDARG, u"Order number missing"},
  };
  for (const Case& k : cases) {
    TArguments none;
    ExcepInfo excep;
    EXPECT_EQ(c.Invoke(k.id, DISPATCH_METHOD, none, nullptr, &excep), DISP_E_EXCEPTION);
    EXPECT_EQ(excep.code, k.code);
    EXPECT_EQ(excep.description, k.text);
    // The error source is the interface name given to the dispatch table.
    EXPECT_EQ(excep.source, u"ISample");
    // Without a place for the error text the status alone comes back.
    EXPECT_EQ(c.Invoke(k.id, DISPATCH_METHOD, none, nullptr, nullptr), DISP_E_EXCEPTION);
  }
  // The host helpers turn both into an exception with that status and text.
  try {
    CallMethod(c, "Refuse");
    ADD_FAILURE();
  } catch (const EOleError& e) {
    EXPECT_EQ(e.Code(), E_INVALIDARG);
    EXPECT_STREQ(e.what(), "Order number missing");
  }
  try {
    GetProperty(c, "NoSuchThing");
    ADD_FAILURE();
  } catch (const EOleError& e) {
    // The name lookup fails before any Invoke, so the exception carries the lookup's status and
    // the standard text for it.
    EXPECT_EQ(e.Code(), DISP_E_UNKNOWNNAME);
    EXPECT_STREQ(e.what(), "Unknown name.");
  }
}

// Names collide without regard to case, because lookup ignores case too, and an empty name is
// refused. Each rejected entry must leave the table as it was, hence the single member at the end.
TEST(Dispatch, ATableRefusesDuplicateNamesAndDispids) {
  TDispatchTable t("IDup");
  TDispatchBuilder<TSample> b(t);
  b.Text("HomeURI", 16, &TSample::HomeURI);
  EXPECT_THROW(b.Text("homeuri", 40, &TSample::HomeURI), Exception);
  EXPECT_THROW(b.Text("LinkURI", 16, &TSample::HomeURI), Exception);
  EXPECT_THROW(b.Text("", 41, &TSample::HomeURI), Exception);
  EXPECT_EQ(t.Members().size(), 1u);
}

TEST(Dispatch, ObjectsSayWhichInterfacesTheySupport) {
  TSample c;
  EXPECT_TRUE(c.Supports(IID_IUnknown));
  EXPECT_TRUE(c.Supports(IID_IDispatch));
  EXPECT_TRUE(c.Supports(kIidSample));
  // The control only sends its event interface and does not implement it. A host reaches it
  // through FindConnectionPoint, which in turn knows nothing of the control's own dispatch
  // interface.
  EXPECT_FALSE(c.Supports(kIidSampleEvents));
  EXPECT_FALSE(c.Supports(IID_IClassFactory));
  EXPECT_EQ(c.FindConnectionPoint(kIidSampleEvents), &c.events);
  EXPECT_EQ(c.FindConnectionPoint(kIidSample), nullptr);
}

// Records each event it receives into a shared log.
std::shared_ptr<IDispatch> Recorder(std::vector<std::string>& log, std::string name,
                                    std::function<void(TArguments&)> also = {}) {
  // The log is captured by reference and must outlive the sink; the name and the extra action are
  // copied. The entry is written before the extra action runs, so whatever that action logs
  // follows it.
  return std::make_shared<TFunctionSink>([&log, name, also](DispId id, TArguments& args) {
    log.push_back(name + ":" + std::to_string(id));
    if (also) also(args);
  });
}

TEST(Events, FireSynchronouslyToEverySinkInOrder) {
  auto c = std::make_shared<TSample>();
  std::vector<std::string> log;
  TConnectionPoint* cp = c->FindConnectionPoint(kIidSampleEvents);
  ASSERT_NE(cp, nullptr);
  std::uint32_t a = 0, b = 0, d = 0;
  ASSERT_EQ(cp->Advise(Recorder(log, "a"), a), S_OK);
  // The host reads the control's properties inside its handler, while the event is under way.
  ASSERT_EQ(cp->Advise(Recorder(log, "b",
                                [&](TArguments&) {
                                  log.push_back(GetProperty(*c, "SMAction").ToAnsi() + " " +
                                                GetProperty(*c, "ImageID").ToAnsi());
                                }),
                       b),
            S_OK);
  ASSERT_EQ(cp->Advise(Recorder(log, "d"), d), S_OK);
  EXPECT_NE(a, b);
  EXPECT_NE(b, d);

  c->RequestViewImage(4711);
  // The sink "b" logs its own entry and then the properties it read, all before "d" is called.
  // This shows both the order of connection and that the new values were already in place.
  EXPECT_EQ(log, (std::vector<std::string>{"a:5", "b:5", "ViewImage 4711", "d:5"}));

  log.clear();
  EXPECT_EQ(cp->Unadvise(b), S_OK);
  EXPECT_EQ(cp->Unadvise(b), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(cp->Fire(2), S_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"a:2", "d:2"}));

  // A refused Advise resets the cookie to 0, so the stale 99 cannot be mistaken for a connection.
  std::uint32_t none = 99;
  EXPECT_EQ(cp->Advise(nullptr, none), E_POINTER);
  EXPECT_EQ(none, 0u);
}

TEST(Events, ByReferenceArgumentsComeBackAndEachSinkSeesTheLastValue) {
  TConnectionPoint cp(kIidSampleEvents);
  std::vector<std::string> log;
  std::uint32_t cookie = 0;
  // The sinks share one argument list: the first replaces 'k' with 'K', the second therefore sees
  // 75, the code of 'K', and sets 0, which is what the caller finds afterwards.
  cp.Advise(Recorder(log, "upper", [](TArguments& a) { a[0] = Variant(std::int16_t('K')); }),
            cookie);
  cp.Advise(Recorder(log, "swallow",
                     [&](TArguments& a) {
                       log.push_back("saw " + std::to_string(a[0].ToInt16()));
                       a[0] = Variant(std::int16_t(0));
                     }),
            cookie);
  TArguments key{Variant(std::int16_t('k'))};
  EXPECT_EQ(cp.Fire(11, key), S_OK);
  EXPECT_EQ(key[0].ToInt16(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"upper:11", "swallow:11", "saw 75"}));
}

TEST(Events, NoSinkMeansNothingHappensAndAFailingSinkDoesNotStopTheOthers) {
  TConnectionPoint cp(kIidSampleEvents);
  EXPECT_FALSE(cp.HasSinks());
  EXPECT_EQ(cp.Fire(5), S_OK);

  std::vector<std::string> log;
  std::uint32_t first = 0, second = 0, third = 0;
  // The first sink disconnects itself and the third during the event: both were present when
  // it started, so both still get this event, and neither gets the next.
  cp.Advise(Recorder(log, "first",
                     [&](TArguments&) {
                       // The cookies are captured by reference because Advise fills them in only
                       // after this sink has been built; a copy would hold the initial 0.
                       cp.Unadvise(first);
                       cp.Unadvise(third);
                     }),
            first);
  cp.Advise(Recorder(log, "thrower", [](TArguments&) { throw Exception("host failed"); }), second);
  cp.Advise(Recorder(log, "third"), third);
  // The exception of the middle sink becomes the status of Fire, but only after the third sink has
  // been served.
  EXPECT_EQ(cp.Fire(5), E_UNEXPECTED);
  EXPECT_EQ(log, (std::vector<std::string>{"first:5", "thrower:5", "third:5"}));
  log.clear();
  // Only the thrower is left, and having failed once does not disconnect it.
  EXPECT_EQ(cp.SinkCount(), 1u);
  EXPECT_EQ(cp.Fire(6), E_UNEXPECTED);
  EXPECT_EQ(log, (std::vector<std::string>{"thrower:6"}));
}

}  // namespace
}  // namespace corvinel::com
