#include "tools/service/SampleService.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "core/Conversions.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"
#include "platform/text/Text.h"
#include "tools/service/SamplePlant.h"
#include "tools/service/SampleStore.h"
#include "tools/service/Service.h"

namespace corvinel::tools {

namespace fs = std::filesystem;

namespace {

// Case-independent match where "%" stands for any run of characters.
bool LikeMatch(std::string_view pattern, std::string_view text) {
  size_t p = 0, t = 0, starP = std::string_view::npos, starT = 0;
  auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '%') {
      starP = p++;
      starT = t;
    } else if (p < pattern.size() && up(pattern[p]) == up(text[t])) {
      ++p;
      ++t;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '%') ++p;
  return p == pattern.size();
}

bool Same(std::string_view a, std::string_view b) { return text::SameText(text::Trim(a), text::Trim(b)); }

// "mm/dd/yyyy" as yyyymmdd; 0 when it is no such date.
int DateKey(const std::string& date) {
  int m = 0, d = 0, y = 0;
  if (std::sscanf(date.c_str(), "%d/%d/%d", &m, &d, &y) != 3) return 0;
  return y * 10000 + m * 100 + d;
}

bool PartyMatches(const TParty& wanted, const TParty& party) {
  const std::string last = text::Trim(wanted.Last());
  if (last.empty()) return false;
  if (!LikeMatch(last, party.Last())) return false;
  const std::string first = text::Trim(wanted.First());
  return first.empty() || LikeMatch(first, party.First());
}

bool AnyParty(const TParties& wanted, const TIndex& r) {
  for (int i = 0; i < wanted.Count(); ++i) {
    for (int g = 0; g < r.Grantors().Count(); ++g)
      if (PartyMatches(*wanted.Items(i), *r.Grantors().Items(g))) return true;
    for (int g = 0; g < r.Grantees().Count(); ++g)
      if (PartyMatches(*wanted.Items(i), *r.Grantees().Items(g))) return true;
  }
  return false;
}

bool LegalMatches(const TLand& wanted, const TIndex& r) {
  const bool anything = !text::Trim(wanted.Lots()).empty() || !text::Trim(wanted.Blocks()).empty() ||
                        !text::Trim(wanted.Subdivision()).empty() || !text::Trim(wanted.PID()).empty();
  if (!anything) return false;
  for (int i = 0; i < r.Lands().Count(); ++i) {
    const TLand& land = *r.Lands().Items(i);
    auto fits = [](const std::string& want, const std::string& have, bool prefix) {
      const std::string w = text::Trim(want);
      if (w.empty()) return true;
      return prefix ? LikeMatch(w + "%", have) : Same(w, have);
    };
    if (fits(wanted.Lots(), land.Lots(), false) && fits(wanted.Blocks(), land.Blocks(), false) &&
        fits(wanted.Subdivision(), land.Subdivision(), true) && fits(wanted.PID(), land.PID(), false))
      return true;
  }
  return false;
}

bool AddressMatches(const TAddress& wanted, const TIndex& r) {
  if (text::Trim(wanted.StreetName()).empty() && text::Trim(wanted.StreetNo()).empty()) return false;
  for (int i = 0; i < r.Addresses().Count(); ++i) {
    const TAddress& a = *r.Addresses().Items(i);
    const std::string name = text::Trim(wanted.StreetName());
    if (!text::Trim(wanted.StreetNo()).empty() && !Same(wanted.StreetNo(), a.StreetNo())) continue;
    if (!name.empty() && !LikeMatch(name + "%", a.StreetName())) continue;
    if (!text::Trim(wanted.City()).empty() && !Same(wanted.City(), a.City())) continue;
    return true;
  }
  return false;
}

bool IsDocument(const TIndex& r, const std::string& docNo, const std::string& book,
                const std::string& page) {
  if (!text::Trim(docNo).empty()) return Same(docNo, r.DocNo());
  if (text::Trim(book).empty()) return false;
  return Same(book, r.BookNo()) && (text::Trim(page).empty() || Same(page, r.PageNo()));
}

std::string DateTimeText() { return rtl::DateTimeToStr(rtl::Now()); }

// The company an order belongs to: the request's, with the company id read as its name.
std::string CompanyOf(const TServiceRequest& r, const std::string& fallback = {}) {
  std::string company = text::Trim(r.Param("Company"));
  if (company.empty()) company = text::Trim(fallback);
  if (company == kDemoCompanyID) company = kDemoCompany;
  return company;
}

std::string OrderKey(const TServiceRequest& r) { return CompanyOf(r) + "|" + r.Param("OrderID"); }

// Moves every search set of `from` into `to`.
void MoveSearchSets(TSearchSets& from, TSearchSets& to) {
  while (from.Count() > 0) {
    TDataObject* set = from.Extract(0);
    set->SetOwner(&to);
    to.TDataObjectList::Add(set);
  }
}

bool FixtureExists(const fs::path& folder, const TServiceRequest& r) {
  if (folder.empty()) return false;
  std::error_code ec;
  const std::string order = r.Param("OrderID");
  if (!order.empty() && order.find('/') == std::string::npos &&
      order.find('\0') == std::string::npos && r.Action.size() + 1 + order.size() <= 255 &&
      fs::is_regular_file(folder / (r.Action + "." + order), ec))
    return true;
  return fs::is_regular_file(folder / r.Action, ec);
}

TServiceAnswer Text(std::string body) { return {200, "", std::move(body)}; }

}  // namespace

