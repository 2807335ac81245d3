// Loading the library as a runtime does, and naming what its tables hold.
//
// Names come from the library file's own ELF symbol table (.symtab), read
// here with <elf.h>: the entries are hidden or local symbols, so dladdr and
// the dynamic symbol table know none of them.
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cpuid.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "tests/host/host_internal.h"

#ifndef U8_LIBRARY_PATH
#error "the build compiles in the library path as U8_LIBRARY_PATH"
#endif

namespace host {

// Opens the library under test once, hands out the slots of its per-build tables, and translates
// between process addresses and symbol names. The first use of lib() does the loading: load()
// opens the file, finds the tables and takes the load bias, then read_symbols() parses the same
// path from disk. Later lookups only read that shared state. Symbols are stored with link-time
// values, so a lookup by address subtracts the bias first, and one that returns an address adds it
// back. cpu_supports stands apart: it asks the processor and loads nothing.
const char* build_name(Build b) {
  switch (b) {
    case Build::SSE3: return "SSE3";
    case Build::SSE41: return "SSE41";
    case Build::AVX10: return "AVX10";
  }
  return "?";
}

namespace {

// xgetbv raises an invalid-opcode fault unless the OS has set OSXSAVE, so the caller must test
// that cpuid bit first.
uint64_t xcr0() {
  uint32_t lo, hi;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (static_cast<uint64_t>(hi) << 32) | lo;
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "test host: %s\n", what.c_str());
  std::abort();
}

// The name is a bare pointer into the bytes held in Library::file, so that buffer must not change
// once symbols exist.
struct Symbol {
  uint64_t value;  // link-time address
  uint64_t size;
  bool function;
  const char* name;  // into Library::strtab
};

struct Library {
  std::string path;
  void* handle = nullptr;
  uintptr_t bias = 0;  // load address - link-time address
  const EntryPoint* transposed[3] = {};
  const EntryPoint* plain[3] = {};
  std::vector<char> file;
  std::vector<Symbol> symbols;  // .symtab order
  // Link-time address to index in symbols; a multimap because several names may share one address.
  std::unordered_multimap<uint64_t, size_t> by_value;
  // emplace keeps the first entry, so of several functions with one name the earliest in the
  // symbol table wins.
  std::unordered_map<std::string, size_t> function_by_name;
  std::vector<SectionInfo> sections;

  void load();
  void read_symbols();
};

void Library::load() {
  const char* env = std::getenv("U8_LIBRARY");
  // A variable that is set but empty counts as unset.
  path = env && *env ? env : U8_LIBRARY_PATH;
  handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) fail(std::string("dlopen failed: ") + dlerror());
  for (Build b : kBuilds) {
    const std::string suffix = build_name(b);
    const int i = static_cast<int>(b);
    transposed[i] = static_cast<const EntryPoint*>(dlsym(handle, ("__FunctionTableTransposed_" + suffix).c_str()));
    plain[i] = static_cast<const EntryPoint*>(dlsym(handle, ("__FunctionTable_" + suffix).c_str()));
    if (!transposed[i] || !plain[i]) fail("a table of the " + suffix + " build is not exported");
  }
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) fail("dlinfo failed");
  bias = map->l_addr;
  read_symbols();
}

void Library::read_symbols() {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path);
  file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Bounds-checked view into the file. Comparing len with what remains after off avoids the wrap
  // that off + len could have: with 100 bytes, off 90 and len 20, 20 > 10 fails.
  auto at = [&](uint64_t off, uint64_t len) {
    if (off > file.size() || len > file.size() - off) fail(path + ": truncated ELF file");
    return file.data() + off;
  };
  Elf64_Ehdr eh;
  // Headers and symbols are copied out, since a char buffer at an arbitrary file offset promises
  // no alignment for them.
  std::memcpy(&eh, at(0, sizeof eh), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64)
    fail(path + " is not an ELF64 file");
  std::vector<Elf64_Shdr> sh(eh.e_shnum);
  for (size_t i = 0; i < sh.size(); ++i)
    std::memcpy(&sh[i], at(eh.e_shoff + i * eh.e_shentsize, sizeof(Elf64_Shdr)), sizeof(Elf64_Shdr));
  const char* shstr = at(sh.at(eh.e_shstrndx).sh_offset, sh.at(eh.e_shstrndx).sh_size);
  for (const Elf64_Shdr& s : sh)
    sections.push_back({shstr + s.sh_name, s.sh_addr, s.sh_size, s.sh_type});

  const Elf64_Shdr* symtab = nullptr;
  for (const Elf64_Shdr& s : sh)
    if (s.sh_type == SHT_SYMTAB) symtab = &s;
  if (!symtab) fail(path + " has no .symtab (stripped?): slots cannot be named");
  const Elf64_Shdr& strsec = sh.at(symtab->sh_link);
  const char* strtab = at(strsec.sh_offset, strsec.sh_size);
  const size_t count = symtab->sh_size / sizeof(Elf64_Sym);
  for (size_t i = 0; i < count; ++i) {
    Elf64_Sym s;
    std::memcpy(&s, at(symtab->sh_offset + i * sizeof s, sizeof s), sizeof s);
    const int type = ELF64_ST_TYPE(s.st_info);
    // Undefined symbols have no address here, and file, section and nameless entries would not
    // name a slot.
    if (s.st_shndx == SHN_UNDEF || s.st_name == 0 || type == STT_FILE || type == STT_SECTION) continue;
    if (s.st_name >= strsec.sh_size) fail(path + ": bad symbol name");
    symbols.push_back({s.st_value, s.st_size, type == STT_FUNC, strtab + s.st_name});
  }
  for (size_t i = 0; i < symbols.size(); ++i) {
    by_value.emplace(symbols[i].value, i);
    if (symbols[i].function) function_by_name.emplace(symbols[i].name, i);
  }
}

