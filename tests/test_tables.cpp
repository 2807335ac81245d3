// The six tables slot by slot: every slot holds the function its sampler
// and family name, every entry belongs to its table's build and layout, and
// each table has its own trap entries, one per rule.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tables/tables.h"
#include "tests/host/host.h"
#include "tests/model/slot_map.h"

namespace {

using host::Build;
using host::EntryPoint;

// Pairs a build with a layout to pick one function table, and gives both sides of each comparison:
// the entry the table really holds and the slot map's expectation for the same index. Most tests
// walk all the tables through this type and match entries by symbol name or by address. An
// expected slot with a non-empty rule is a trap; an empty rule means a real function. Because the
// slot map is itself code, the first test checks its trap rule against sets written by hand, and
// the family list further down checks names without using the map at all.
struct Table {
  Build build;
  bool transposed;
  std::string label() const {
    return std::string(transposed ? "__FunctionTableTransposed_" : "__FunctionTable_") + host::build_name(build);
  }
  int slots() const { return model::slot_count(transposed); }
  EntryPoint slot(int s) const {
    return transposed ? host::transposed_slot(build, s) : host::plain_slot(build, s);
  }
  model::ExpectedSlot expected(int s) const { return model::expected_slot(transposed, host::build_name(build), s); }
};

std::vector<Table> all_tables() {
  std::vector<Table> t;
  for (bool transposed : {true, false})
    for (Build b : host::kBuilds) t.push_back({b, transposed});
  return t;
}

// The size test must come first: with a shorter s the unsigned subtraction would wrap and compare
// would throw.
bool ends_with(const std::string& s, const std::string& p) {
  return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

// Looks only at the model, not at the tables. The tests below trust an empty rule to mean a real
// entry, so a wrong trap rule should show up here first.
TEST(Tables, ExpectedSetsOfRealEntriesFollowFromTheRules) {
  // The trap rule, read per block kind, leaves exactly these samplers.
  const std::map<model::BlockKind, std::set<int>> real_samplers = {
      {model::BlockKind::FloatResult, {0, 1, 2, 8, 9, 10, 11, 12, 16, 17, 18, 24, 25, 26, 27, 28}},
      {model::BlockKind::IntResult, {0, 1, 2, 8, 9, 10, 11, 12}},
      {model::BlockKind::IntResultMR20, {0, 1, 2, 8, 9, 10, 11, 12}},
      {model::BlockKind::IntCoords, {0, 1, 2}},
  };
  for (const auto& [kind, samplers] : real_samplers) {
    std::set<int> real;
    // Runs over the whole 256-slot block, so a sampler above 28 that the model wrongly lets
    // through also breaks the equality.
    for (int s = 0; s < 256; ++s)
      if (model::trap_rule(kind, s).empty()) real.insert(s);
    EXPECT_EQ(real, samplers) << "block kind " << static_cast<int>(kind);
  }
}

TEST(Tables, EverySlotHoldsTheFunctionItsSamplerNames) {
  for (const Table& t : all_tables()) {
    for (int s = 0; s < t.slots(); ++s) {
      const model::ExpectedSlot want = t.expected(s);
      // An empty name means the slot map has a gap. The assertion ends the test there, since there
      // is nothing to compare the slot with.
      ASSERT_FALSE(want.name.empty()) << t.label() << " slot " << s << " is outside the slot map";
      EXPECT_TRUE(host::has_name(t.slot(s), want.name)) << t.label() << " slot " << s << " should hold " << want.name;
    }
  }
}

TEST(Tables, NamedSlotsOfTheSlotMap) {
  for (Build b : host::kBuilds) {
    const std::string suffix = host::build_name(b);
    auto tr = [&](int slot) { return host::transposed_slot(b, slot); };
    // A slot is its block's base plus the SamplerIndex: 768 + 26 = 794, where 26 is normalized,
    // linear, clamp_edge.
    EXPECT_TRUE(host::has_name(tr(768 + 26), "__read4_2d_ff_normalized_linear_clamp_edge_transposed_unorm8_rgba_" + suffix));
    EXPECT_TRUE(host::has_name(tr(512 + 26), "__read_2d_ff_normalized_linear_clamp_edge_transposed_unorm8_rgba_" + suffix));
    EXPECT_TRUE(host::has_name(host::plain_slot(b, 0 + 26), "__read4_2d_ff_normalized_linear_clamp_edge_unorm8_rgba_" + suffix));
    EXPECT_TRUE(host::has_name(host::plain_slot(b, 0 + 9), "__read4_2d_ff_normalized_nearest_clamp_unorm8_rgba_" + suffix));
    // SamplerIndex 20 of the 3D and 2D-array int-result blocks: the
    // mirrored-repeat rule; elsewhere among the int-result blocks the
    // read_imagei rule.
    const std::string mirrored = "__illegal_sampler_mode__clamp_mirrored_repeat_must_use_normalized_coords";
    const std::string int_nearest = "__illegal_sampler_mode__read_imagei_and_read_imageu_must_use_nearest_filter_mode";
    EXPECT_TRUE(host::has_name(tr(3588 + 20), mirrored));
    EXPECT_TRUE(host::has_name(tr(4100 + 20), mirrored));
    // 3588 and 4100 are left out because index 20 breaks the mirrored-repeat rule there, as
    // checked just above. Index 19 in the next loop has no such exception, so it covers all six
    // blocks.
    for (int base : {3076, 4614, 5126, 5638}) EXPECT_TRUE(host::has_name(tr(base + 20), int_nearest)) << base;
    for (int base : {3076, 3588, 4100, 4614, 5126, 5638}) EXPECT_TRUE(host::has_name(tr(base + 19), int_nearest)) << base;
    // SamplerIndex 3 of the float-coordinate and of the integer-coordinate blocks.
    EXPECT_TRUE(host::has_name(tr(512 + 3), "__illegal_sampler_mode__clamp_repeat_must_use_normalized_coords"));
    // The same SamplerIndex breaks a different rule here: with integer coordinates the repeat mode
    // itself is refused, whether or not coordinates are normalized.
    EXPECT_TRUE(host::has_name(tr(256 + 3), "__illegal_sampler_mode__integer_coords_may_not_use_clamp_repeat"));
    // 1D blocks: linear clamp_none is the 2D read itself, linear clamp is not.
    for (int s : {16, 24}) {
      // Compares addresses, not names: slots 16 and 528 must hold one and the same function. That
      // is why the 1D slots checked below carry 2D names.
      EXPECT_EQ(tr(0 + s), tr(512 + s)) << s;
      EXPECT_EQ(tr(1792 + s), tr(2304 + s)) << s;
    }
    for (int s : {17, 25}) {
      EXPECT_NE(tr(0 + s), tr(512 + s)) << s;
      EXPECT_NE(tr(1792 + s), tr(2304 + s)) << s;
    }
    EXPECT_TRUE(host::has_name(tr(0 + 16), "__read_2d_ff_unnormalized_linear_clamp_none_transposed_unorm8_rgba_" + suffix));
    EXPECT_TRUE(host::has_name(tr(0 + 24), "__read_2d_ff_normalized_linear_clamp_none_transposed_unorm8_rgba_" + suffix));
  }
  // The suffix is spelled out instead of built with build_name, so a mistake in that function
  // can't cancel itself out on both sides.
  EXPECT_TRUE(host::has_name(host::transposed_slot(Build::SSE3, 256 + 1), "__read_2d_fi_clamp_transposed_unorm8_rgba_SSE3"));
}

TEST(Tables, SamplersThatBreakARuleInEveryBlock) {
  const std::string linear_mip = "__illegal_sampler_mode__linear_mip_filtering_is_not_a_feature_of_OpenCL_1_0";
  const std::string aniso = "__illegal_sampler_mode__anisotropic_filtering_is_not_a_feature_of_OpenCL_1_0";
  const std::string address = "__illegal_sampler_mode__unknown_address_mode";
  for (const Table& t : all_tables()) {
    for (const model::SlotRange& r : t.transposed ? model::transposed_map() : model::plain_map()) {
      // Ranges that are not sampler blocks have no SamplerIndex, so adding one to their base would
      // test an unrelated slot.
      if (!r.block) continue;
      EXPECT_TRUE(host::has_name(t.slot(r.base + 72), linear_mip)) << t.label() << " " << r.family;
      EXPECT_TRUE(host::has_name(t.slot(r.base + 40), aniso)) << t.label() << " " << r.family;
      // 13 is one past 12, the last normalized nearest sampler that has an entry.
      EXPECT_TRUE(host::has_name(t.slot(r.base + 13), address)) << t.label() << " " << r.family;
    }
  }
}

TEST(Tables, EveryEntryBelongsToItsTablesBuildAndLayout) {
  for (const Table& t : all_tables()) {
    const std::string suffix = std::string("_") + host::build_name(t.build);
    for (int s = 0; s < t.slots(); ++s) {
      if (!t.expected(s).rule.empty()) continue;  // traps carry no suffix; see below
      // One address may carry several names, and each is checked. A function shared between two
      // builds would therefore fail through the name with the other build's suffix, even though a
      // lookup of the expected name alone would succeed.
      for (const std::string& n : host::names_at(t.slot(s))) {
        EXPECT_TRUE(ends_with(n, suffix)) << t.label() << " slot " << s << ": " << n;
        // Works in both directions: the word must be present in a transposed table and absent from
        // a plain one.
        EXPECT_EQ(n.find("_transposed_") != std::string::npos, t.transposed) << t.label() << " slot " << s << ": " << n;
      }
    }
  }
}

TEST(Tables, EachTableHasItsOwnTrapEntriesOnePerRule) {
  // Declared outside the loop so that it remembers the traps of earlier tables; by_rule and
  // distinct start afresh for each table.
  std::map<EntryPoint, std::string> owner;  // trap entry -> table
  for (const Table& t : all_tables()) {
    std::map<std::string, std::set<EntryPoint>> by_rule;
    for (int s = 0; s < t.slots(); ++s) {
      const model::ExpectedSlot want = t.expected(s);
      // The set drops repeats, so however many slots break a rule, one shared trap leaves exactly
      // one element.
      if (!want.rule.empty()) by_rule[want.rule].insert(t.slot(s));
    }
    // Guards against a rule silently vanishing from the map, which the loop below could not notice
    // because it visits only the rules it finds.
    EXPECT_EQ(by_rule.size(), t.transposed ? 13u : 8u) << t.label();
    std::set<EntryPoint> distinct;
    for (const auto& [rule, entries] : by_rule) {
      // Must hold before the first element is taken as the rule's trap; otherwise the remaining
      // functions would go unchecked.
      ASSERT_EQ(entries.size(), 1u) << t.label() << ": slots of rule " << rule << " hold different functions";
      const EntryPoint e = *entries.begin();
      EXPECT_TRUE(host::has_name(e, model::trap_name(rule))) << t.label() << " " << rule;
      distinct.insert(e);
      // emplace keeps an existing owner and reports false, so the message names the table that
      // claimed the entry first.
      const auto [it, fresh] = owner.emplace(e, t.label());
      EXPECT_TRUE(fresh) << t.label() << " shares its " << rule << " trap with " << it->second;
    }
    // If two of 13 rules shared an entry, distinct would hold only 12.
    EXPECT_EQ(distinct.size(), by_rule.size()) << t.label() << ": two rules share one trap entry";
  }
}

// ---- each family's entries by name ------------------------------------------------
// Written out by hand, apart from the slot map: the sampler words of each
// SamplerIndex, and for each family its block in each table and the
// samplers it has entries for.
const std::map<int, std::string> kFloatWords = {
    {0, "unnormalized_nearest_clamp_none"},       {1, "unnormalized_nearest_clamp"},
    {2, "unnormalized_nearest_clamp_edge"},       {8, "normalized_nearest_clamp_none"},
    {9, "normalized_nearest_clamp"},              {10, "normalized_nearest_clamp_edge"},
    {11, "normalized_nearest_clamp_repeat"},      {12, "normalized_nearest_clamp_mirrored_repeat"},
    {16, "unnormalized_linear_clamp_none"},       {17, "unnormalized_linear_clamp"},
    {18, "unnormalized_linear_clamp_edge"},       {24, "normalized_linear_clamp_none"},
    {25, "normalized_linear_clamp"},              {26, "normalized_linear_clamp_edge"},
    {27, "normalized_linear_clamp_repeat"},       {28, "normalized_linear_clamp_mirrored_repeat"},
};
const std::map<int, std::string> kIntCoordWords = {{0, "clamp_none"}, {1, "clamp"}, {2, "clamp_edge"}};
const std::vector<int> kNearest = {0, 1, 2, 8, 9, 10, 11, 12};
const std::vector<int> kLinear = {16, 17, 18, 24, 25, 26, 27, 28};
// Adding 8 to an index turns unnormalized into normalized, and adding 16 turns nearest into
// linear: 1, 9, 17 and 25 are all clamp. The gaps at 3, 4, 19 and 20 are the repeat modes without
// normalized coordinates, which trap.
const std::vector<int> kFloat = {0, 1, 2, 8, 9, 10, 11, 12, 16, 17, 18, 24, 25, 26, 27, 28};
const std::vector<int> kIntCoords = {0, 1, 2};
const std::vector<int> kOneDOwn = {17, 25};  // the 1D blocks' own entries

struct FamilyBlock {
  const char* family;
  // 0 can't mark absence, since it is a real base: the transposed 1D block and the plain read4 2D
  // block both start there.
  int transposed_base, plain_base;  // -1: not in that table
  const std::vector<int>& samplers;
  const std::map<int, std::string>& words;
};
namespace tr = u8::transposed;
namespace pl = u8::plain;
// Only the four-pixel, eight-pixel and array reads have a plain block. A new family needs a row
// here, or this test won't look at its entries.
const FamilyBlock kFamilyBlocks[] = {
    {"read_2d_ff", tr::read_2d_ff, -1, kFloat, kFloatWords},
    {"read_3d_ff", tr::read_3d_ff, -1, kFloat, kFloatWords},
    {"read_2d_arr_ff", tr::read_2d_arr_ff, -1, kFloat, kFloatWords},
    {"read_1d_ff", tr::read_1d_ff, -1, kOneDOwn, kFloatWords},
    {"read_1d_arr_ff", tr::read_1d_arr_ff, -1, kOneDOwn, kFloatWords},
    {"read4_2d_ff", tr::read4_2d_ff, pl::read4_2d_ff, kFloat, kFloatWords},
    {"read4_3d_ff", tr::read4_3d_ff, pl::read4_3d_ff, kFloat, kFloatWords},
    {"read8_2d_ff", tr::read8_2d_ff, pl::read8_2d_ff, kFloat, kFloatWords},
    {"read_array_2d_ff", tr::read_array_2d_ff, pl::read_array_2d_ff, kFloat, kFloatWords},
    {"read_2d_if", tr::read_2d_if, -1, kNearest, kFloatWords},
    {"read_3d_if", tr::read_3d_if, -1, kNearest, kFloatWords},
    {"read_2d_arr_if", tr::read_2d_arr_if, -1, kNearest, kFloatWords},
    {"read_2d_uf", tr::read_2d_uf, -1, kNearest, kFloatWords},
    {"read_3d_uf", tr::read_3d_uf, -1, kNearest, kFloatWords},
    {"read_2d_arr_uf", tr::read_2d_arr_uf, -1, kNearest, kFloatWords},
    {"read_2d_fi", tr::read_2d_fi, -1, kIntCoords, kIntCoordWords},
    {"read_3d_fi", tr::read_3d_fi, -1, kIntCoords, kIntCoordWords},
    {"read_2d_arr_fi", tr::read_2d_arr_fi, -1, kIntCoords, kIntCoordWords},
    {"read_2d_ii", tr::read_2d_ii, -1, kIntCoords, kIntCoordWords},
    {"read_3d_ii", tr::read_3d_ii, -1, kIntCoords, kIntCoordWords},
    {"read_2d_arr_ii", tr::read_2d_arr_ii, -1, kIntCoords, kIntCoordWords},
    {"read_2d_ui", tr::read_2d_ui, -1, kIntCoords, kIntCoordWords},
    {"read_3d_ui", tr::read_3d_ui, -1, kIntCoords, kIntCoordWords},
    {"read_2d_arr_ui", tr::read_2d_arr_ui, -1, kIntCoords, kIntCoordWords},
};

// Every entry of every family stands in its slot under its own name, and
// entries of different names are different functions (none folded into
// another, the uint reads into their int twins included). The other samplers
// of the 1D blocks hold the 2D (2D-array) function itself.
TEST(Tables, EachFamilysEntriesStandInTheirSlotsByName) {
  for (const Table& t : all_tables()) {
    std::map<EntryPoint, std::string> name_of;
    for (const FamilyBlock& f : kFamilyBlocks) {
      const int base = t.transposed ? f.transposed_base : f.plain_base;
      if (base < 0) continue;
      // The 1D families list only 17 and 25. Listing 16 as well would fail twice: the slot has a
      // 2D name, and its function is already recorded for the 2D family.
      for (int s : f.samplers) {
        // For example, sampler 26 of read4_2d_ff in the plain SSE3 table gives
        // __read4_2d_ff_normalized_linear_clamp_edge_unorm8_rgba_SSE3. A sampler without words
        // makes at() throw rather than produce a wrong name.
        const std::string name = std::string("__") + f.family + "_" + f.words.at(s) +
                                 (t.transposed ? "_transposed" : "") + "_unorm8_rgba_" + host::build_name(t.build);
        const EntryPoint e = t.slot(base + s);
        EXPECT_TRUE(host::has_name(e, name)) << t.label() << " slot " << base + s << " should hold " << name;
        // Catches entries merged into one function: both names could then be found at the shared
        // address, so the name check alone would pass.
        const auto [it, fresh] = name_of.emplace(e, name);
        EXPECT_TRUE(fresh) << t.label() << ": " << name << " is the same function as " << it->second;
      }
    }
    // The plain tables have no 1D blocks to compare.
    if (!t.transposed) continue;
    for (int s : kFloat) {
      // These two are the 1D blocks' own functions, already checked by name above. The other 14
      // samplers must match the 2D or 2D-array slot by address.
      if (s == 17 || s == 25) continue;
      EXPECT_EQ(t.slot(tr::read_1d_ff + s), t.slot(tr::read_2d_ff + s)) << t.label() << " sampler " << s;
      EXPECT_EQ(t.slot(tr::read_1d_arr_ff + s), t.slot(tr::read_2d_arr_ff + s)) << t.label() << " sampler " << s;
    }
  }
}

}  // namespace