TSampleMode::TSampleMode(const fs::path& root) {
  if (root.empty()) throw Exception("The sample mode needs a root folder (--root or CORVINEL_ROOT).");
  plant_ = TSamplePlant::Open(root / "service" / "plant");
  // The plant's records begin in 2004; it is posted through its latest filing.
  plantStartDate_ = "01/01/2004";
  int latest = 0;
  for (int i = 0; i < plant_->Records().Count(); ++i) {
    const std::string& filed = plant_->Records().Items(i)->FiledDate();
    if (DateKey(filed) > latest) {
      latest = DateKey(filed);
      effectiveDate_ = filed;
    }
  }
  if (effectiveDate_.empty()) effectiveDate_ = plantStartDate_;
  store_ = std::make_unique<TSampleStore>(root / "service" / "store.db");
  if (store_->IsNew() || !store_->LoadOrder(kDemoCompany, kDemoOrder)) SeedDemoOrder();
}

TSampleMode::~TSampleMode() = default;

std::string TSampleMode::Search(const std::string& criteriaXml, const std::string& orderID) const {
  const auto started = std::chrono::steady_clock::now();
  const std::string startText = DateTimeText();
  TSearchSet set;
  TCriteria& criteria = *set.Criteria();
  criteria.FromXMLString(criteriaXml);
  const TSearchOptions& options = *criteria.SearchOptions();
  const std::string type = text::UpperCase(text::Trim(criteria.SearchType()));
  const TIndexes& wanted = criteria.Indexes();

  // Names: the variations the client built, else the parties of the criteria records.
  TParties names;
  if (type == "NAME") {
    names.CopyRefs(options.NameVariations());
    const bool fromRecords = names.Count() == 0;
    for (int i = 0; fromRecords && i < wanted.Count(); ++i) {
      const TIndex& w = *wanted.Items(i);
      for (int g = 0; g < w.Grantors().Count(); ++g) names.TDataObjectList::Add(w.Grantors().Items(g));
      for (int g = 0; g < w.Grantees().Count(); ++g) names.TDataObjectList::Add(w.Grantees().Items(g));
    }
  }
  // RELATED: the document named and every document that refers to it.
  std::vector<const TRelated*> related;
  for (int i = 0; type == "RELATED" && i < wanted.Count(); ++i)
    for (int k = 0; k < wanted.Items(i)->Relateds().Count(); ++k)
      related.push_back(wanted.Items(i)->Relateds().Items(k));

  auto matches = [&](const TIndex& r) {
    if (type == "NAME") return AnyParty(names, r);
    for (int i = 0; i < wanted.Count(); ++i) {
      const TIndex& w = *wanted.Items(i);
      if (type == "DOC" && !text::Trim(w.DocNo()).empty() && IsDocument(r, w.DocNo(), "", ""))
        return true;
      if (type == "BOOK" && IsDocument(r, "", w.BookNo(), w.PageNo())) return true;
      if (type == "LEGAL")
        for (int k = 0; k < w.Lands().Count(); ++k)
          if (LegalMatches(*w.Lands().Items(k), r)) return true;
      if (type == "ADDRESS")
        for (int k = 0; k < w.Addresses().Count(); ++k)
          if (AddressMatches(*w.Addresses().Items(k), r)) return true;
    }
    for (const TRelated* rel : related) {
      if (IsDocument(r, rel->RDocNo(), rel->RBookNo(), rel->RPageNo())) return true;
      for (int k = 0; k < r.Relateds().Count(); ++k) {
        const TRelated& own = *r.Relateds().Items(k);
        if (!text::Trim(rel->RDocNo()).empty() ? Same(rel->RDocNo(), own.RDocNo())
                                               : (!text::Trim(rel->RBookNo()).empty() &&
                                                  Same(rel->RBookNo(), own.RBookNo()) &&
                                                  Same(rel->RPageNo(), own.RPageNo())))
          return true;
      }
    }
    return false;
  };

  const int from = DateKey(options.DateFrom()), to = DateKey(options.DateTo());
  const int maxRows = StrToIntLoose(options.MaxRows());
  const std::string known = "|NAME|BOOK|DOC|RELATED|LEGAL|ADDRESS|";
  int found = 0;
  if (known.find("|" + type + "|") == std::string::npos) {
    set.Warnings().NewItem()->Value() =
        "The search type \"" + criteria.SearchType() + "\" is not available for this county.";
  } else {
    const TIndexes& records = plant_->Records();
    for (int i = 0; i < records.Count(); ++i) {
      const TIndex& r = *records.Items(i);
      const int filed = DateKey(r.FiledDate());
      if ((from && filed < from) || (to && filed > to) || !matches(r)) continue;
      ++found;
      if (maxRows > 0 && set.Indexes().Count() >= maxRows) continue;
      set.Indexes().NewItem()->Assign(r);
    }
    if (maxRows > 0 && found > maxRows)
      set.Warnings().NewItem()->Value() = "Only the first " + std::to_string(maxRows) + " of " +
                                          std::to_string(found) + " records are shown.";
  }
  set.DateRun() = DateTimeText();
  set.MDYEffectiveDateFrom() =
      from > DateKey(plantStartDate_) ? text::Trim(options.DateFrom()) : plantStartDate_;
  set.MDYEffectiveDateTo() =
      to && to < DateKey(effectiveDate_) ? text::Trim(options.DateTo()) : effectiveDate_;
  criteria.SearchOptions()->Hits() = std::to_string(set.Indexes().Count());
  TEvent* event = set.Events().NewItem();
  event->Action() = "SEARCH";
  event->County() = kSampleCounty;
  event->OrderID() = orderID;
  event->SearchID() = criteria.ID();
  event->Description() = criteria.Describe();
  event->sStartTime() = startText;
  event->sFinishTime() = set.DateRun();
  event->TotSecs() = std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - started)
                                        .count());
  event->Extra() = std::to_string(found) + " records";
  return set.ToXMLString();
}

