// Every trap entry stops the process with an illegal-instruction fault
// inside the function named after its rule.
#include <gtest/gtest.h>

#include <csignal>
#include <map>

#include "tests/host/host.h"
#include "tests/model/slot_map.h"

namespace {

using host::Build;
using host::EntryPoint;

// Calls the entry as a single read: a trap looks at none of its arguments.
host::ChildResult call_in_child(EntryPoint e) {
  host::Image img(4, 4);
  return host::run_in_child([&] {
    alignas(16) float coord[4] = {0.5f, 0.5f, 0.0f, 0.0f};
    alignas(16) float out[4];
    host::call_read1(e, img.record(), coord, out);
  });
}

void expect_dies_in(EntryPoint e, const std::string& function, const std::string& where) {
  const host::ChildResult r = call_in_child(e);
  EXPECT_FALSE(r.exited) << where << ": returned";
  EXPECT_EQ(r.signal, SIGILL) << where;
  EXPECT_EQ(r.fault_function, function) << where;
  // For SIGILL the fault address is the faulting instruction: a few bytes
  // into the very entry the slot holds (after its frame set-up).
  const uintptr_t start = reinterpret_cast<uintptr_t>(e);
  EXPECT_GE(r.fault_address, start) << where;
  EXPECT_LT(r.fault_address, start + 16) << where;
  EXPECT_EQ(host::function_containing(reinterpret_cast<const void*>(r.fault_address)), function) << where;
}

TEST(Traps, EveryRuleOfEveryTableDiesInItsNamedEntry) {
  for (bool transposed : {true, false})
    for (Build b : host::kBuilds) {
      // One slot per rule, the first in slot order.
      std::map<std::string, int> first_slot;
      for (int s = 0; s < model::slot_count(transposed); ++s) {
        const model::ExpectedSlot want = model::expected_slot(transposed, host::build_name(b), s);
        if (!want.rule.empty()) first_slot.emplace(want.rule, s);
      }
      EXPECT_EQ(first_slot.size(), transposed ? 13u : 8u);
      for (const auto& [rule, slot] : first_slot) {
        const EntryPoint e = transposed ? host::transposed_slot(b, slot) : host::plain_slot(b, slot);
        expect_dies_in(e, model::trap_name(rule),
                       std::string(transposed ? "transposed " : "plain ") + host::build_name(b) + " slot " +
                           std::to_string(slot));
      }
    }
}

}  // namespace
