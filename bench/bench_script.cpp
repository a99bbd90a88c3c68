// The rule script engine against Lua 5.4 on the same rule: a loop over 1,000 records read through
// host functions, with text and date built-ins. Each engine compiles once; one benchmark iteration
// is one execution of the rule (a rule re-prepares its variables on every run).
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "script/Script.h"

namespace {

using namespace corvinel;

// Runs one counting rule in two interpreters over the same generated records, so that their times
// can be set side by side. Both versions of the rule ask for fields by one-based record number,
// and DoField and LuaField answer from the table Records() builds. The Lua side needs its own
// TODAY, DATEDIFF and ISNULL, registered in BM_Lua before its timed loop. Both runs leave their
// count in the "result" counter, which shows whether the engines took the same decisions; it
// depends on the current date, because a deed counts only while under ten years old.
struct Record {
  std::string docType;
  rtl::TDateTime date;
  std::string book;
  int64_t consideration;  // ten-thousandths
};

const std::vector<Record>& Records() {
  static const std::vector<Record> records = [] {
    static const char* kTypes[] = {"DEED", "MORTGAGE", "DEED OF TRUST", "RELEASE", "MORTGAGE MOD"};
    std::vector<Record> r;
    // Days stop at 28, so every month gets a valid date. Every seventh book is empty and the
    // others have four digits, 1007 to 7993, so the rule's three characters from the second exist
    // exactly when there is a book. Considerations rise by 300 a record: i = 334 gives 100,200,
    // the first above the rule's 100,000.
    for (int i = 0; i < 1000; ++i)
      r.push_back({kTypes[i % 5], rtl::EncodeDate(1990 + i % 35, 1 + i % 12, 1 + i % 28),
                   i % 7 == 0 ? "" : std::to_string(1000 + i * 7),
                   static_cast<int64_t>(i) * 3'000'000});
    return r;
  }();
  return records;
}

// DATEDIFF's whole years, months and days from `earlier` to `later`, both in the calendar.
void DateParts(rtl::TDateTime later, rtl::TDateTime earlier, int& years, int& months, int& days) {
  years = months = days = 0;
  if (earlier >= later) return;
  int y1 = 0, m1 = 0, d1 = 0, y2 = 0, m2 = 0, d2 = 0;
  rtl::DecodeDate(later, y1, m1, d1);
  rtl::DecodeDate(earlier, y2, m2, d2);
  // Starts up to two months short of the calendar difference and steps up to the last month that
  // still lies strictly before `later`. From 15 January 2020 to 20 March 2021 it starts at 12 and
  // ends at 14: 1 year, 2 months, 5 days. Because the test is strict, 15 March 2020 to 15 March
  // 2021 gives 0 years, 11 months and 28 days.
  int n = std::max(0, (y1 - y2) * 12 + (m1 - m2) - 2);
  while (rtl::IncMonth(earlier, n + 1) < later) ++n;
  years = n / 12;
  months = n % 12;
  days = static_cast<int>(std::trunc(later - rtl::IncMonth(earlier, n)));
}

// ---- the rule script engine ----

const char* kRule = R"(. Counts recent deeds and large mortgages, as a rule would
DECLARE I
DECLARE N
DECLARE T
DECLARE D
DECLARE Y
DECLARE M
DECLARE DD
DECLARE DEEDS
DECLARE MORTGAGES
DECLARE AMOUNT
DEEDS := 0
MORTGAGES := 0
N := INDEX_COUNT()
FOR(I, 1, N)
  T := FIELD(I, "Doc Type")
  IF(LEFT(T, 4) = "DEED")
    D := FIELD(I, "Date")
    IF(DATEDIFF(TODAY(), D, Y, M, DD))
      IF(Y < 10 AND NOT ISNULL(FIELD(I, "Book")))
        DEEDS := DEEDS + 1
      END
    END
  ELSE
    IF(INSTR(T, "MORT") > 0)
      AMOUNT := FIELD(I, "Consideration")
      IF(AMOUNT > 100000 AND LEN(MID(FIELD(I, "Book"), 2, 3)) = 3)
        MORTGAGES := MORTGAGES + 1
      END
    END
  END
END
RESULT := DEEDS + MORTGAGES
)";

// The rule counts records from 1, the vector from 0. Field names are compared exactly, so they
// must arrive in upper case; any other name throws.
void DoField(TExternalFunction&, std::span<Variant* const> p, Variant& result) {
  const int32_t index = VarSubtract(*p[0], 1).ToInteger();
  const std::vector<Record>& records = Records();
  if (index < 0 || index >= static_cast<int32_t>(records.size()))
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  const Record& r = records[static_cast<size_t>(index)];
  // Declared outside the expression because `name` is a view that may point into it until the last
  // comparison.
  std::string buffer;
  const std::string_view name =
      p[1]->Kind() == TVarKind::Text ? p[1]->AsText() : (buffer = p[1]->ToText());
  if (name == "DOC TYPE") result = Variant(r.docType);
  else if (name == "DATE") result = Variant::FromDate(r.date);
  else if (name == "BOOK") result = Variant(r.book);
  else if (name == "CONSIDERATION") result = Variant(rtl::Currency{r.consideration});
  else throw Exception("Field " + std::string(name) + " not found in index collection.");
}

