// The library file as a runtime sees it: only the six tables exported,
// nothing imported, nothing of ours run at load or unload, and every
// function using only the instructions of the build it belongs to.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cctype>
#include <map>
#include <set>
#include <sstream>

#include "tests/host/host.h"

namespace {

using host::Build;

// Output of a shell command; ok = false if it could not run or failed.
struct Output {
  bool ok = false;
  std::string text;
};
Output run(const std::string& command) {
  Output o;
  FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
  if (!p) return o;
  char buf[1 << 16];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) o.text.append(buf, n);
  o.ok = pclose(p) == 0;
  return o;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// nm lines "value type name" (value absent for undefined symbols): type -> names.
std::multimap<std::string, std::string> dynamic_symbols(const std::string& which) {
  std::multimap<std::string, std::string> out;
  std::istringstream in(run("nm -D " + which + " " + quoted(host::library_path())).text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::vector<std::string> w;
    for (std::string t; f >> t;) w.push_back(t);
    if (w.size() >= 2) out.emplace(w[w.size() - 2], w.back());
  }
  return out;
}

TEST(Binary, ExportsExactlyTheSixTablesAndImportsNothing) {
  if (!run("nm --version").ok) GTEST_SKIP() << "nm is not installed";
  std::set<std::string> defined;
  for (const auto& [type, name] : dynamic_symbols("--defined-only")) {
    defined.insert(name);
    EXPECT_TRUE(type == "R" || type == "D") << name << " is exported with type " << type;
  }
  const std::set<std::string> tables = {"__FunctionTableTransposed_SSE3", "__FunctionTableTransposed_SSE41",
                                        "__FunctionTableTransposed_AVX10", "__FunctionTable_SSE3",
                                        "__FunctionTable_SSE41", "__FunctionTable_AVX10"};
  EXPECT_EQ(defined, tables);
  // The start files reference these weakly; they resolve to nothing and
  // nothing calls them. Anything else (memset, memcpy, floorf, rintf, ...)
  // would be a call out of the library.
  const std::set<std::string> start_file_weak = {"__cxa_finalize", "__gmon_start__", "_ITM_deregisterTMCloneTable",
                                                 "_ITM_registerTMCloneTable"};
  for (const auto& [type, name] : dynamic_symbols("--undefined-only")) {
    EXPECT_TRUE(start_file_weak.count(name)) << "the library imports " << name;
    EXPECT_EQ(type, "w") << name << " is not a weak reference";
  }
}

TEST(Binary, NothingOfOursRunsAtLoadOrUnload) {
  const std::set<std::string> start_file = {"frame_dummy", "__do_global_dtors_aux"};
  for (const char* section : {".init_array", ".fini_array", ".preinit_array", ".ctors", ".dtors"}) {
    for (const void* p : host::section_pointers(section)) {
      const std::string f = host::function_containing(p);
      EXPECT_TRUE(start_file.count(f)) << section << " runs " << (f.empty() ? "an unnamed address" : f);
    }
  }
}

// ---- machine-code audit -----------------------------------------------------
// What a build may not use beyond its instruction set, by mnemonic.
const std::set<std::string> kBeyondSse2 = {
    // SSE3
    "addsubps", "addsubpd", "haddps", "haddpd", "hsubps", "hsubpd", "movddup", "movshdup", "movsldup", "lddqu",
    "fisttp", "fisttps", "fisttpl", "fisttpll", "monitor", "mwait",
    // SSSE3
    "pshufb", "palignr", "phaddw", "phaddd", "phaddsw", "phsubw", "phsubd", "phsubsw", "pabsb", "pabsw", "pabsd",
    "psignb", "psignw", "psignd", "pmulhrsw", "pmaddubsw",
    // SSE4.1
    "pmovzxbw", "pmovzxbd", "pmovzxbq", "pmovzxwd", "pmovzxwq", "pmovzxdq", "pmovsxbw", "pmovsxbd", "pmovsxbq",
    "pmovsxwd", "pmovsxwq", "pmovsxdq", "pminsb", "pminsd", "pminuw", "pminud", "pmaxsb", "pmaxsd", "pmaxuw",
    "pmaxud", "pmulld", "pmuldq", "pblendw", "blendps", "blendpd", "blendvps", "blendvpd", "pblendvb", "roundps",
    "roundpd", "roundss", "roundsd", "ptest", "pextrb", "pextrd", "pextrq", "pinsrb", "pinsrd", "pinsrq",
    "extractps", "insertps", "packusdw", "pcmpeqq", "dpps", "dppd", "mpsadbw", "phminposuw", "movntdqa"};
const std::set<std::string> kBeyondSse41 = {
    // SSE4.2 and the separately flagged bit operations
    "pcmpgtq", "pcmpestri", "pcmpestrm", "pcmpistri", "pcmpistrm", "crc32", "crc32b", "crc32w", "crc32l",
    "crc32q", "popcnt"};
// Never in any build: instructions of later processors than the AVX build
// targets (tzcnt is absent on purpose: it is also rep bsf, which older
// processors run as bsf).
const std::set<std::string> kNeverScalar = {"lzcnt", "andn", "blsr", "blsi", "blsmsk", "bzhi", "pdep", "pext",
                                             "mulx", "shlx", "shrx", "sarx", "rorx", "movbe", "adcx", "adox"};
// AVX2, FMA and F16C by mnemonic prefix (first-generation AVX has none).
const char* const kBeyondAvxPrefixes[] = {"vfmadd", "vfmsub", "vfnmadd", "vfnmsub", "vpbroadcast", "vbroadcasti128",
                                          "vperm2i128", "vpermd", "vpermq", "vpermps", "vpermpd", "vinserti128",
                                          "vextracti128", "vpgather", "vgather", "vpmaskmov", "vpsllv", "vpsrlv",
                                          "vpsrav", "vpblendd", "vcvtph2ps", "vcvtps2ph"};

bool starts_with(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

// The build a library function belongs to: its entry suffix (plus any
// compiler suffix such as .body or .cold) or the build namespace in its
// mangled name. Everything else (traps, fill routines, start files) must run
// on the plainest processor.
Build build_of(const std::string& name) {
  static const std::pair<const char*, Build> kSuffixes[] = {
      {"_SSE3", Build::SSE3}, {"_SSE41", Build::SSE41}, {"_AVX10", Build::AVX10}};
  for (size_t at = name.find('_'); at != std::string::npos; at = name.find('_', at + 1))
    for (const auto& [suffix, build] : kSuffixes)
      if (name.compare(at, std::strlen(suffix), suffix) == 0) {
        const size_t end = at + std::strlen(suffix);
        if (end == name.size() || name[end] == '.') return build;
      }
  if (name.find("2u85avx10") != std::string::npos) return Build::AVX10;
  if (name.find("2u85sse41") != std::string::npos) return Build::SSE41;
  return Build::SSE3;
}

// An operand %k0 .. %k7, a whole word.
bool names_mask_register(const std::string& operands) {
  for (size_t at = operands.find("%k"); at != std::string::npos; at = operands.find("%k", at + 1)) {
    const size_t digit = at + 2, end = at + 3;
    if (digit < operands.size() && operands[digit] >= '0' && operands[digit] <= '7' &&
        (end == operands.size() || !(std::isalnum(static_cast<unsigned char>(operands[end])) || operands[end] == '_')))
      return true;
  }
  return false;
}

// Why an instruction does not belong in a build, or "".
std::string violation(Build b, const std::string& mnemonic, const std::string& operands) {
  const bool avx = starts_with(mnemonic, "v") && mnemonic != "verr" && mnemonic != "verw";
  const bool wide = operands.find("%ymm") != std::string::npos;
  if (operands.find("%zmm") != std::string::npos) return "a 512-bit register";
  if (operands.find('{') != std::string::npos) return "an EVEX decoration";
  if (names_mask_register(operands)) return "a mask register";
  if (kNeverScalar.count(mnemonic)) return "an instruction no build may use";
  if (b != Build::AVX10) {
    if (avx) return "a VEX-encoded instruction";
    if (wide) return "a 256-bit register";
    if (kBeyondSse41.count(mnemonic)) return "SSE4.2 or POPCNT";
    if (b == Build::SSE3 && kBeyondSse2.count(mnemonic)) return "beyond SSE2";
    return "";
  }
  for (const char* p : kBeyondAvxPrefixes)
    if (starts_with(mnemonic, p)) return "AVX2, FMA or F16C";
  // 256-bit integer operations are AVX2; the vp* names of AVX float
  // operations (vpermilps, vperm2f128, vptest) are fine on ymm.
  if (wide && starts_with(mnemonic, "vp") && !starts_with(mnemonic, "vpermil") && mnemonic != "vperm2f128" &&
      mnemonic != "vptest")
    return "a 256-bit integer operation";
  if ((mnemonic == "vbroadcastss" || mnemonic == "vbroadcastsd") && starts_with(operands, "%xmm"))
    return "a register-source broadcast (AVX2)";
  return "";
}

struct Instruction {
  std::string mnemonic, operands;
};

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A listing line "  <hex address>:<blanks><instruction>": its address and
// the text after the blanks.
bool instruction_line(const std::string& l, uintptr_t* address, std::string* text) {
  size_t i = 0;
  while (i < l.size() && is_space(l[i])) ++i;
  const size_t digits = i;
  while (i < l.size() && ((l[i] >= '0' && l[i] <= '9') || (l[i] >= 'a' && l[i] <= 'f'))) ++i;
  if (i == digits || i >= l.size() || l[i] != ':') return false;
  const size_t colon = i++;
  if (i >= l.size() || !is_space(l[i])) return false;
  while (i < l.size() && is_space(l[i])) ++i;
  *address = std::stoull(l.substr(digits, colon - digits), nullptr, 16);
  *text = l.substr(i);
  return true;
}

// address -> instruction, from objdump's AT&T listing.
std::map<uintptr_t, Instruction> disassemble(bool* ok) {
  const Output o = run("objdump -d --no-show-raw-insn " + quoted(host::library_path()));
  *ok = o.ok;
  static const std::set<std::string> prefixes = {"rep", "repz", "repe", "repnz", "repne", "lock",
                                                 "data16", "addr32", "notrack", "bnd", "cs", "ds"};
  std::map<uintptr_t, Instruction> out;
  std::istringstream in(o.text);
  std::string l;
  uintptr_t address = 0;
  std::string text;
  while (std::getline(in, l)) {
    if (!instruction_line(l, &address, &text)) continue;
    std::istringstream words(text);
    Instruction ins;
    while (words >> ins.mnemonic && (prefixes.count(ins.mnemonic) || starts_with(ins.mnemonic, "rex"))) {
    }
    std::getline(words, ins.operands);
    out[address] = ins;
  }
  return out;
}

TEST(Binary, EveryFunctionUsesOnlyItsBuildsInstructions) {
  if (!run("objdump --version").ok) GTEST_SKIP() << "objdump is not installed: machine-code audit not run";
  bool ok = false;
  const std::map<uintptr_t, Instruction> code = disassemble(&ok);
  ASSERT_TRUE(ok && !code.empty()) << "objdump failed on " << host::library_path();
  std::map<Build, int> audited;
  int failures = 0;
  const std::vector<host::FunctionSymbol> functions = host::library_functions();
  for (const host::FunctionSymbol& f : functions) {
    const Build b = build_of(f.name);
    const uint64_t start = f.link_address;  // objdump prints link-time addresses
    int seen = 0;
    for (auto it = code.lower_bound(start); it != code.end() && it->first < start + f.size; ++it, ++seen) {
      const std::string why = violation(b, it->second.mnemonic, it->second.operands);
      if (why.empty()) continue;
      if (++failures <= 40)
        ADD_FAILURE() << f.name << " (" << host::build_name(b) << " build) uses " << why << ": "
                      << it->second.mnemonic << it->second.operands << " at 0x" << std::hex << it->first;
    }
    if (f.size) {
      EXPECT_GT(seen, 0) << f.name << ": no instructions found";
    }
    ++audited[b];
  }
  EXPECT_EQ(failures, 0) << failures << " instructions outside their build";
  for (Build b : host::kBuilds) std::printf("%s: %d functions audited\n", host::build_name(b), audited[b]);
  EXPECT_GT(audited[Build::SSE41], 0);
  EXPECT_GT(audited[Build::AVX10], 0);
}

TEST(Binary, AuditRulesCatchWhatTheyAreFor) {
  // The classifier and the rules themselves, on names and instructions of
  // each kind, so that a silent pass cannot come from a rule that matches
  // nothing.
  EXPECT_EQ(build_of("__read_2d_ff_normalized_linear_clamp_transposed_unorm8_rgba_AVX10.body"), Build::AVX10);
  EXPECT_EQ(build_of("__read4_2d_ff_normalized_linear_clamp_unorm8_rgba_SSE41"), Build::SSE41);
  EXPECT_EQ(build_of("_ZN2u85avx1012_GLOBAL__N_14fooEv"), Build::AVX10);
  EXPECT_EQ(build_of("__illegal_sampler_mode__unknown_mip_mode"), Build::SSE3);
  struct Case {
    Build build;
    const char* mnemonic;
    const char* operands;
    bool allowed;
  } cases[] = {
      {Build::SSE3, "pshufb", " %xmm1,%xmm0", false},               // SSSE3
      {Build::SSE3, "roundps", " $0x9,%xmm1,%xmm0", false},         // SSE4.1
      {Build::SSE3, "pextrw", " $0x1,%xmm1,%eax", true},            // SSE2 has the word form
      {Build::SSE41, "pextrd", " $0x1,%xmm1,%eax", true},
      {Build::SSE41, "vaddps", " %xmm1,%xmm2,%xmm0", false},        // VEX
      {Build::SSE41, "popcnt", " %eax,%eax", false},
      {Build::AVX10, "vaddps", " %ymm1,%ymm2,%ymm0", true},
      {Build::AVX10, "vpaddd", " %xmm1,%xmm2,%xmm0", true},         // 128-bit integer
      {Build::AVX10, "vpaddd", " %ymm1,%ymm2,%ymm0", false},        // 256-bit integer: AVX2
      {Build::AVX10, "vfmadd231ps", " %ymm1,%ymm2,%ymm0", false},   // FMA
      {Build::AVX10, "vpbroadcastd", " %xmm1,%xmm0", false},        // AVX2
      {Build::AVX10, "vaddps", " %zmm1,%zmm2,%zmm0", false},        // AVX-512
      {Build::AVX10, "vperm2f128", " $0x20,%ymm1,%ymm2,%ymm0", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(violation(c.build, c.mnemonic, c.operands).empty(), c.allowed)
        << host::build_name(c.build) << ": " << c.mnemonic << c.operands;
}

}  // namespace