// The object is never deleted, so references and name pointers taken from it hold until the
// process ends. Initialisation of the static runs once even with several threads.
Library& lib() {
  static Library* l = [] {
    auto* p = new Library;
    p->load();
    return p;
  }();
  return *l;
}

}  // namespace

bool cpu_supports(Build b) {
  unsigned a, bx, c, d;
  if (!__get_cpuid(1, &a, &bx, &c, &d)) return false;
  const bool sse2 = d & (1u << 26);
  switch (b) {
    case Build::SSE3: return sse2;
    case Build::SSE41: return sse2 && (c & (1u << 9)) && (c & (1u << 19));
    case Build::AVX10: {
      const bool avx = (c & (1u << 28)) && (c & (1u << 27));  // AVX, OSXSAVE
      // The && order matters: xcr0() runs only after OSXSAVE was seen. The mask needs both bits,
      // so a value of 7 passes and 3 does not.
      return sse2 && avx && (xcr0() & 0x6) == 0x6;            // XMM and YMM state enabled
    }
  }
  return false;
}

const EntryPoint* transposed_table(Build b) { return lib().transposed[static_cast<int>(b)]; }
const EntryPoint* plain_table(Build b) { return lib().plain[static_cast<int>(b)]; }

EntryPoint transposed_slot(Build b, int slot) {
  if (slot < 0 || slot >= u8::kTransposedSlots) fail("transposed slot out of range: " + std::to_string(slot));
  return transposed_table(b)[slot];
}
EntryPoint plain_slot(Build b, int slot) {
  if (slot < 0 || slot >= u8::kPlainSlots) fail("plain slot out of range: " + std::to_string(slot));
  return plain_table(b)[slot];
}

const std::string& library_path() { return lib().path; }

std::vector<std::string> names_at(EntryPoint e) {
  Library& l = lib();
  const uint64_t value = reinterpret_cast<uintptr_t>(e) - l.bias;
  std::vector<size_t> hits;
  auto range = l.by_value.equal_range(value);
  for (auto it = range.first; it != range.second; ++it) hits.push_back(it->second);
  // An unordered container gives equal keys in no promised order; sorting the indices restores
  // symbol-table order.
  std::sort(hits.begin(), hits.end());
  std::vector<std::string> names;
  for (size_t i : hits) names.emplace_back(l.symbols[i].name);
  return names;
}

bool has_name(EntryPoint e, const std::string& name) {
  for (const std::string& n : names_at(e))
    if (n == name) return true;
  return false;
}

// Sized functions are tried first, as half-open ranges: value 0x1000 with size 0x20 covers 0x101f
// but not 0x1020. A size of 0 makes that range empty, hence the second pass. Both are linear scans
// that allocate nothing.
const char* function_name_at(uintptr_t address) {
  Library& l = lib();
  const uint64_t value = address - l.bias;
  // The first function in symbol-table order.
  for (const Symbol& s : l.symbols)
    if (s.function && value >= s.value && value < s.value + s.size) return s.name;
  // Start-file routines carry no size: the nearest one at or below.
  const Symbol* best = nullptr;
  for (const Symbol& s : l.symbols)
    if (s.function && s.size == 0 && s.value <= value && (!best || s.value > best->value)) best = &s;
  // The distance limit keeps a far-off address from being credited to a sizeless symbol: 255 bytes
  // past it still matches, 256 gives nullptr.
  return best && value - best->value < 256 ? best->name : nullptr;
}

std::string function_containing(const void* address) {
  const char* n = function_name_at(reinterpret_cast<uintptr_t>(address));
  return n ? n : "";
}

FunctionExtent function_extent(const std::string& name) {
  Library& l = lib();
  auto it = l.function_by_name.find(name);
  if (it == l.function_by_name.end()) return {nullptr, 0};
  const Symbol& s = l.symbols[it->second];
  return {reinterpret_cast<const void*>(s.value + l.bias), s.size};
}

std::vector<FunctionSymbol> library_functions() {
  Library& l = lib();
  std::vector<FunctionSymbol> out;
  for (const Symbol& s : l.symbols)
    if (s.function) out.push_back({s.name, reinterpret_cast<const void*>(s.value + l.bias), s.size, s.value});
  return out;
}

std::vector<const void*> section_pointers(const std::string& section) {
  Library& l = lib();
  for (const SectionInfo& s : l.sections) {
    if (s.name != section || s.address == 0) continue;
    std::vector<const void*> out(s.size / sizeof(void*));
    // Copies from the mapped image rather than the file buffer, so relocated values are seen. The
    // division drops a partial word: 20 bytes yield two pointers.
    std::memcpy(out.data(), reinterpret_cast<const void*>(s.address + l.bias), out.size() * sizeof(void*));
    return out;
  }
  return {};
}

// Calling this early also means that a failed load aborts the caller itself, not a forked child.
void ensure_loaded() { lib(); }

}  // namespace host