void TSampleMode::SeedDemoOrder() {
  // Searches a title examiner would have run for the first parcel of the plant: its owner's
  // name, its legal description, its address and the book and page of its first deed.
  const TIndexes& records = plant_->Records();
  const TIndex* deed = nullptr;
  for (int i = 0; i < records.Count() && !deed; ++i)
    if (records.Items(i)->DocType() == "WARRANTY DEED" && records.Items(i)->Grantees().Count() > 0 &&
        !records.Items(i)->Grantees().Items(0)->First().empty())
      deed = records.Items(i);
  if (!deed) throw Exception("The sample plant has no deed to seed the demo order with.");

  TOrder order;
  order.OrderInfo().OrderID() = kDemoOrder;
  order.OrderInfo().Company() = kDemoCompany;
  order.OrderInfo().StartDate() = DateToText(rtl::Now());
  order.OrderInfo().Legal() = deed->FullLegal();
  order.UserInfo().UID() = kDemoUser;
  order.UserInfo().UserName() = kDemoUserName;

  auto addSearch = [&](const std::string& type, auto fill) {
    TCriteria criteria;
    criteria.SearchType() = type;
    criteria.ID() = std::to_string(order.SearchSets().Count() + 1);
    criteria.SearchOptions()->NameTypes() = "ALL";
    criteria.SearchOptions()->MaxRows() = "1000";
    fill(*criteria.Indexes().NewItem(), criteria);
    TSearchSet* set = new TSearchSet(&order.SearchSets());
    set->FromXMLString(Search(criteria.ToXMLString(), kDemoOrder));
    set->Events().Clear();
    order.SearchSets().TDataObjectList::Add(set);
  };
  const TParty& owner = *deed->Grantees().Items(0);
  const TLand& land = *deed->Lands().Items(0);
  const TAddress& address = *deed->Addresses().Items(0);
  addSearch("NAME", [&](TIndex& w, TCriteria& c) {
    TParty* p = w.Grantors().NewItem();
    p->Last() = owner.Last();
    p->First() = owner.First();
    p->Full() = owner.Last() + ", " + owner.First();
    TParty* v = c.SearchOptions()->NameVariations().NewItem();
    v->Last() = owner.Last();
    v->First() = owner.First() + "%";
  });
  addSearch("LEGAL", [&](TIndex& w, TCriteria&) {
    TLand* l = static_cast<TLand*>(w.LandList().NewItem());
    l->Lots() = land.Lots();
    l->Blocks() = land.Blocks();
    l->Subdivision() = land.Subdivision();
  });
  addSearch("ADDRESS", [&](TIndex& w, TCriteria&) {
    TAddress* a = w.Addresses().NewItem();
    a->StreetNo() = address.StreetNo();
    a->StreetName() = address.StreetName();
  });
  addSearch("BOOK", [&](TIndex& w, TCriteria&) {
    w.BookNo() = deed->BookNo();
    w.PageNo() = deed->PageNo();
  });
  const int64_t id = store_->SaveOrder(kDemoCompany, kDemoOrder, kDemoUser, order.ToXMLString());
  order.OrderInfo().RecordID() = std::to_string(id);
  store_->SaveOrder(kDemoCompany, kDemoOrder, kDemoUser, order.ToXMLString());
}