void BM_RuleScript(benchmark::State& state) {
  TScript script;
  script.Compile(kRule);
  // The rule is compiled before its host functions are known; they are in place before the loop
  // prepares and executes it.
  script.AddExternalFunction("FIELD", 2, DoField);
  script.AddExternalFunction("INDEX_COUNT", 0,
                             [](TExternalFunction&, std::span<Variant* const>, Variant& r) {
                               r = Variant(static_cast<int32_t>(Records().size()));
                             });
  Variant result;
  for (auto _ : state) {
    script.Prepare();
    script.Execute("", result);
    benchmark::DoNotOptimize(result);
  }
  state.counters["result"] = result.ToInteger();
}
// The same fixed iterations and repetitions as BM_Lua, so both engines visit a million records per
// repetition.
BENCHMARK(BM_RuleScript)->Iterations(1000)->Repetitions(3)->Unit(benchmark::kMicrosecond);

// ---- Lua 5.4 ----

const char* kLuaRule = R"(
local sub, find = string.sub, string.find
local deeds, mortgages = 0, 0
local n = INDEX_COUNT()
for i = 1, n do
  local t = FIELD(i, "DOC TYPE")
  if sub(t, 1, 4) == "DEED" then
    local d = FIELD(i, "DATE")
    local ok, y, m, dd = DATEDIFF(TODAY(), d)
    if ok then
      if y < 10 and not ISNULL(FIELD(i, "BOOK")) then
        deeds = deeds + 1
      end
    end
  else
    if find(t, "MORT", 1, true) then
      local amount = FIELD(i, "CONSIDERATION")
      if amount > 100000 and #sub(FIELD(i, "BOOK"), 2, 4) == 3 then
        mortgages = mortgages + 1
      end
    end
  end
end
return deeds + mortgages
)";

// Lua errors may leave by longjmp, which skips destructors, so this function keeps no local that
// owns memory.
int LuaField(lua_State* L) {
  const lua_Integer index = luaL_checkinteger(L, 1) - 1;
  size_t length = 0;
  const char* name = luaL_checklstring(L, 2, &length);
  const std::vector<Record>& records = Records();
  if (index < 0 || index >= static_cast<lua_Integer>(records.size()))
    return luaL_error(L, "index out of bounds");
  const Record& r = records[static_cast<size_t>(index)];
  const std::string_view n(name, length);
  // Strings go over with their length and dates as plain numbers. Consideration is scaled back
  // from ten-thousandths: 1,002,000,000 becomes 100200, in the unit the rule compares with.
  if (n == "DOC TYPE") lua_pushlstring(L, r.docType.data(), r.docType.size());
  else if (n == "DATE") lua_pushnumber(L, r.date);
  else if (n == "BOOK") lua_pushlstring(L, r.book.data(), r.book.size());
  else if (n == "CONSIDERATION") lua_pushnumber(L, static_cast<double>(r.consideration) / 10000);
  else return luaL_error(L, "Field %s not found in index collection.", name);
  return 1;
}

int LuaIndexCount(lua_State* L) {
  lua_pushinteger(L, static_cast<lua_Integer>(Records().size()));
  return 1;
}

int LuaToday(lua_State* L) {
  lua_pushnumber(L, rtl::Date());
  return 1;
}

int LuaDateDiff(lua_State* L) {
  int y = 0, m = 0, d = 0;
  DateParts(luaL_checknumber(L, 1), luaL_checknumber(L, 2), y, m, d);
  // The first of four results is the success flag, which the Lua rule tests before it looks at the
  // years.
  lua_pushboolean(L, 1);
  lua_pushinteger(L, y);
  lua_pushinteger(L, m);
  lua_pushinteger(L, d);
  return 4;
}

// Null means nil, zero, or a string without a byte above the space, the empty one included. The
// type is tested with lua_type because lua_isstring would accept numbers too.
int LuaIsNull(lua_State* L) {
  bool isNull = true;
  if (lua_type(L, 1) == LUA_TSTRING) {
    size_t length = 0;
    const char* s = lua_tolstring(L, 1, &length);
    for (size_t i = 0; i < length; ++i)
      if (static_cast<unsigned char>(s[i]) > ' ') isNull = false;
  } else if (lua_type(L, 1) == LUA_TNUMBER) {
    isNull = lua_tonumber(L, 1) == 0;
  } else if (lua_type(L, 1) != LUA_TNIL) {
    isNull = false;
  }
  lua_pushboolean(L, isNull);
  return 1;
}

void BM_Lua(benchmark::State& state) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_register(L, "FIELD", LuaField);
  lua_register(L, "INDEX_COUNT", LuaIndexCount);
  lua_register(L, "TODAY", LuaToday);
  lua_register(L, "DATEDIFF", LuaDateDiff);
  lua_register(L, "ISNULL", LuaIsNull);
  if (luaL_loadstring(L, kLuaRule) != LUA_OK) {
    // The message belongs to the Lua state, so it is handed over before lua_close frees it.
    state.SkipWithError(lua_tostring(L, -1));
    lua_close(L);
    return;
  }
  lua_Integer result = 0;
  for (auto _ : state) {
    // lua_pcall consumes the function it calls, so a copy is pushed and the compiled chunk stays
    // below it for the next round.
    lua_pushvalue(L, -1);
    if (lua_pcall(L, 0, 1, 0) != LUA_OK) {
      state.SkipWithError(lua_tostring(L, -1));
      break;
    }
    result = lua_tointeger(L, -1);
    lua_pop(L, 1);
  }
  state.counters["result"] = static_cast<double>(result);
  lua_close(L);
}
BENCHMARK(BM_Lua)->Iterations(1000)->Repetitions(3)->Unit(benchmark::kMicrosecond);

// Compiling the rule, for scale: a rule compiles again on every run.
void BM_RuleCompile(benchmark::State& state) {
  TScript script;
  for (auto _ : state) {
    // Clearing is part of the timed work. No host function is registered, as this script is
    // compiled but not executed.
    script.Clear();
    script.Compile(kRule);
  }
}
BENCHMARK(BM_RuleCompile)->Unit(benchmark::kMicrosecond);

}  // namespace
