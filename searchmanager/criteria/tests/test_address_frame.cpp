// Address page: the fixed pick lists, loading and storing an address (values not in a list,
// case), the per-control getters and setters, and what typing does in each edit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

#include <string>
#include <vector>

#include "core/Index.h"
#include "searchmanager/criteria/AddressFrame.h"

namespace corvinel {
namespace {

// Keeps the order in which the list shows its entries, since the caller checks that they are
// sorted.
std::vector<std::string> Entries(const QComboBox& list) {
  std::vector<std::string> entries;
  for (int i = 0; i < list.count(); ++i) entries.push_back(list.itemText(i).toStdString());
  return entries;
}

// Sends one key press per character, so the edit's own key handling runs as it does for a user.
// The text is passed on unchanged, and any upper case seen afterwards is the edit's work.
void Type(QLineEdit& edit, const QString& text) {
  for (QChar c : text) {
    // Qt's key codes for letters are those of the capitals, hence toUpper; a backspace character
    // has to be sent as the Backspace key.
    const int key = c == u'\b' ? int(Qt::Key_Backspace) : int(c.toUpper().unicode());
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(&edit, &press);
  }
}

// Only the four values that belong to pick lists vary. The others are fixed, in mixed case where
// it matters, so that a change of case on loading would show.
void FillAddress(TAddress& a, const char* dir, const char* type, const char* unitType,
                 const char* state) {
  a.Addressee() = "JOHN DOE";
  a.StreetNo() = "123";
  a.StreetDir() = dir;
  a.StreetName() = "Main";
  a.StreetType() = type;
  a.UnitType() = unitType;
  a.UnitNo() = "4b";
  a.City() = "Austin";
  a.State() = state;
  a.Zip() = "78701-1234";
  a.PropAddress() = "TRUE";
  a.RetAddress() = "FALSE";
}

TEST(AddressFrame, ListsAreSortedPickOnlyAndOnlyTheDirectionHasAnEmptyEntry) {
  TfraAddress frame;
  struct Case {
    QComboBox* list;
    int count;
    const char* first;
    const char* last;
  } cases[] = {
      {&frame.cbStreetDirection(), 9, "", "W"},
      {&frame.cbStreetType(), 199, "ALY", "XRD"},
      {&frame.cbUnitType(), 23, "APT", "UPPR"},
      {&frame.cbState(), 59, "AK", "WY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list->objectName().toStdString());
    const std::vector<std::string> entries = Entries(*c.list);
    // An assertion rather than an expectation, because front and back below need a list that is
    // not empty.
    ASSERT_EQ(int(entries.size()), c.count);
    EXPECT_EQ(entries.front(), c.first);
    EXPECT_EQ(entries.back(), c.last);
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end()));
    // Equal entries stand next to each other in a sorted list, so this finds any duplicate.
    EXPECT_EQ(std::adjacent_find(entries.begin(), entries.end()), entries.end());
    EXPECT_FALSE(c.list->isEditable());
    // Nothing is chosen at first. For the direction list this differs from its empty entry, which
    // is at index 0.
    EXPECT_EQ(c.list->currentIndex(), -1);
    if (c.list != &frame.cbStreetDirection()) {
      EXPECT_EQ(std::count(entries.begin(), entries.end(), ""), 0);
    }
  }
  const std::vector<std::string> directions = Entries(frame.cbStreetDirection());
  EXPECT_EQ(directions, (std::vector<std::string>{"", "E", "N", "NE", "NW", "S", "SE", "SW", "W"}));
  // findText returns -1 for a missing entry, so 0 or more means the entry is there.
  for (const char* type : {"BLVD", "HWY", "ST", "XING"})
    EXPECT_GE(frame.cbStreetType().findText(type), 0) << type;
  for (const char* state : {"DC", "GU", "PR", "TX", "VI"})
    EXPECT_GE(frame.cbState().findText(state), 0) << state;
}

TEST(AddressFrame, LoadMatchesListsIgnoringCaseAndStoreWritesTheNineFields) {
  struct Case {
    const char *dir, *type, *unitType, *state;
    const char *storedDir, *storedType, *storedUnitType, *storedState;
  } cases[] = {
      {"NE", "ST", "APT", "TX", "NE", "ST", "APT", "TX"},
      {"ne", "blvd", "ste", "tx", "NE", "BLVD", "STE", "TX"},
      {"NORTH", "STREET", "FLAT", "TEXAS", "", "", "", ""},
      {"", "", "", "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    TfraAddress frame;
    TAddress address;
    FillAddress(address, c.dir, c.type, c.unitType, c.state);
    frame.LoadAddress(address);
    EXPECT_EQ(frame.edtStreetNo().text(), "123");
    EXPECT_EQ(frame.edtStreetName().text(), "Main");  // loaded text is not upper-cased
    EXPECT_EQ(frame.edtUnitNumber().text(), "4b");
    EXPECT_EQ(frame.edtCity().text(), "Austin");
    EXPECT_EQ(frame.edtZip().text(), "78701-1234");
    // Matching ignores case and the list's own spelling is what is shown and stored: \"ne\"
    // becomes NE. A value outside the list, such as NORTH, selects nothing and is stored as empty
    // text.
    EXPECT_EQ(frame.cbStreetDirection().currentText().toStdString(), c.storedDir);
    EXPECT_EQ(frame.cbState().currentText().toStdString(), c.storedState);

    TAddress stored;
    // These three fields have no control on the page. Their values differ from those in the loaded
    // address, so StoreAddress would be caught if it wrote to them.
    stored.Addressee() = "KEEP";
    stored.PropAddress() = "P";
    stored.RetAddress() = "R";
    frame.StoreAddress(stored);
    EXPECT_EQ(stored.StreetNo(), "123");
    EXPECT_EQ(stored.StreetDir(), c.storedDir);
    EXPECT_EQ(stored.StreetName(), "Main");
    EXPECT_EQ(stored.StreetType(), c.storedType);
    EXPECT_EQ(stored.UnitType(), c.storedUnitType);
    EXPECT_EQ(stored.UnitNo(), "4b");
    EXPECT_EQ(stored.City(), "Austin");
    EXPECT_EQ(stored.State(), c.storedState);
    EXPECT_EQ(stored.Zip(), "78701-1234");
    EXPECT_EQ(stored.Addressee(), "KEEP");
    EXPECT_EQ(stored.PropAddress(), "P");
    EXPECT_EQ(stored.RetAddress(), "R");
  }
}

TEST(AddressFrame, LoadingAnAddressNotInTheListsClearsAnEarlierSelection) {
  TfraAddress frame;
  TAddress address;
  FillAddress(address, "W", "AVE", "UNIT", "CA");
  frame.LoadAddress(address);
  // The same frame is loaded again; if a value that is not found left the list alone, W, AVE, UNIT
  // and CA would be stored with the second address.
  FillAddress(address, "X", "Y", "Z", "QQ");
  frame.LoadAddress(address);
  TAddress stored;
  frame.StoreAddress(stored);
  EXPECT_EQ(stored.StreetDir(), "");
  EXPECT_EQ(stored.StreetType(), "");
  EXPECT_EQ(stored.UnitType(), "");
  EXPECT_EQ(stored.State(), "");
  EXPECT_EQ(frame.cbState().currentIndex(), -1);
}

TEST(AddressFrame, GettersAndSettersOfEachControl) {
  TfraAddress frame;
  using Get = std::string (TfraAddress::*)() const;
  using Set = void (TfraAddress::*)(const std::string&);
  struct Case {
    Get get;
    Set set;
    const char* value;
    const char* expected;
  } cases[] = {
      {&TfraAddress::GetStreetNo, &TfraAddress::SetStreetNo, "12a", "12a"},
      {&TfraAddress::GetStreetDirection, &TfraAddress::SetStreetDirection, "sw", "SW"},
      {&TfraAddress::GetStreetName, &TfraAddress::SetStreetName, "Elm", "Elm"},
      {&TfraAddress::GetStreetType, &TfraAddress::SetStreetType, "pkwy", "PKWY"},
      {&TfraAddress::GetUnitType, &TfraAddress::SetUnitType, "Rm", "RM"},
      {&TfraAddress::GetUnitNumber, &TfraAddress::SetUnitNumber, "7", "7"},
      {&TfraAddress::GetCity, &TfraAddress::SetCity, "Waco", "Waco"},
      {&TfraAddress::GetState, &TfraAddress::SetState, "tx", "TX"},
      {&TfraAddress::GetState, &TfraAddress::SetState, "ZZ", ""},
      {&TfraAddress::GetZip, &TfraAddress::SetZip, "76701", "76701"},
  };
  // The cases share one frame and their order matters: \"tx\" leaves TX selected, so the \"ZZ\"
  // after it shows that an unknown state clears the choice.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    (frame.*c.set)(c.value);
    EXPECT_EQ((frame.*c.get)(), c.expected);
  }
}

TEST(AddressFrame, ZipTakesDigitsDashAndControlKeysOnlyUpToTenCharacters) {
  TfraAddress frame;
  QLineEdit& zip = frame.edtZip();
  // The letters and the space are dropped one by one, leaving 7, 8, 7, -, 0 and 1.
  Type(zip, "7a8B7-x0 1");
  EXPECT_EQ(zip.text(), "787-01");
  Type(zip, "\b");
  EXPECT_EQ(zip.text(), "787-0");
  // Five characters are already there, so only 1 to 5 fit before the limit of ten.
  Type(zip, "123456789");
  EXPECT_EQ(zip.text(), "787-012345");
  EXPECT_EQ(zip.maxLength(), 10);

  zip.clear();
  zip.insert("AB-12");  // pasted text is not filtered
  EXPECT_EQ(zip.text(), "AB-12");

  struct Case {
    char16_t key;
    char16_t passed;
  } keys[] = {{u'5', u'5'}, {u'-', u'-'}, {u'\b', u'\b'}, {u'\r', u'\r'},
              {u'a', 0},    {u' ', 0},    {u'+', 0},      {u'.', 0}};
  for (const Case& c : keys) {
    QChar key(c.key);
    // The filter takes the key by reference and sets it to 0 to refuse it; a key it accepts is
    // left as it was. Control keys such as backspace and return must pass.
    TfraAddress::edtZipKeyPress(key);
    EXPECT_EQ(key.unicode(), c.passed) << int(c.key);
  }
}

TEST(AddressFrame, TypedLettersArriveInUpperCaseWithinEachEditsLimit) {
  TfraAddress frame;
  // 32767 is QLineEdit's default maximum length, so the unit number is the one edit here without a
  // limit set on it.
  struct Case {
    QLineEdit* edit;
    int maxLength;
  } cases[] = {
      {&frame.edtStreetNo(), 50},
      {&frame.edtStreetName(), 50},
      {&frame.edtUnitNumber(), 32767},  // no limit of its own
      {&frame.edtCity(), 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit->objectName().toStdString());
    Type(*c.edit, "main st 4b");
    EXPECT_EQ(c.edit->text(), "MAIN ST 4B");
    EXPECT_EQ(c.edit->maxLength(), c.maxLength);
  }
  QLineEdit& city = frame.edtCity();
  city.clear();
  // Forty letters are typed and the first thirty stay, already in upper case.
  Type(city, QString(40, u'x'));
  EXPECT_EQ(city.text(), QString(30, u'X'));
}

TEST(AddressFrame, TabOrderAndCaptions) {
  TfraAddress frame;
  const std::vector<QWidget*> order = {
      &frame.edtStreetNo(),  &frame.cbStreetDirection(), &frame.edtStreetName(),
      &frame.cbStreetType(), &frame.cbUnitType(),        &frame.edtUnitNumber(),
      &frame.edtCity(),      &frame.cbState(),           &frame.edtZip()};
  // The focus chain also holds widgets that Tab does not stop at, such as labels, so these are
  // stepped over. The loop moves on before it tests; otherwise it would return the control it
  // started from.
  auto NextTabStop = [](QWidget* w) {
    do w = w->nextInFocusChain();
    while (!(w->focusPolicy() & Qt::TabFocus));
    return w;
  };
  // Compares each of the nine controls but the first with the tab stop that follows its
  // predecessor.
  for (std::size_t i = 1; i < order.size(); ++i)
    EXPECT_EQ(NextTabStop(order[i - 1]), order[i]) << i;

  std::vector<std::string> captions;
  for (QLabel* label : frame.findChildren<QLabel*>())
    captions.push_back(label->text().toStdString());
  // Sorted so that the check depends on the captions and not on the order in which the labels were
  // created.
  std::sort(captions.begin(), captions.end());
  EXPECT_EQ(captions, (std::vector<std::string>{"City", "Dir", "Name", "State", "Street #", "Type",
                                                "Unit #", "Unit Type", "Zip"}));
  for (QWidget* control : order) {
    // contains is true only when the whole rectangle lies inside, so a control cut off at the
    // frame's edge fails.
    EXPECT_TRUE(frame.rect().contains(control->geometry())) << control->objectName().toStdString();
  }
}

}  // namespace
}  // namespace corvinel
