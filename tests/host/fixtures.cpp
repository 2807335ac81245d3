// Fixtures: the host constant blocks, guarded memory, images whose texels
// name their own coordinates, and the two ways of surviving a fault (a
// child process for traps, a jump out of the handler for guard pages).
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/host/host_internal.h"

namespace host {
size_t page_size() {
  static const size_t p = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return p;
}
size_t round_up_pages(size_t bytes) { return (bytes + page_size() - 1) / page_size() * page_size(); }

uint8_t* map_none(size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) {
    std::perror("test host: mmap");
    std::abort();
  }
  return static_cast<uint8_t*>(p);
}

namespace {

void make_writable(uint8_t* p, size_t bytes) {
  if (bytes && mprotect(p, bytes, PROT_READ | PROT_WRITE) != 0) {
    std::perror("test host: mprotect");
    std::abort();
  }
}

// A constant block: one read-write page with the pointer 512 bytes before
// its end, then a guard page. Everything that is not one of the constants is
// 0xFF (a NaN in every float lane, -1 in every int lane), so an entry that
// reads a wrong offset gets poison, and one that reads past +512 faults.
struct ConstantBlock {
  uint8_t* base;
  uint8_t* pointer;
  ConstantBlock() {
    const size_t p = page_size();
    base = map_none(2 * p);
    make_writable(base, p);
    std::memset(base, 0xFF, p);
    pointer = base + p - 512;
  }
  void set(std::ptrdiff_t offset, uint32_t l0, uint32_t l1, uint32_t l2, uint32_t l3) {
    const uint32_t v[4] = {l0, l1, l2, l3};
    std::memcpy(pointer + offset, v, 16);
  }
  void set(std::ptrdiff_t offset, uint32_t all) { set(offset, all, all, all, all); }
};

}  // namespace

const uint8_t* read_constants() {
  static const uint8_t* p = [] {
    using namespace u8;
    static ConstantBlock block;  // lives as long as the process
    ConstantBlock* const b = &block;
    b->set(rc::inv255, constant_bits::inv255);
    b->set(rc::byteMask, constant_bits::byteMask);
    b->set(rc::halfTexel, constant_bits::halfTexel);
    b->set(rc::unitStep, constant_bits::unitStep);
    b->set(rc::rintThreshold, constant_bits::rintThreshold);
    b->set(rc::laneIndex, 0, 1, 2, 3);
    b->set(rc::groupStep, constant_bits::groupStep);
    return b->pointer;
  }();
  return p;
}

const uint8_t* write_constants() {
  static const uint8_t* p = [] {
    using namespace u8;
    static ConstantBlock block;  // lives as long as the process
    ConstantBlock* const b = &block;
    b->set(wc::scale255, constant_bits::scale255);
    b->set(wc::unitClamp, constant_bits::unitClamp);
    b->set(wc::absMask, constant_bits::absMask);
    return b->pointer;
  }();
  return p;
}

// ---- guarded memory ------------------------------------------------------------
GuardedBuffer::GuardedBuffer(size_t bytes, bool flush_right) {
  const size_t p = page_size();
  const size_t usable = round_up_pages(bytes == 0 ? 1 : bytes);
  map_size_ = usable + 2 * p;
  map_ = map_none(map_size_);
  make_writable(map_ + p, usable);
  data_ = flush_right ? map_ + p + usable - bytes : map_ + p;
  size_ = bytes;
}

GuardedBuffer::~GuardedBuffer() { munmap(map_, map_size_); }

// ---- images --------------------------------------------------------------------
Image::Image(int width, int height, int depth, Placement placement, size_t pitch_pad, size_t slice_pad)
    : w_(width), h_(height), d_(depth) {
  if (width < 1 || height < 1 || depth < 1) {
    std::fprintf(stderr, "test host: image sizes must be at least 1\n");
    std::abort();
  }
  const size_t row_bytes = 4 * static_cast<size_t>(width);
  size_t row_pitch, slice_pitch;
  uint8_t* data;
  if (placement == Placement::RowPerPage) {
    // Each row in its own run of pages, flush right against a guard page;
    // pads grow the pitch by whole pages so that it stays a page multiple.
    const size_t p = page_size();
    const size_t run = round_up_pages(row_bytes);
    row_pitch = run + p + round_up_pages(pitch_pad);
    slice_pitch = row_pitch * height + round_up_pages(slice_pad);
    const size_t span = slice_pitch * depth + p;
    uint8_t* const base = map_none(span);
    reservation_.reset(base, [span](uint8_t* q) { munmap(q, span); });
    for (int z = 0; z < depth; ++z)
      for (int y = 0; y < height; ++y) {
        uint8_t* const row = base + z * slice_pitch + y * row_pitch;
        make_writable(row, run);
        std::memset(row, 0xFF, run - row_bytes);  // before the row: poison
      }
    data = base + run - row_bytes;
  } else {
    row_pitch = row_bytes + pitch_pad;
    slice_pitch = row_pitch * height + slice_pad;
    const size_t total = slice_pitch * (depth - 1) + row_pitch * (height - 1) + row_bytes;
    buffers_.push_back(std::make_unique<GuardedBuffer>(total, placement == Placement::FlushRight));
    data = buffers_.back()->data();
    std::memset(data, 0xFF, total);  // padding between rows and slices: poison
  }
  record_.maxIndex[0] = width - 1;
  record_.maxIndex[1] = height - 1;
  record_.maxIndex[2] = depth - 1;
  record_.maxIndex[3] = 0;
  record_.sizeF[0] = static_cast<float>(width);
  record_.sizeF[1] = static_cast<float>(height);
  record_.sizeF[2] = static_cast<float>(depth);
  record_.sizeF[3] = 0.0f;
  record_.rowPitch = static_cast<int64_t>(row_pitch);
  record_.slicePitch = static_cast<int64_t>(slice_pitch);
  record_.data = data;
  record_.readConstants = read_constants();
  record_.writeConstants = write_constants();
  fill(texel_bytes);
}