void InstallSampleMode(TService& service, const fs::path& root, const fs::path& fixtures) {
  auto mode = std::make_shared<TSampleMode>(root);
  TSampleStore& store = mode->Store();
  const TSamplePlant& plant = mode->Plant();
  TService* svc = &service;

  auto on = [&service, mode, fixtures](const char* action, TActionHandler handler) {
    service.SetHandler(action, [mode, fixtures, handler](const TServiceRequest& r) {
      if (FixtureExists(fixtures, r)) return FixtureAnswer(fixtures, r);
      return handler(r);
    });
  };

  // Keeps an order: its events go to the event table, the rest to the order table.
  auto keep = [&store](TOrder& order, const std::string& company, const std::string& orderID,
                       const std::string& userID) {
    auto log = [&](TEvents& events) {
      for (int i = 0; i < events.Count(); ++i) {
        const TEvent& e = *events.Items(i);
        store.AddEvent({e.Action(), e.UserID(), e.County(), orderID, e.Description(), e.ToXMLString()});
      }
      events.Clear();
    };
    log(order.Events());
    for (int i = 0; i < order.SearchSets().Count(); ++i) log(order.SearchSets().Items(i)->Events());
    order.OrderInfo().OrderID() = orderID;
    if (order.OrderInfo().Company().empty()) order.OrderInfo().Company() = company;
    if (order.OrderInfo().StartDate().empty()) order.OrderInfo().StartDate() = DateToText(rtl::Now());
    const int64_t id = store.SaveOrder(company, orderID, userID, order.ToXMLString());
    if (order.OrderInfo().RecordID() != std::to_string(id)) {
      order.OrderInfo().RecordID() = std::to_string(id);
      store.SaveOrder(company, orderID, userID, order.ToXMLString());
    }
  };
  auto stored = [&store](const std::string& company, const std::string& orderID) {
    auto order = std::make_unique<TOrder>();
    if (auto xml = store.LoadOrder(company, orderID)) order->FromXMLString(*xml);
    else order.reset();
    return order;
  };

  on("LOADORDER", [=](const TServiceRequest& r) {
    const std::string orderID = text::Trim(r.Param("OrderID"));
    if (orderID.empty()) return Text("");
    const std::string company = CompanyOf(r);
    std::unique_ptr<TOrder> order = stored(company, orderID);
    if (!order) {  // opening an order that does not exist yet starts it
      order = std::make_unique<TOrder>();
      order->UserInfo().UID() = r.Param("UserID");
      keep(*order, company, orderID, r.Param("UserID"));
    }
    return Text(order->ToXMLString());
  });
  auto saveOrder = [=](const TServiceRequest& r, bool headerOnly) {
    TOrder sent;
    sent.FromXMLString(r.Body);
    std::string orderID = text::Trim(r.Param("OrderID"));
    if (orderID.empty()) orderID = text::Trim(sent.OrderInfo().OrderID());
    if (orderID.empty()) throw Exception("The order has no order number.");
    const std::string company = CompanyOf(r, sent.OrderInfo().Company());
    std::unique_ptr<TOrder> old = stored(company, orderID);
    if (old) {
      // The record id and start date are the store's; a header save keeps the stored searches.
      sent.OrderInfo().RecordID() = old->OrderInfo().RecordID();
      if (!old->OrderInfo().StartDate().empty())
        sent.OrderInfo().StartDate() = old->OrderInfo().StartDate();
      if (headerOnly) {
        sent.SearchSets().Clear();
        MoveSearchSets(old->SearchSets(), sent.SearchSets());
      }
    } else {
      sent.OrderInfo().RecordID().clear();
    }
    keep(sent, company, orderID, r.Param("UserID"));
    TOrder answer;
    answer.OrderInfo().RecordID() = sent.OrderInfo().RecordID();
    answer.OrderInfo().OrderID() = orderID;
    answer.OrderInfo().Company() = sent.OrderInfo().Company();
    answer.OrderInfo().StartDate() = sent.OrderInfo().StartDate();
    return Text(answer.ToXMLString());
  };
  on("SAVEORDER", [=](const TServiceRequest& r) { return saveOrder(r, false); });
  on("SAVEORDERINFO", [=](const TServiceRequest& r) { return saveOrder(r, true); });
  on("DELETEORDER", [=, &store](const TServiceRequest& r) {
    TOrder sent;
    sent.FromXMLString(r.Body);
    std::string orderID = text::Trim(sent.OrderInfo().OrderID());
    if (orderID.empty()) orderID = text::Trim(r.Param("OrderID"));
    store.DeleteOrder(CompanyOf(r, sent.OrderInfo().Company()), orderID);
    return Text("");
  });
  on("GETORDERS", [&store](const TServiceRequest& r) {
    std::string company = text::Trim(r.Body);
    if (company == kDemoCompanyID) company = kDemoCompany;
    if (company.empty()) company = CompanyOf(r);
    std::string answer;
    for (const std::string& number : store.OrderNumbers(company))
      answer += (answer.empty() ? "" : "|") + number;
    return Text(answer);
  });
  on("SEARCH", [mode](const TServiceRequest& r) {
    return Text(mode->Search(r.Body, r.Param("OrderID")));
  });
  on("QUICKIMAGESEARCH", [&plant](const TServiceRequest& r) {
    TQuickImage wanted;
    wanted.FromXMLString(r.Body);
    const std::string book = text::Trim(wanted.Book()), page = text::Trim(wanted.Page());
    const std::string doc = text::Trim(wanted.Document());
    const int pageNo = StrToIntLoose(page);
    for (int i = 0; i < plant.Records().Count(); ++i) {
      const TIndex& rec = *plant.Records().Items(i);
      bool hit = false;
      if (!book.empty()) {
        // Any page of a document finds it, not only its first.
        const int first = StrToIntLoose(rec.PageNo());
        hit = Same(book, rec.BookNo()) && pageNo >= first &&
              pageNo < first + std::max(1, StrToIntLoose(rec.Pages()));
      } else if (!doc.empty()) {
        hit = Same(doc, rec.DocNo());
      }
      if (hit) return Text(rec.ImageID());
    }
    return Text("NOT FOUND");
  });
  on("GETIMAGEPAGE", [&plant](const TServiceRequest& r) {
    const int32_t image = StrToIntLoose(r.Param("ImageID"));
    const int page = StrToIntLoose(r.Param("PageNo"));
    if (page == -1) return Text(std::to_string(plant.PageCount(image)));
    TServiceAnswer answer = Text(plant.PageImage(image, page));
    if (!answer.Body.empty()) answer.ContentType = "image/tiff";
    return answer;
  });
  on("GETDOCINFOFROMIMGID", [&plant](const TServiceRequest& r) {
    std::string id = text::Trim(r.Body);
    if (id.empty()) id = r.Param("ImageID");
    const TIndex* rec = plant.FindByImage(StrToIntLoose(id));
    return Text(rec ? rec->ToXMLString() : std::string());
  });
  on("GETIMAGEPATH", [&plant](const TServiceRequest& r) {
    const std::string id = text::Trim(r.Body);
    const TIndex* rec = plant.FindByImage(StrToIntLoose(id));
    return Text(rec ? std::string(kSampleCounty) + "\\" + rec->BookNo() + "\\" + id : "");
  });
  on("IMAGEFROMWHERE", [](const TServiceRequest&) {
    return Text(std::string("Sample plant, ") + kSampleCounty + " County");
  });
  auto logEvents = [&store](const TServiceRequest& r) {
    TEvents events;
    events.FromXMLString(r.Body);
    for (int i = 0; i < events.Count(); ++i) {
      const TEvent& e = *events.Items(i);
      store.AddEvent({e.Action(), e.UserID().empty() ? r.Param("UserID") : e.UserID(), e.County(),
                      e.OrderID().empty() ? r.Param("OrderID") : e.OrderID(), e.Description(),
                      e.ToXMLString()});
    }
    return Text("");
  };
  on("LOGEVENTS", logEvents);
  on("LOGLOOKUP", [&store](const TServiceRequest& r) {
    store.AddEvent({"LOOKUP", r.Param("UserID"), r.Param("County"), r.Param("OrderID"), "", r.Body});
    return Text("");
  });
  on("REPORTERROR", [&store](const TServiceRequest& r) {
    store.AddEvent({"REPORTERROR", r.Param("UserID"), r.Param("County"), r.Param("OrderID"),
                    r.Body.substr(0, r.Body.find('\n')), r.Body});
    return Text("");
  });
  // Layouts are kept per user and county; saving the empty text goes back to the default.
  on("GETDEFAULTLAYOUT", [&store](const TServiceRequest& r) {
    return Text(store.LoadText("layout", r.Param("UserID") + "|" + r.Param("County")).value_or(""));
  });
  on("SAVELAYOUT", [&store](const TServiceRequest& r) {
    store.SaveText("layout", r.Param("UserID") + "|" + r.Param("County"), r.Body);
    return Text("");
  });
  on("SADATALOAD", [&store](const TServiceRequest& r) {
    return Text(store.LoadText("analysis", OrderKey(r)).value_or(""));
  });
  on("SADATASAVE", [&store](const TServiceRequest& r) {
    store.SaveText("analysis", OrderKey(r), r.Body);
    return Text("");
  });
  on("LOADHTML", [&store](const TServiceRequest& r) {
    return Text(store.LoadText("html", OrderKey(r) + "|" + text::Trim(r.Body)).value_or(""));
  });
  on("SAVEHTML", [&store](const TServiceRequest& r) {
    const size_t bar = r.Body.find('|');
    if (bar == std::string::npos) throw Exception("SAVEHTML needs NAME|HTML.");
    store.SaveText("html", OrderKey(r) + "|" + text::Trim(r.Body.substr(0, bar)), r.Body.substr(bar + 1));
    return Text("");
  });
  // The settings overlays: the list as sent, with the sample county's choices written over it.
  on("LOADCOUNTYMASTEROPTIONS", [svc, mode](const TServiceRequest& r) {
    rtl::TStringList list;
    list.SetText(r.Body);
    const std::string base = svc->BaseURL();
    list.SetValues("AllowQuickImages", "True");
    list.SetValues("SearchByBook", "TRUE");
    list.SetValues("SearchByDoc", "TRUE");
    list.SetValues("PatriotURL", base + "/services/Search");
    list.SetValues("CvlMailService", base + "/cvlmail/cvlmail.dll/soap/ICvlMail");
    list.SetValues("PlantStartDate", mode->PlantStartDate());
    list.SetValues("EffectiveDate", mode->EffectiveDate());
    return Text(list.Text());
  });
  on("LOADCOUNTYOPTIONS", [](const TServiceRequest& r) {
    rtl::TStringList list;
    list.SetText(r.Body);
    list.SetValues("MaxRows", "1000");
    list.SetValues("EnableIndexViewer", "TRUE");
    return Text(list.Text());
  });
  on("GETCOMPANYID", [](const TServiceRequest& r) {
    const std::string company = text::Trim(r.Body);
    return Text(Same(company, kDemoCompany) ? std::string(kDemoCompanyID) : company);
  });
  on("THINCLIENTMAXROWS", [](const TServiceRequest&) { return Text("1000"); });
  on("COUNTYINFO", [](const TServiceRequest&) {
    TCounty county;
    county.ID() = "1";
    county.Name() = kSampleCounty;
    county.FipsState() = "17";
    county.FipsCounty() = "089";
    return Text(county.ToXMLString());
  });
  on("STATEINFO", [](const TServiceRequest&) {
    TStateInfo state;
    state.FipsCode() = "17";
    state.Abbreviation() = "IL";
    state.Name() = "Illinois";
    return Text(state.ToXMLString());
  });
  on("PING", [](const TServiceRequest&) {
    return Text(std::string("Sample service for ") + kSampleCounty + " County is running.");
  });
}

}  // namespace corvinel::tools
