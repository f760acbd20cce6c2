// Linux backend: the guarded region. SIGSEGV, SIGBUS, SIGILL, SIGFPE and
// SIGTRAP raised by the guarded thread become an ExceptionInfo for the filter,
// on an alternate signal stack so that a stack overflow can be reported too.
// Answer 1 leaves the region with siglongjmp; answer 0 puts the default action
// back and lets the fault recur, which ends the process as it would have.
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstring>

#include "platform/exceptions.h"
#include "platform/posix/fault_codes.h"
#include "platform/posix/futex_mutex.h"
#include "platform/posix/reserved_stacks.h"

namespace riroze::platform {

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP};
constexpr int kFaultSignalCount = sizeof kFaultSignals / sizeof kFaultSignals[0];

// The kernel keeps this much unmapped below a growing stack.
constexpr uintptr_t kStackGuardGap = 1024 * 1024;
constexpr uintptr_t kStackGuardSlack = 64 * 1024;

struct Region {
  volatile sig_atomic_t active;
  uint32_t thread;  // the guarded thread's id
  int (*filter)(ExceptionInfo*);
  sigjmp_buf exit;
  uintptr_t stack_probe;  // an address inside the guarded thread's stack
  // The lowest address of the guarded thread's stack when that thread is not
  // the main thread (found on entry: its look-up may use the heap); 0 for
  // the main thread, whose stack is looked up when a fault arrives.
  uintptr_t other_thread_stack_low;
  struct sigaction previous[kFaultSignalCount];
};
Region g_region;

thread_local bool t_in_filter = false;

// The main thread, which runs the static initialisers: known without asking
// the kernel.
pthread_t g_main_thread;
__attribute__((constructor(101))) void note_main_thread() { g_main_thread = pthread_self(); }

void set_default(int signo) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signo, &action, nullptr);
}

// The default handling: a fault recurs when its instruction runs again; a
// trap has already passed and is raised once more.
void decline(int signo) {
  set_default(signo);
  if (signo == SIGTRAP) raise(SIGTRAP);
}

// The stack's bounds are looked up only now, when a fault has arrived: a run
// without a fault never pays for reading the process's mappings.
bool in_stack_guard(uintptr_t address) {
  const uintptr_t low = g_region.other_thread_stack_low != 0
                            ? g_region.other_thread_stack_low
                            : posix::stack_low_of_faulting_thread(g_region.stack_probe);
  if (low == 0) return false;
  return address + kStackGuardGap >= low && address < low + kStackGuardSlack;
}

uint16_t read_ds() {
  uint16_t value;
  asm volatile("mov %%ds, %0" : "=r"(value));
  return value;
}
uint16_t read_es() {
  uint16_t value;
  asm volatile("mov %%es, %0" : "=r"(value));
  return value;
}

// Whether the instruction at `rip` is a privileged one. The processor has
// just decoded it, but it is read without trusting that.
bool privileged_at(uint64_t rip) {
  uint8_t bytes[15];
  iovec local = {bytes, sizeof bytes};
  iovec remote = {reinterpret_cast<void*>(rip), sizeof bytes};
  ssize_t got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
  if (got <= 0) {
    // The instruction may end just before an unreadable page: read up to it.
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    local.iov_len = remote.iov_len = page - (rip & (page - 1));
    if (local.iov_len < sizeof bytes) got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
  }
  return got > 0 && posix::is_privileged_instruction(bytes, static_cast<std::size_t>(got));
}

uint32_t unmasked_float_flags_of(const ucontext_t* uc) {
  const auto* fp = uc->uc_mcontext.fpregs;
  if (fp == nullptr) return 0;
  return posix::unmasked_float_flags(fp->mxcsr, fp->swd, fp->cwd);
}

void describe_context(const ucontext_t* uc, ProcessorContext* c) {
  const greg_t* g = uc->uc_mcontext.gregs;
  std::memset(c, 0, sizeof *c);
  c->flags = 0x10001F;  // control, integer, segments, floating point, debug
  c->eflags = static_cast<uint32_t>(g[REG_EFL]);
  const uint64_t segments = static_cast<uint64_t>(g[REG_CSGSFS]);
  c->cs = static_cast<uint16_t>(segments);
  c->gs = static_cast<uint16_t>(segments >> 16);
  c->fs = static_cast<uint16_t>(segments >> 32);
  c->ss = static_cast<uint16_t>(segments >> 48);
  c->ds = read_ds();
  c->es = read_es();
  c->rip = g[REG_RIP];
  c->rsp = g[REG_RSP];
  c->rbp = g[REG_RBP];
  c->rax = g[REG_RAX];
  c->rbx = g[REG_RBX];
  c->rcx = g[REG_RCX];
  c->rdx = g[REG_RDX];
  c->rsi = g[REG_RSI];
  c->rdi = g[REG_RDI];
  c->r8 = g[REG_R8];
  c->r9 = g[REG_R9];
  c->r10 = g[REG_R10];
  c->r11 = g[REG_R11];
  c->r12 = g[REG_R12];
  c->r13 = g[REG_R13];
  c->r14 = g[REG_R14];
  c->r15 = g[REG_R15];
  if (uc->uc_mcontext.fpregs != nullptr) {
    for (int i = 0; i < 16; ++i) {
      const uint32_t* e = uc->uc_mcontext.fpregs->_xmm[i].element;
      c->xmm[i].low = e[0] | (static_cast<uint64_t>(e[1]) << 32);
      c->xmm[i].high = e[2] | (static_cast<uint64_t>(e[3]) << 32);
    }
  }
  c->native = uc;
}