uint8_t* Image::texel(int x, int y, int z) const {
  return const_cast<uint8_t*>(record_.data) + 4 * static_cast<size_t>(x) +
         static_cast<size_t>(y) * static_cast<size_t>(record_.rowPitch) +
         static_cast<size_t>(z) * static_cast<size_t>(record_.slicePitch);
}

void Image::fill(const std::function<uint32_t(int x, int y, int z)>& rgba_le) {
  for (int z = 0; z < d_; ++z)
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        const uint32_t v = rgba_le(x, y, z);
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        std::memcpy(texel(x, y, z), b, 4);
      }
}

uint32_t Image::texel_bytes(int xi, int yi, int zi) {
  // Unsigned: coordinates of sparse images beyond 2^28 would overflow int.
  const uint32_t x = static_cast<uint32_t>(xi), y = static_cast<uint32_t>(yi), z = static_cast<uint32_t>(zi);
  const uint32_t r = (x * 7 + y * 3 + z * 11 + 1) & 0xFF;
  const uint32_t g = (x + 13 * y) & 0xFF;
  const uint32_t b = (y * 5 + z * 17 + 3) & 0xFF;
  const uint32_t a = (x ^ y ^ z ^ 0x5A) & 0xFF;
  return r | g << 8 | b << 16 | a << 24;
}

ImageRecord unreadable_record(int width, int height, int depth, int64_t row_pitch, int64_t slice_pitch) {
  // One large reservation that is never made accessible; `data` sits in its
  // middle, so nearby addresses on either side fault as well.
  static const size_t kSpan = size_t(1) << 30;
  static uint8_t* const base = map_none(kSpan);
  ImageRecord r{};
  r.maxIndex[0] = width - 1;
  r.maxIndex[1] = height - 1;
  r.maxIndex[2] = depth - 1;
  r.sizeF[0] = static_cast<float>(width);
  r.sizeF[1] = static_cast<float>(height);
  r.sizeF[2] = static_cast<float>(depth);
  r.rowPitch = row_pitch ? row_pitch : 4 * static_cast<int64_t>(width);
  r.slicePitch = slice_pitch ? slice_pitch : r.rowPitch * height;
  r.data = base + kSpan / 2;
  r.readConstants = read_constants();
  r.writeConstants = write_constants();
  return r;
}

// ---- faults ----------------------------------------------------------------------
namespace {

struct FaultReport {
  int signal;
  uintptr_t address;
  char function[512];
};

int g_report_fd = -1;

void report_and_die(int sig, siginfo_t* info, void* context) {
  FaultReport rep{};
  rep.signal = sig;
  rep.address = reinterpret_cast<uintptr_t>(info->si_addr);
  const auto* uc = static_cast<const ucontext_t*>(context);
  const char* name = function_name_at(static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]));
  if (name) std::strncpy(rep.function, name, sizeof rep.function - 1);
  if (write(g_report_fd, &rep, sizeof rep) < 0) _exit(126);
  // SA_RESETHAND restored the default action: returning re-executes the
  // faulting instruction, and the child dies of the same signal.
}

}  // namespace

ChildResult run_in_child(const std::function<void()>& fn) {
  ensure_loaded();
  read_constants();
  write_constants();
  std::fflush(nullptr);
  int fds[2];
  if (pipe(fds) != 0) {
    std::perror("test host: pipe");
    std::abort();
  }
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("test host: fork");
    std::abort();
  }
  if (pid == 0) {
    close(fds[0]);
    g_report_fd = fds[1];
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    struct sigaction sa {};
    sa.sa_sigaction = report_and_die;
    sa.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGILL, SIGSEGV, SIGBUS}) sigaction(sig, &sa, nullptr);
    fn();
    _exit(0);
  }
  close(fds[1]);
  FaultReport rep{};
  const bool reported = read(fds[0], &rep, sizeof rep) == static_cast<ssize_t>(sizeof rep);
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  ChildResult r;
  if (WIFEXITED(status)) {
    r.exited = true;
    r.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    r.signal = WTERMSIG(status);
  }
  if (reported) {
    r.fault_function = rep.function;
    r.fault_address = rep.address;
  }
  return r;
}

namespace {

thread_local sigjmp_buf* t_escape = nullptr;
thread_local uintptr_t t_fault_address = 0;

void escape_fault(int, siginfo_t* info, void*) {
  t_fault_address = reinterpret_cast<uintptr_t>(info->si_addr);
  siglongjmp(*t_escape, 1);
}

}  // namespace

bool runs_without_fault(const std::function<void()>& fn, uintptr_t* fault_address) {
  struct sigaction sa {}, old_segv{}, old_bus{};
  sa.sa_sigaction = escape_fault;
  sa.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&sa.sa_mask);
  sigjmp_buf env;
  sigjmp_buf* const outer = t_escape;
  t_escape = &env;
  sigaction(SIGSEGV, &sa, &old_segv);
  sigaction(SIGBUS, &sa, &old_bus);
  bool ok = true;
  if (sigsetjmp(env, 1) == 0) {
    fn();
  } else {
    ok = false;
    if (fault_address) *fault_address = t_fault_address;
  }
  sigaction(SIGSEGV, &old_segv, nullptr);
  sigaction(SIGBUS, &old_bus, nullptr);
  t_escape = outer;
  return ok;
}

}  // namespace host