void on_fault(int signo, siginfo_t* si, void* uc_void) {
  posix::leave_walk_on_fault();  // returns only when no walk is under way
  auto* uc = static_cast<ucontext_t*>(uc_void);
  const uintptr_t address = reinterpret_cast<uintptr_t>(si->si_addr);
  if (g_region.active == 0 || t_in_filter || posix::thread_id() != g_region.thread) {
    decline(signo);
    return;
  }
  posix::FaultDetail detail = {false, false, 0};
  detail.in_stack_guard = signo == SIGSEGV && si->si_code > 0 && in_stack_guard(address);
  if (signo == SIGSEGV && si->si_code == SI_KERNEL) {
    detail.privileged_instruction = privileged_at(uc->uc_mcontext.gregs[REG_RIP]);
  }
  if (signo == SIGFPE) detail.unmasked_float_flags = unmasked_float_flags_of(uc);
  const uint32_t code = posix::exception_code_of_signal(signo, si->si_code, detail);
  if (code == 0) {
    decline(signo);
    return;
  }

  ExceptionRecord record;
  std::memset(&record, 0, sizeof record);
  record.code = code;
  record.address = uc->uc_mcontext.gregs[REG_RIP];
  if (signo == SIGTRAP && si->si_code == SI_KERNEL) record.address -= 1;  // the int3 itself
  if (signo == SIGSEGV) {
    // Windows access-violation parameters: 0 read, 1 write, 8 execute; the address.
    const uint64_t error = uc->uc_mcontext.gregs[REG_ERR];
    record.parameter_count = 2;
    record.parameters[0] = (error & 0x10) != 0 ? 8 : (error & 0x2) != 0 ? 1 : 0;
    record.parameters[1] = address;
  }
  ProcessorContext context;
  describe_context(uc, &context);
  ExceptionInfo info = {&record, &context};

  t_in_filter = true;
  const int answer = g_region.filter(&info);
  t_in_filter = false;
  if (answer == kFilterHandle) {
    g_region.active = 0;
    siglongjmp(g_region.exit, 1);
  }
  if (answer != kFilterResume) decline(signo);
}

// The alternate signal stack for the calling thread, set up once.
void prepare_alternate_stack() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  stack_t stack;
  stack.ss_sp = posix::alternate_signal_stack();
  stack.ss_size = posix::kAlternateStackSize;
  stack.ss_flags = 0;
  sigaltstack(&stack, nullptr);
}

void restore_previous_actions() {
  for (int i = 0; i < kFaultSignalCount; ++i) {
    sigaction(kFaultSignals[i], &g_region.previous[i], nullptr);
  }
}

}  // namespace

namespace posix {
bool is_runtime_fault_handler(const void* handler) {
  return handler == reinterpret_cast<const void*>(&on_fault);
}
bool fault_handler_running() { return t_in_filter; }

// A fault signal that is blocked when its fault happens is not delivered: the
// system ends the process by it, with no report.
void unblock_fault_signals(const sigset_t& mask) {
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int signo : kFaultSignals) {
    if (sigismember(&mask, signo) == 1) sigaddset(&blocked, signo);
  }
  if (!sigisemptyset(&blocked)) pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
}
}  // namespace posix

bool run_guarded(void (*body)(), int (*filter)(ExceptionInfo* info)) {
  prepare_alternate_stack();
  // What the fault handler must not look up itself, because the look-up takes
  // a lock or the heap, is looked up now.
  posix::list_loaded_images();
  const uint32_t self = posix::thread_id();
  g_region.other_thread_stack_low =
      pthread_equal(pthread_self(), g_main_thread) != 0 ? 0 : posix::stack_low_of_other_thread();
  g_region.thread = self;
  g_region.filter = filter;
  g_region.stack_probe = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));

  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = &on_fault;
  // SA_NODEFER: a fault inside the filter (or the walk it starts) reaches the
  // handler again instead of killing the process outright.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kFaultSignalCount; ++i) {
    sigaction(kFaultSignals[i], &action, &g_region.previous[i]);
  }

  // The signal mask is not saved with the exit (saving it asks the kernel on
  // every run): the fault handler adds no signal to the mask (SA_NODEFER, an
  // empty sa_mask), so a fault leaves the region with the mask that the body
  // had when it faulted, which is the one it was entered with.
  if (sigsetjmp(g_region.exit, 0) != 0) {
    restore_previous_actions();
    return true;
  }
  g_region.active = 1;
  body();
  g_region.active = 0;
  restore_previous_actions();
  return false;
}

}  // namespace riroze::platform
